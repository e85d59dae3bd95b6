#include "host/file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/error_code.h"

namespace host {

// --- The result ---------------------------------------------------------------

int WriteResult::Code() const { return HostErrorCode(error); }

bool WriteResult::NotRegularFile() const {
  return step == WriteStep::Check && (error == EISDIR || error == EINVAL);
}

std::string WriteResult::Reason() const {
  if (Ok()) return std::string();
  if (NotRegularFile()) return "It is not a regular file.";
  return std::strerror(error);
}

// --- The system calls -----------------------------------------------------------

namespace {

// How often a write that a signal interrupted before it wrote anything is
// tried again. The program's terminating signals interrupt blocking calls on
// purpose, so an interruption is never retried without end.
constexpr int kInterruptedWriteTries = 3;

}  // namespace

int FileCalls::Open(const std::string& path, int flags, mode_t mode, int& fd) {
  fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  return fd < 0 ? errno : 0;
}

int FileCalls::MakeTemporary(std::string& pattern, int& fd) {
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  pattern.assign(name.data());
  return 0;
}

int FileCalls::ReadAll(int fd, std::string& bytes) {
  bytes.clear();
  char block[4096];
  off_t at = 0;
  int interrupted = 0;
  for (;;) {
    ssize_t got = ::pread(fd, block, sizeof block, at);
    if (got < 0) {
      if (errno == EINTR && ++interrupted < kInterruptedWriteTries) continue;
      return errno;
    }
    if (got == 0) return 0;
    bytes.append(block, static_cast<std::size_t>(got));
    at += got;
  }
}

int FileCalls::Write(int fd, std::string_view bytes) {
  int interrupted = 0;
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR && ++interrupted < kInterruptedWriteTries) continue;
      return errno;
    }
    if (written == 0) return EIO;
    interrupted = 0;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

int FileCalls::Truncate(int fd, off_t length) { return ::ftruncate(fd, length) == 0 ? 0 : errno; }

int FileCalls::Sync(int fd) { return ::fsync(fd) == 0 ? 0 : errno; }

int FileCalls::Close(int fd) {
  // A close interrupted by a signal has still released the descriptor on
  // this system, so it is not retried.
  return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
}

int FileCalls::Rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int FileCalls::SyncDirectory(const std::string& directory) {
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno == EACCES ? 0 : errno;
  int error = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
  ::close(fd);
  return error;
}

int FileCalls::WriteBack(int fd, std::string_view old_bytes) {
  off_t at = 0;
  int interrupted = 0;
  while (!old_bytes.empty()) {
    ssize_t written = ::pwrite(fd, old_bytes.data(), old_bytes.size(), at);
    if (written < 0) {
      if (errno == EINTR && ++interrupted < kInterruptedWriteTries) continue;
      return errno;
    }
    if (written == 0) return EIO;
    old_bytes.remove_prefix(static_cast<std::size_t>(written));
    at += written;
  }
  if (::ftruncate(fd, at) != 0) return errno;
  return ::fsync(fd) == 0 ? 0 : errno;
}

void FileCalls::Remove(const std::string& path) { ::unlink(path.c_str()); }

int FileCalls::Stat(int fd, struct stat& st) { return ::fstat(fd, &st) == 0 ? 0 : errno; }

int FileCalls::Lock(int fd, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  return ::fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 0 : errno;
}

int FileCalls::TestLock(int fd, short type, bool& conflict) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  conflict = false;
  if (::fcntl(fd, F_OFD_GETLK, &lock) != 0) return errno;
  conflict = lock.l_type != F_UNLCK;
  return 0;
}

FileCalls& SystemFileCalls() {
  static FileCalls calls;
  return calls;
}

// --- Helpers --------------------------------------------------------------------

