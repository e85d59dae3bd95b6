#pragma once

// The lock a program holds on a roster file while the roster is open on
// screen: an open-file-description lock (fcntl F_OFD_SETLK) on the whole
// file, through a descriptor the lock keeps open. The system drops it when
// the descriptor is closed, which happens however the process ends, so no
// lock outlives its program and no lock file can go stale. It is forwarded
// to the server on network shares whose mounts take locks; on a share that
// takes none the file simply goes unlocked.
//
// The lock is advisory: it keeps out the programs that ask for it (another
// rollkit on the screen, an import), never one that reads or writes the file
// without asking.

#include <sys/stat.h>

#include <string>

#include "base/result.h"
#include "host/file_writer.h"

namespace host {

// What came of trying to lock a file.
enum class LockOutcome {
  Held,           // this program holds the lock
  HeldElsewhere,  // another program holds a lock on the file
  NotHeld,        // no lock: the file cannot be opened, or its filesystem
                  // takes no locks (LockResult::error says why)
};

struct LockResult;

// Locks the regular file `path` (a symbolic link is followed) without
// waiting: it is opened for reading and writing and write-locked, or, when
// it may only be read, opened for reading and read-locked. Should another
// file take its name between the open and the lock, the file now at the
// name is opened and locked instead, so that the lock held is on the file
// the name stands for.
LockResult LockFile(const std::string& path, FileCalls& calls = SystemFileCalls());

// A lock held on a file, released when the FileLock goes (or by Release).
// Moves, never copies.
class FileLock {
 public:
  FileLock() = default;
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

  bool Held() const { return fd_ >= 0; }
  // The descriptor the lock is held through (open for reading, and for
  // writing when the file allows it), or -1. The FileLock keeps it.
  int Descriptor() const { return fd_; }
  // The status of the file locked, taken when the lock was.
  const struct stat& Status() const { return status_; }
  // Closes the descriptor, which drops the lock.
  void Release();

 private:
  friend LockResult LockFile(const std::string& path, FileCalls& calls);
  FileLock(int fd, const struct stat& status, FileCalls& calls) : fd_(fd), status_(status), calls_(&calls) {}

  int fd_ = -1;
  struct stat status_ {};
  FileCalls* calls_ = nullptr;
};

struct LockResult {
  LockOutcome outcome = LockOutcome::NotHeld;
  // NotHeld: why, with the errno value of the open, of the status or of
  // the lock (ENOLCK, EINVAL, ENOSYS on a filesystem without locks); EINVAL
  // for a file that is not a regular file.
  base::Failure why;
  FileLock lock;
};

// True when another program holds a lock on the file `path` that a write
// lock of this program would meet; false also when there is no such file
// or it cannot be opened. Takes no lock.
bool LockedElsewhere(const std::string& path, FileCalls& calls = SystemFileCalls());

}  // namespace host
