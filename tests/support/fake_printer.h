#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "host/printer.h"

namespace host {

// A printer for tests. It keeps every byte that went out, like a device
// would, and can be told to refuse jobs or to fail writes and job ends.
class FakePrinter final : public Printer {
 public:
  enum class JobEnd { Open, Completed, Aborted };
  // What a failed EndJob leaves: the job open for another try, as a spooler
  // keeps it, or over, as a device's.
  enum class FailedEnd { KeepsJob, EndsJob };

  struct Job {
    std::string title;
    std::string bytes;  // what went out in this job
    JobEnd end = JobEnd::Open;
  };

  // The next count BeginJob calls fail.
  void RefuseNextJobs(int count) { refused_jobs_ = count; }
  // After the next good_writes Write calls, count calls fail, each after
  // sending at most partial_bytes of its bytes.
  void FailWritesAfter(int good_writes, int count, std::size_t partial_bytes = 0) {
    good_writes_ = good_writes;
    failed_writes_ = count;
    partial_bytes_ = partial_bytes;
  }
  void FailNextWrites(int count, std::size_t partial_bytes = 0) { FailWritesAfter(0, count, partial_bytes); }
  // The next count EndJob calls fail, leaving the job as `failed_end` says.
  void FailNextEnds(int count, FailedEnd failed_end = FailedEnd::KeepsJob) {
    failed_ends_ = count;
    keep_job_on_failed_end_ = failed_end == FailedEnd::KeepsJob;
  }

  // After the next good_writes Write calls, one call stalls as a device
  // that takes nothing: it waits for up to `limit`, asking StopRequested
  // every 10 ms, and then sends nothing, with kStoppedReason as its error
  // when a stop was asked for.
  void StallWriteAfter(int good_writes, std::chrono::milliseconds limit) {
    stall_after_ = good_writes;
    stall_limit_ = limit;
  }

  bool BeginJob(std::string_view title) override;
  std::size_t Write(std::string_view bytes) override;
  bool EndJob() override;
  void AbortJob() override;
  // The form in which the printer takes text: the bytes as they are, like
  // a device, unless a test makes it take UTF-8, like the spooler.
  void SetTextForm(PrinterText form) { text_form_ = form; }
  PrinterText TextForm() const override { return text_form_; }
  bool JobOpen() const override { return job_open_; }
  std::string LastError() const override { return last_error_; }

  // Every byte that went out, of all jobs, in order.
  std::string Output() const;
  const std::vector<Job>& Jobs() const { return jobs_; }
  int BeginCalls() const { return begin_calls_; }
  int WriteCalls() const { return write_calls_; }

 private:
  std::vector<Job> jobs_;
  PrinterText text_form_ = PrinterText::Raw;
  bool job_open_ = false;
  int refused_jobs_ = 0;
  int good_writes_ = 0;
  int failed_writes_ = 0;
  std::size_t partial_bytes_ = 0;
  int failed_ends_ = 0;
  int stall_after_ = -1;
  std::chrono::milliseconds stall_limit_{0};
  bool keep_job_on_failed_end_ = true;
  int begin_calls_ = 0;
  int write_calls_ = 0;
  std::string last_error_;
};

}  // namespace host
