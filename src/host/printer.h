#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.h"

namespace host {

// What a Write sent: how many of its leading bytes went out, and, when not
// all of them did, why (the operating system's or the spooler's words, after
// the device or destination they concern).
struct SentBytes {
  std::size_t count = 0;
  base::Result<void> outcome;

  bool Ok() const { return outcome.Ok(); }
  const base::Failure& Error() const { return outcome.Error(); }
};

// The reason of a printer's call made without an open job.
inline constexpr const char* kNoOpenJob = "no printout is open";

// How a printer takes the characters of a printout.
enum class PrinterText {
  Raw,   // the 8-bit code page 437 bytes as they are, as a device takes them
  Utf8,  // UTF-8 text, as the print spooler's text filter takes it
};

// The printer, one printout (a job) at a time. A job runs BeginJob, any
// number of Writes, then EndJob to complete it or AbortJob to drop it. The
// bytes are the printout's own: text in the printer's TextForm, carriage
// return and line feed at line ends, a form feed at page breaks; those three
// are the only control bytes a printout holds. A failure's reason is the
// operating system's or the spooler's words, after the device, file or
// destination it concerns.
class Printer {
 public:
  virtual ~Printer() = default;

  // Opens a job named title. Fails when the printer cannot take one now (the
  // device cannot be opened, the spooler has no such destination, refuses
  // the job or cannot be reached); no job is open then.
  virtual base::Result<void> BeginJob(std::string_view title) = 0;

  // Sends bytes of the open job: all of them, or fails with how many of its
  // leading bytes went out. A later Write with the bytes that did not go
  // out tries again (a printer that lost its device opens it anew first).
  // Writing without an open job sends nothing and fails.
  virtual SentBytes Write(std::string_view bytes) = 0;

  // Completes the open job. Fails when the printout may not have reached
  // the printer whole, or no job is open. A printer that can send the job
  // again keeps it open then (JobOpen is true), for another EndJob or an
  // AbortJob; otherwise the job is over.
  virtual base::Result<void> EndJob() = 0;

  // Drops the open job: nothing more of it is sent, and a spooler cancels
  // it. What a device has already printed stays printed. Does nothing
  // without an open job.
  virtual void AbortJob() = 0;

  // The form in which Write takes text. A device or a file takes the bytes
  // as they are, unless a printer says otherwise.
  virtual PrinterText TextForm() const { return PrinterText::Raw; }

  // True between a successful BeginJob and the end of that job.
  virtual bool JobOpen() const = 0;

  // Asked while a printout goes on (between its lines, and about every
  // tenth of a second while a device keeps a write waiting): true when the
  // person printing asked to stop it. A write waiting on its device then
  // fails as one the device did not take, with kStoppedReason. No check
  // (an empty function) is never true. The caller that sets a check clears
  // it when the printout is over.
  using StopCheck = std::function<bool()>;
  void SetStopCheck(StopCheck check) { stop_check_ = std::move(check); }
  bool StopRequested() const { return stop_check_ && stop_check_(); }
  bool HasStopCheck() const { return static_cast<bool>(stop_check_); }

 private:
  StopCheck stop_check_;
};

// The reason a printout stopped at the request of the person printing gives.
inline constexpr char kStoppedReason[] = "the printout was stopped with Esc";

}  // namespace host
