#pragma once

#include <chrono>
#include <string>

#include "host/printer.h"

namespace host {

// A printer device (such as /dev/usb/lp0), a plain file, or a named pipe
// another program reads. Each job opens the path for appending, creating a
// plain file when there is none, and closes it at the end; the bytes go out
// untranslated. Opening per job lets a printer that was off when the
// program started work once it is on.
//
// Nothing the path names can hold the program up: it is opened without
// waiting (a pipe that no program reads fails to open), a write that makes
// no progress for the stall limit fails, a write interrupted by a signal
// fails at once, and a pipe whose reader went away fails the write instead
// of ending the program with SIGPIPE.
class FilePrinter final : public Printer {
 public:
  // How long a write may wait for the device to take any byte.
  static constexpr std::chrono::milliseconds kStallLimit = std::chrono::seconds(10);

  // The system's close, or a stand-in that lets a test make the end of a
  // job fail the way a device or a network file system can.
  using CloseCall = int (*)(int fd);

  explicit FilePrinter(std::string path, std::chrono::milliseconds stall_limit = kStallLimit,
                       CloseCall close_call = nullptr);
  ~FilePrinter() override;
  FilePrinter(const FilePrinter&) = delete;
  FilePrinter& operator=(const FilePrinter&) = delete;

  base::Result<void> BeginJob(std::string_view title) override;
  SentBytes Write(std::string_view bytes) override;
  base::Result<void> EndJob() override;
  void AbortJob() override;
  bool JobOpen() const override { return job_open_; }

  const std::string& Path() const { return path_; }

 private:
  base::Result<void> Open();
  void Close();
  // Waits until the device takes bytes again; fails when it took none
  // within the stall limit or the wait failed.
  base::Result<void> WaitWritable(std::chrono::steady_clock::time_point deadline);
  // A failure of the device: "PATH: reason", or "PATH: " and the system's
  // text for `error`.
  base::Failure Failed(std::string reason, int error = 0) const;
  base::Failure Failed(int error) const;

  std::string path_;
  std::chrono::milliseconds stall_limit_;
  CloseCall close_call_;
  int fd_ = -1;
  bool job_open_ = false;
};

}  // namespace host