namespace {

WriteResult Failure(WriteStep step, int error) {
  WriteResult result;
  result.step = step;
  result.error = error;
  return result;
}

// The creation mode of a new file: 0666 less the process's umask.
mode_t CreationMode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

// The directory part of a path, ending in "/" ("./" for a bare name), and
// the name.
struct PathParts {
  std::string directory;
  std::string name;
};
PathParts SplitPath(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {"./", path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// The pattern of a hidden file beside `parts.name`: ".NAME.XXXXXX", with the
// name cut so that the whole fits the directory's limit on names (a roster
// may have a name of 250 bytes, the temporary file must still be made).
std::string BesidePattern(const PathParts& parts) {
  long limit = ::pathconf(parts.directory.c_str(), _PC_NAME_MAX);
  if (limit <= 0) limit = NAME_MAX;
  constexpr std::size_t kAdded = 8;  // the leading dot and ".XXXXXX"
  std::size_t room = static_cast<std::size_t>(limit) > kAdded ? static_cast<std::size_t>(limit) - kAdded : 1;
  return parts.directory + "." + parts.name.substr(0, room) + ".XXXXXX";
}

// The file a path stands for: a symbolic link is followed, so that the file
// it points to is written and the link stays.
std::string Resolve(const std::string& path) {
  struct stat link_st {};
  if (::lstat(path.c_str(), &link_st) == 0 && S_ISLNK(link_st.st_mode)) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) != nullptr) return resolved;
  }
  return path;
}

// Whether a failure of the temporary copy means writing in place instead:
// no room for a second copy, or a directory that takes no new file or
// rename, while the file itself may still be written. Any other failure (a
// failing device, a read-only filesystem) ends the save.
bool WriteInPlaceAfter(WriteStep step, int error) {
  switch (step) {
    case WriteStep::Create:
      return error == ENOSPC || error == EDQUOT || error == EACCES || error == EPERM;
    case WriteStep::Write:
    case WriteStep::Sync:
    case WriteStep::Close:
      return error == ENOSPC || error == EDQUOT;
    case WriteStep::Rename:
      return error == EACCES || error == EPERM || error == EBUSY;
    default:
      return false;
  }
}

// Writes, flushes and closes an open descriptor; the first failure, with the
// descriptor closed either way.
WriteResult WriteSyncClose(FileCalls& calls, int fd, std::string_view bytes) {
  WriteResult result;
  if (int error = calls.Write(fd, bytes)) {
    result = Failure(WriteStep::Write, error);
  } else if (int sync_error = calls.Sync(fd)) {
    result = Failure(WriteStep::Sync, sync_error);
  }
  int close_error = calls.Close(fd);
  if (result.Ok() && close_error != 0) result = Failure(WriteStep::Close, close_error);
  return result;
}

// The refusals of a file that exists: anything but a regular file, and a
// file that may not be written (by its permissions, or because it has no
// write bit at all: a read-only file stays read-only, also for the
// superuser).
WriteResult CheckWritable(const std::string& path, const struct stat& st) {
  if (!S_ISREG(st.st_mode)) return Failure(WriteStep::Check, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  if ((st.st_mode & 0222) == 0) return Failure(WriteStep::Check, EACCES);
  if (::access(path.c_str(), W_OK) != 0) return Failure(WriteStep::Check, errno);
  return WriteResult{};
}

}  // namespace

// --- Replacing a file whole -------------------------------------------------------

WriteResult ReplaceFile(const std::string& path, std::string_view bytes, FileCalls& calls) {
  const std::string target = Resolve(path);
  struct stat st {};
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return Failure(WriteStep::Check, errno);
  if (exists) {
    if (WriteResult refused = CheckWritable(target, st); !refused.Ok()) return refused;
    // A new file in the old one's place would leave the other names of the
    // file with the old content.
    if (st.st_nlink > 1) return WriteInPlace(target, bytes, calls);
  }

  const PathParts parts = SplitPath(target);
  std::string temp = BesidePattern(parts);
  int fd = -1;
  if (int error = calls.MakeTemporary(temp, fd)) {
    if (exists && WriteInPlaceAfter(WriteStep::Create, error)) return WriteInPlace(target, bytes, calls);
    return Failure(WriteStep::Create, error);
  }

  // The new file gets the old one's permission bits, and its owner and
  // group where the system allows that (the superuser, or a group the user
  // belongs to). Where it does not, the rename would give the file to the
  // user who saves it: the file is written in place instead.
  if (::fchmod(fd, exists ? st.st_mode & 07777 : CreationMode()) != 0) {
    int error = errno;
    calls.Close(fd);
    calls.Remove(temp);
    return Failure(WriteStep::Create, error);
  }
  if (exists) {
    struct stat made {};
    bool same = ::fstat(fd, &made) == 0 && made.st_uid == st.st_uid && made.st_gid == st.st_gid;
    if (!same) same = ::fchown(fd, st.st_uid, st.st_gid) == 0;
    if (!same) {
      calls.Close(fd);
      calls.Remove(temp);
      return WriteInPlace(target, bytes, calls);
    }
  }

  WriteResult written = WriteSyncClose(calls, fd, bytes);
  if (written.Ok()) {
    if (int error = calls.Rename(temp, target)) written = Failure(WriteStep::Rename, error);
  }
  if (!written.Ok()) {
    calls.Remove(temp);
    if (exists && WriteInPlaceAfter(written.step, written.error)) return WriteInPlace(target, bytes, calls);
    return written;
  }
  // The rename has happened: the file holds the new bytes whole. A failed
  // flush of the directory still counts, since the rename may not last a
  // crash.
  if (int error = calls.SyncDirectory(parts.directory)) return Failure(WriteStep::SyncDirectory, error);
  return WriteResult{};
}

