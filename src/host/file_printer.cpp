#include "host/file_printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

#include "host/sigpipe_block.h"

namespace host {

namespace {

int SystemClose(int fd) { return ::close(fd); }

bool IsPipe(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
}

// The longest slice of a wait on the device between two looks at whether
// the person printing asked to stop.
constexpr long kStopLookMs = 100;

}  // namespace

FilePrinter::FilePrinter(std::string path, std::chrono::milliseconds stall_limit, CloseCall close_call)
    : path_(std::move(path)),
      stall_limit_(stall_limit),
      close_call_(close_call != nullptr ? close_call : SystemClose) {}

FilePrinter::~FilePrinter() { Close(); }

base::Result<void> FilePrinter::BeginJob(std::string_view /*title*/) {
  AbortJob();
  if (base::Result<void> opened = Open(); !opened.Ok()) return opened;
  job_open_ = true;
  return {};
}

SentBytes FilePrinter::Write(std::string_view bytes) {
  if (!job_open_) return {.count = 0, .outcome = Failed(kNoOpenJob)};
  // A write that failed closed the device; it is opened anew here, since a
  // printer switched off and on again comes back as a new device.
  if (fd_ < 0) {
    if (base::Result<void> opened = Open(); !opened.Ok()) return {.count = 0, .outcome = opened};
  }
  const SigpipeBlock sigpipe_block;
  std::size_t written = 0;
  auto deadline = std::chrono::steady_clock::now() + stall_limit_;
  while (written < bytes.size()) {
    const ssize_t result = ::write(fd_, bytes.data() + written, bytes.size() - written);
    if (result > 0) {
      written += static_cast<std::size_t>(result);
      deadline = std::chrono::steady_clock::now() + stall_limit_;
      continue;
    }
    base::Result<void> failure;
    if (result < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      failure = WaitWritable(deadline);
      if (failure.Ok()) continue;
    } else if (result < 0 && errno == EPIPE) {
      failure = IsPipe(path_) ? Failed("the program reading this pipe has stopped", EPIPE) : Failed(EPIPE);
    } else if (result < 0 && errno == EINTR) {
      // A signal (a hang-up, a termination request) must reach the event
      // loop, so an interrupted write is a failed one, not one to resume.
      failure = Failed("the printout was interrupted", EINTR);
    } else {
      const int error = result < 0 ? errno : EIO;
      failure = Failed(error);
    }
    Close();
    return {.count = written, .outcome = failure};
  }
  return {.count = written, .outcome = {}};
}

base::Result<void> FilePrinter::EndJob() {
  if (!job_open_) return Failed(kNoOpenJob);
  job_open_ = false;
  if (fd_ < 0) return {};
  // A device job cannot be sent again, so the job is over whatever close
  // reports. On Linux the descriptor is released even when close reports an
  // error (EINTR too), so it is never closed twice; but the last bytes may
  // not have gone out then, and the printout is not whole.
  const int result = close_call_(fd_);
  const int close_errno = errno;
  fd_ = -1;
  if (result != 0) {
    return base::FailureAt(
        path_, base::FailureAt("the end of the printout may be lost", base::FailureOfErrno(close_errno)));
  }
  return {};
}

void FilePrinter::AbortJob() {
  job_open_ = false;
  Close();
}

base::Result<void> FilePrinter::Open() {
  // O_NONBLOCK: a pipe that no program reads, or a device that waits for a
  // carrier, must not hold the program in open(); a pipe without a reader
  // fails at once with ENXIO. The descriptor stays non-blocking, and Write
  // waits for the device with poll under the stall limit. O_NOCTTY: a
  // terminal named here must not become the program's controlling terminal.
  fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd_ < 0) {
    const int open_errno = errno;
    return open_errno == ENXIO && IsPipe(path_) ? Failed("no program is reading this pipe", open_errno)
                                                : Failed(open_errno);
  }
  return {};
}

void FilePrinter::Close() {
  if (fd_ >= 0) close_call_(fd_);
  fd_ = -1;
}

base::Result<void> FilePrinter::WaitWritable(std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd device{.fd = fd_, .events = POLLOUT, .revents = 0};
    // A resized terminal or a resumed program is no reason to give up on
    // the printer: those signals wait until the wait is over. Every other
    // signal (a hang-up, a termination request) ends the wait.
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    sigaddset(&mask, SIGWINCH);
    sigaddset(&mask, SIGCONT);
    // With a stop check the wait goes in slices of a tenth of a second at
    // most, so that the person printing can stop it between them (a signal
    // that comes between two slices is the check's to see: the program's
    // check reads the terminal, which hears of it); without one it is one
    // wait, which any signal but the two above ends.
    const long slice = HasStopCheck() ? std::min<long>(static_cast<long>(left.count()), kStopLookMs)
                                      : static_cast<long>(left.count());
    const timespec timeout{.tv_sec = static_cast<time_t>(slice / 1000),
                           .tv_nsec = static_cast<long>(slice % 1000) * 1000000};
    const int ready = ::ppoll(&device, 1, &timeout, &mask);
    // POLLERR and POLLHUP are left for the next write, which reports the
    // device's own error (EPIPE for a pipe whose reader left).
    if (ready > 0) return {};
    if (ready < 0) {
      const int error = errno;
      return error == EINTR ? Failed("the printout was interrupted", error) : Failed(error);
    }
    if (StopRequested()) return Failed(kStoppedReason);
  }
  const auto seconds = std::chrono::duration_cast<std::chrono::duration<double>>(stall_limit_).count();
  char limit[32];
  std::snprintf(limit, sizeof limit, "%g", seconds);
  return Failed(std::string("the printer took nothing for ") + limit +
                (seconds == 1 ? " second" : " seconds"));
}

base::Failure FilePrinter::Failed(std::string reason, int error) const {
  return base::FailureAt(path_, base::FailureBecause(std::move(reason), error));
}

base::Failure FilePrinter::Failed(int error) const {
  return base::FailureAt(path_, base::FailureOfErrno(error));
}

}  // namespace host
