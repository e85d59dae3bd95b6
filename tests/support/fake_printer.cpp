/*
 * Plays a printer in memory: each accepted job becomes a record that collects its bytes and its
 * ending, while counters set beforehand decide which calls fail. An open job is the last record,
 * so writing and ending act on that one.
 */
#include "support/fake_printer.h"

#include <algorithm>
#include <thread>

namespace host {

bool FakePrinter::BeginJob(std::string_view title) {
  ++begin_calls_;
  // Comes before the refusal check, so a job still open ends as Aborted even when the new one is
  // refused.
  AbortJob();
  if (refused_jobs_ > 0) {
    --refused_jobs_;
    last_error_ = "job refused";
    return false;
  }
  jobs_.push_back(Job{std::string(title), {}, JobEnd::Open});
  job_open_ = true;
  return true;
}

std::size_t FakePrinter::Write(std::string_view bytes) {
  ++write_calls_;
  if (!job_open_) return 0;
  // Set to 2, two writes count it down to 0 and the third stalls; -1 then turns stalling off.
  if (stall_after_ == 0) {
    stall_after_ = -1;
    const auto deadline = std::chrono::steady_clock::now() + stall_limit_;
    last_error_ = "the printer took nothing";
    while (std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (StopRequested()) {
        last_error_ = kStoppedReason;
        break;
      }
    }
    return 0;
  }
  if (stall_after_ > 0) --stall_after_;
  std::size_t sent = bytes.size();
  if (good_writes_ > 0) {
    --good_writes_;
  } else if (failed_writes_ > 0) {
    --failed_writes_;
    sent = std::min(partial_bytes_, bytes.size());
    last_error_ = "write failed";
  }
  jobs_.back().bytes.append(bytes.substr(0, sent));
  return sent;
}

bool FakePrinter::EndJob() {
  if (!job_open_) return false;
  if (failed_ends_ > 0) {
    --failed_ends_;
    last_error_ = "end failed";
    // A kept job stays open, so a later EndJob can still complete it.
    if (!keep_job_on_failed_end_) {
      job_open_ = false;
      jobs_.back().end = JobEnd::Aborted;
    }
    return false;
  }
  job_open_ = false;
  jobs_.back().end = JobEnd::Completed;
  return true;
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
