#include "host/file_printer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace host {

FilePrinter::FilePrinter(std::string path) : path_(std::move(path)) {}

FilePrinter::~FilePrinter() { Close(); }

bool FilePrinter::BeginJob(std::string_view /*title*/) {
  AbortJob();
  if (!Open()) return false;
  job_open_ = true;
  return true;
}

std::size_t FilePrinter::Write(std::string_view bytes) {
  if (!job_open_) return 0;
  // A write that failed closed the device; it is opened anew here, since a
  // printer switched off and on again comes back as a new device.
  if (fd_ < 0 && !Open()) return 0;
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t result = ::write(fd_, bytes.data() + written, bytes.size() - written);
    if (result < 0) {
      if (errno == EINTR) continue;
      NoteError("write", errno);
      Close();
      return written;
    }
    if (result == 0) {
      NoteError("write", EIO);
      Close();
      return written;
    }
    written += static_cast<std::size_t>(result);
  }
  return written;
}

bool FilePrinter::EndJob() {
  if (!job_open_) return false;
  job_open_ = false;
  if (fd_ < 0) return true;
  // A device job cannot be sent again, so the job is over whatever close
  // reports. On Linux the descriptor is released even when close reports an
  // error, so it is never closed twice.
  const int result = ::close(fd_);
  fd_ = -1;
  if (result != 0 && errno != EINTR) {
    NoteError("close", errno);
    return false;
  }
  return true;
}

void FilePrinter::AbortJob() {
  job_open_ = false;
  Close();
}

std::string FilePrinter::LastError() const { return last_error_; }

bool FilePrinter::Open() {
  // O_NOCTTY: a terminal named here must not become the program's
  // controlling terminal.
  fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    NoteError("open", errno);
    return false;
  }
  return true;
}

void FilePrinter::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void FilePrinter::NoteError(const char* what, int errno_value) {
  last_error_ = path_ + ": " + what + ": " + std::strerror(errno_value);
}

}  // namespace host
