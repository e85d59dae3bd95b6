#include "support/fake_printer.h"

#include <algorithm>
#include <thread>

namespace host {

base::Result<void> FakePrinter::BeginJob(std::string_view title) {
  ++begin_calls_;
  AbortJob();
  if (refused_jobs_ > 0) {
    --refused_jobs_;
    return base::FailureBecause("job refused");
  }
  jobs_.push_back(Job{std::string(title), {}, JobEnd::Open});
  job_open_ = true;
  return {};
}

SentBytes FakePrinter::Write(std::string_view bytes) {
  ++write_calls_;
  if (!job_open_) return {.count = 0, .outcome = base::FailureBecause(kNoOpenJob)};
  if (stall_after_ == 0) {
    stall_after_ = -1;
    const auto deadline = std::chrono::steady_clock::now() + stall_limit_;
    base::Failure failure = base::FailureBecause("the printer took nothing");
    while (std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (StopRequested()) {
        failure = base::FailureBecause(kStoppedReason);
        break;
      }
    }
    return {.count = 0, .outcome = failure};
  }
  if (stall_after_ > 0) --stall_after_;
  SentBytes sent{.count = bytes.size(), .outcome = {}};
  if (good_writes_ > 0) {
    --good_writes_;
  } else if (failed_writes_ > 0) {
    --failed_writes_;
    sent.count = std::min(partial_bytes_, bytes.size());
    if (sent.count < bytes.size()) sent.outcome = base::FailureBecause("write failed");
  }
  jobs_.back().bytes.append(bytes.substr(0, sent.count));
  return sent;
}

base::Result<void> FakePrinter::EndJob() {
  if (!job_open_) return base::FailureBecause(kNoOpenJob);
  if (failed_ends_ > 0) {
    --failed_ends_;
    if (!keep_job_on_failed_end_) {
      job_open_ = false;
      jobs_.back().end = JobEnd::Aborted;
    }
    return base::FailureBecause("end failed");
  }
  job_open_ = false;
  jobs_.back().end = JobEnd::Completed;
  return {};
}

void FakePrinter::AbortJob() {
  if (!job_open_) return;
  job_open_ = false;
  jobs_.back().end = JobEnd::Aborted;
}

std::string FakePrinter::Output() const {
  std::string all;
  for (const Job& job : jobs_) all += job.bytes;
  return all;
}

}  // namespace host