// --- Creating a file exclusively --------------------------------------------------

WriteResult CreateNewFile(const std::string& path, std::string_view bytes, mode_t mode, FileCalls& calls) {
  int fd = -1;
  if (int error = calls.Open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY, mode, fd))
    return Failure(WriteStep::Create, error);
  WriteResult result = WriteSyncClose(calls, fd, bytes);
  if (result.Ok()) {
    if (int error = calls.SyncDirectory(SplitPath(path).directory))
      result = Failure(WriteStep::SyncDirectory, error);
  }
  if (!result.Ok()) calls.Remove(path);
  return result;
}

// --- Writing in place with a backup -----------------------------------------------

namespace {

// Keeps `old_bytes` in a hidden file beside the file; its path, or empty
// where the directory takes no new file (or the copy could not be written
// whole).
std::string MakeBackup(FileCalls& calls, const PathParts& parts, std::string_view old_bytes) {
  std::string backup = BesidePattern(parts);
  int fd = -1;
  if (calls.MakeTemporary(backup, fd) != 0) return std::string();
  if (!WriteSyncClose(calls, fd, old_bytes).Ok()) {
    calls.Remove(backup);
    return std::string();
  }
  return backup;
}

}  // namespace

WriteResult WriteInPlace(const std::string& path, std::string_view bytes, FileCalls& calls) {
  // Opened without waiting: a named pipe with no reader or a device must
  // not hold the program up; only a regular file goes on.
  int fd = -1;
  if (int error = calls.Open(path, O_RDWR | O_NONBLOCK | O_NOCTTY, 0, fd))
    return Failure(error == EISDIR ? WriteStep::Check : WriteStep::Open, error);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    int error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    calls.Close(fd);
    return Failure(WriteStep::Check, error);
  }
  if ((st.st_mode & 0222) == 0) {
    calls.Close(fd);
    return Failure(WriteStep::Check, EACCES);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);

  std::string old_bytes;
  if (int error = calls.ReadAll(fd, old_bytes)) {
    calls.Close(fd);
    return Failure(WriteStep::Read, error);
  }
  const PathParts parts = SplitPath(path);
  const std::string backup = MakeBackup(calls, parts, old_bytes);

  WriteResult result;
  if (::lseek(fd, 0, SEEK_SET) != 0) {
    result = Failure(WriteStep::Write, errno);
  } else if (int error = calls.Write(fd, bytes)) {
    result = Failure(WriteStep::Write, error);
  } else if (int truncate_error = calls.Truncate(fd, static_cast<off_t>(bytes.size()))) {
    result = Failure(WriteStep::Truncate, truncate_error);
  } else if (int sync_error = calls.Sync(fd)) {
    result = Failure(WriteStep::Sync, sync_error);
  }
  if (result.Ok()) {
    if (int error = calls.Close(fd)) {
      result = Failure(WriteStep::Close, error);
      // The descriptor is gone: the old bytes go back through a new one.
      if (calls.Open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY, 0, fd) != 0) fd = -1;
    } else {
      fd = -1;
    }
  }
  if (!result.Ok()) {
    // Flushed by the write-back, so a failing close of it changes nothing.
    bool restored = fd >= 0 && calls.WriteBack(fd, old_bytes) == 0;
    if (fd >= 0) calls.Close(fd);
    result.restoration = restored ? Restoration::Restored : Restoration::Failed;
    if (!restored) {
      result.backup = backup;
      return result;
    }
  }
  if (!backup.empty()) calls.Remove(backup);
  return result;
}

}  // namespace host
