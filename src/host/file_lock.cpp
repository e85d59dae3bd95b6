#include "host/file_lock.h"

#include <fcntl.h>

#include <cerrno>
#include <utility>

namespace host {

FileLock::FileLock(FileLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), status_(other.status_), calls_(other.calls_) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = std::exchange(other.fd_, -1);
    status_ = other.status_;
    calls_ = other.calls_;
  }
  return *this;
}

FileLock::~FileLock() { Release(); }

void FileLock::Release() {
  if (fd_ < 0) return;
  calls_->Close(fd_);
  fd_ = -1;
}

namespace {

// How often the name is opened again when a file took its place between the
// open and the lock.
constexpr int kLockTries = 3;

// Opens `path` for the lock without waiting for a named pipe or a device:
// for reading and writing where the file allows it, else for reading.
// `writable` tells which.
int OpenForLock(FileCalls& calls, const std::string& path, int& fd, bool& writable) {
  writable = true;
  int error = calls.Open(path, O_RDWR | O_NONBLOCK | O_NOCTTY, 0, fd);
  if (error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY) {
    writable = false;
    error = calls.Open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY, 0, fd);
  }
  return error;
}

}  // namespace

LockResult LockFile(const std::string& path, FileCalls& calls) {
  LockResult result;
  for (int attempt = 0; attempt < kLockTries; ++attempt) {
    int fd = -1;
    bool writable = false;
    if (int error = OpenForLock(calls, path, fd, writable)) {
      result.why = base::FailureOfErrno(error);
      return result;
    }
    struct stat st {};
    int error = calls.Fstat(fd, st);
    if (error == 0 && !S_ISREG(st.st_mode)) error = EINVAL;
    if (error == 0) error = calls.Lock(fd, writable ? F_WRLCK : F_RDLCK);
    if (error == EAGAIN || error == EACCES) {
      calls.Close(fd);
      result.outcome = LockOutcome::HeldElsewhere;
      return result;
    }
    if (error != 0) {
      calls.Close(fd);
      result.why = base::FailureOfErrno(error);
      return result;
    }
    // The lock holds the file opened; the name must still stand for it.
    struct stat now {};
    if (calls.Stat(path, now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino) {
      result.outcome = LockOutcome::Held;
      result.lock = FileLock(fd, st, calls);
      return result;
    }
    calls.Close(fd);
  }
  result.why = base::FailureOfErrno(EAGAIN);
  return result;
}

bool LockedElsewhere(const std::string& path, FileCalls& calls) {
  int fd = -1;
  if (calls.Open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY, 0, fd) != 0) return false;
  struct stat st {};
  bool conflict = false;
  if (calls.Fstat(fd, st) != 0 || !S_ISREG(st.st_mode) || calls.TestLock(fd, F_WRLCK, conflict) != 0)
    conflict = false;
  calls.Close(fd);
  return conflict;
}

}  // namespace host
