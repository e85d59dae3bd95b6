#include "host/file_writer.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>
#include <utility>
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

// How many names MakeTemporary tries before it gives up with EEXIST.
constexpr int kTemporaryNameTries = 100;

int ErrnoOf(int returned) { return returned == 0 ? 0 : errno; }

// libacl, loaded at the first save that looks at an ACL rather than linked:
// a library linked into the program is mapped at every start, while most
// runs save nothing. Without it, ACLs count as unsupported (ENOTSUP), so a
// save keeps what it can and the mode check below still holds.
struct AclLibrary {
  decltype(&::acl_get_file) GetFile = nullptr;
  decltype(&::acl_size) Size = nullptr;
  decltype(&::acl_copy_ext) CopyExt = nullptr;
  decltype(&::acl_copy_int) CopyInt = nullptr;
  decltype(&::acl_set_fd) SetFd = nullptr;
  decltype(&::acl_free) Free = nullptr;
  bool loaded = false;
};

template <class F>
bool Bind(void* handle, const char* name, F& function) {
  function = reinterpret_cast<F>(::dlsym(handle, name));
  return function != nullptr;
}

const AclLibrary& Acl() {
  static const AclLibrary library = [] {
    AclLibrary l;
    void* handle = ::dlopen("libacl.so.1", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return l;
    l.loaded = Bind(handle, "acl_get_file", l.GetFile) && Bind(handle, "acl_size", l.Size) &&
               Bind(handle, "acl_copy_ext", l.CopyExt) && Bind(handle, "acl_copy_int", l.CopyInt) &&
               Bind(handle, "acl_set_fd", l.SetFd) && Bind(handle, "acl_free", l.Free);
    return l;
  }();
  return library;
}

// An ACL of libacl's, freed with the holder.
struct AclHolder {
  acl_t acl;
  explicit AclHolder(acl_t held) : acl(held) {}
  AclHolder(const AclHolder&) = delete;
  AclHolder& operator=(const AclHolder&) = delete;
  ~AclHolder() {
    if (acl != nullptr) Acl().Free(acl);
  }
};

}  // namespace

int FileCalls::Stat(const std::string& path, struct stat& st) { return ErrnoOf(::stat(path.c_str(), &st)); }

int FileCalls::Lstat(const std::string& path, struct stat& st) { return ErrnoOf(::lstat(path.c_str(), &st)); }

int FileCalls::Fstat(int fd, struct stat& st) { return ErrnoOf(::fstat(fd, &st)); }

int FileCalls::Access(const std::string& path, int mode) { return ErrnoOf(::access(path.c_str(), mode)); }

int FileCalls::RealPath(const std::string& path, std::string& resolved) {
  char buffer[PATH_MAX];
  if (::realpath(path.c_str(), buffer) == nullptr) return errno;
  resolved = buffer;
  return 0;
}

int FileCalls::NameLimit(const std::string& directory, long& limit) {
  errno = 0;
  long got = ::pathconf(directory.c_str(), _PC_NAME_MAX);
  if (got <= 0) return errno != 0 ? errno : EINVAL;
  limit = got;
  return 0;
}

int FileCalls::Open(const std::string& path, int flags, mode_t mode, int& fd) {
  int opened = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  if (opened < 0) return errno;
  fd = opened;
  return 0;
}

int FileCalls::MakeTemporary(std::string& pattern, mode_t mode, int& fd) {
  constexpr std::string_view kX = "XXXXXX";
  if (!std::string_view(pattern).ends_with(kX)) return EINVAL;
  constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::mt19937_64 random{std::random_device{}()};
  std::string name = pattern;
  for (int tries = 0; tries < kTemporaryNameTries; ++tries) {
    for (std::size_t i = name.size() - kX.size(); i < name.size(); ++i)
      name[i] = kLetters[random() % (sizeof kLetters - 1)];
    int opened = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
    if (opened >= 0) {
      pattern = name;
      fd = opened;
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

int FileCalls::SetBlocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return errno;
  return ErrnoOf(::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK));
}

int FileCalls::ReadAll(int fd, std::string& bytes) {
  std::string read;
  char block[4096];
  off_t at = 0;
  int interrupted = 0;
  for (;;) {
    ssize_t got = ::pread(fd, block, sizeof block, at);
    if (got < 0) {
      if (errno == EINTR && ++interrupted < kInterruptedWriteTries) continue;
      return errno;
    }
    if (got == 0) break;
    read.append(block, static_cast<std::size_t>(got));
    at += got;
  }
  bytes = std::move(read);
  return 0;
}

int FileCalls::Read(int fd, char* buffer, std::size_t size, std::size_t& got) {
  for (;;) {
    ssize_t n = ::read(fd, buffer, size);
    if (n >= 0) {
      got = static_cast<std::size_t>(n);
      return 0;
    }
    if (errno != EINTR) return errno;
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

int FileCalls::Truncate(int fd, off_t length) { return ErrnoOf(::ftruncate(fd, length)); }

int FileCalls::Sync(int fd) { return ErrnoOf(::fsync(fd)); }

int FileCalls::Close(int fd) {
  // A close interrupted by a signal has still released the descriptor on
  // this system, so it is not retried.
  return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
}

int FileCalls::ChangeMode(int fd, mode_t mode) { return ErrnoOf(::fchmod(fd, mode)); }

int FileCalls::ChangeOwner(int fd, uid_t uid, gid_t gid) { return ErrnoOf(::fchown(fd, uid, gid)); }

int FileCalls::GetAcl(const std::string& path, AclBytes& acl) {
  const AclLibrary& library = Acl();
  if (!library.loaded) return ENOTSUP;
  AclHolder held(library.GetFile(path.c_str(), ACL_TYPE_ACCESS));
  if (held.acl == nullptr) return errno;
  ssize_t size = library.Size(held.acl);
  if (size <= 0) return errno != 0 ? errno : EINVAL;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  if (library.CopyExt(bytes.data(), held.acl, size) < 0) return errno;
  acl = std::move(bytes);
  return 0;
}

int FileCalls::SetAcl(int fd, const AclBytes& acl) {
  // acl_copy_int reads the form it is given without changing it.
  const AclLibrary& library = Acl();
  if (!library.loaded) return ENOTSUP;
  AclHolder held(library.CopyInt(acl.data()));
  if (held.acl == nullptr) return errno;
  return ErrnoOf(library.SetFd(fd, held.acl));
}

int FileCalls::ListAttributes(const std::string& path, std::vector<std::string>& names) {
  std::string list;
  for (;;) {
    ssize_t size = ::listxattr(path.c_str(), nullptr, 0);
    if (size < 0) return errno;
    list.resize(static_cast<std::size_t>(size));
    if (size == 0) break;
    size = ::listxattr(path.c_str(), list.data(), list.size());
    if (size >= 0) {
      list.resize(static_cast<std::size_t>(size));
      break;
    }
    // An attribute added since the size was asked for: ask again.
    if (errno != ERANGE) return errno;
  }
  std::vector<std::string> found;
  for (std::size_t at = 0; at < list.size();) {
    std::size_t end = list.find('\0', at);
    if (end == std::string::npos) end = list.size();
    if (end > at) found.push_back(list.substr(at, end - at));
    at = end + 1;
  }
  names = std::move(found);
  return 0;
}

int FileCalls::GetAttribute(const std::string& path, const std::string& name, std::string& value) {
  std::string bytes;
  for (;;) {
    ssize_t size = ::getxattr(path.c_str(), name.c_str(), nullptr, 0);
    if (size < 0) return errno;
    bytes.resize(static_cast<std::size_t>(size));
    if (size == 0) break;
    size = ::getxattr(path.c_str(), name.c_str(), bytes.data(), bytes.size());
    if (size >= 0) {
      bytes.resize(static_cast<std::size_t>(size));
      break;
    }
    if (errno != ERANGE) return errno;
  }
  value = std::move(bytes);
  return 0;
}

int FileCalls::SetAttribute(int fd, const std::string& name, std::string_view value) {
  return ErrnoOf(::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0));
}

int FileCalls::Rename(const std::string& from, const std::string& to) {
  return ErrnoOf(::rename(from.c_str(), to.c_str()));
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
  return ErrnoOf(::fsync(fd));
}

int FileCalls::Remove(const std::string& path) { return ErrnoOf(::unlink(path.c_str())); }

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
std::string BesidePattern(FileCalls& calls, const PathParts& parts) {
  long limit = NAME_MAX;
  if (calls.NameLimit(parts.directory, limit) != 0 || limit <= 0) limit = NAME_MAX;
  constexpr std::size_t kAdded = 8;  // the leading dot and ".XXXXXX"
  std::size_t room = static_cast<std::size_t>(limit) > kAdded ? static_cast<std::size_t>(limit) - kAdded : 1;
  return parts.directory + "." + parts.name.substr(0, room) + ".XXXXXX";
}

// The file a path stands for: a symbolic link is followed, so that the file
// it points to is written and the link stays. A link that leads nowhere is
// written as its own name (the write then makes a file there or fails).
std::string Resolve(FileCalls& calls, const std::string& path) {
  struct stat link_st {};
  if (calls.Lstat(path, link_st) == 0 && S_ISLNK(link_st.st_mode)) {
    std::string resolved;
    if (calls.RealPath(path, resolved) == 0) return resolved;
  }
  return path;
}

// Removes a file the writer made; one that stays is added to `result`.
void RemoveMade(FileCalls& calls, const std::string& path, LeftFile::Holds holds, WriteResult& result) {
  if (int error = calls.Remove(path)) result.left_behind.push_back(LeftFile{path, holds, error});
}

// `result` with the files `earlier` left behind in front of its own.
WriteResult After(WriteResult earlier, WriteResult result) {
  earlier.left_behind.insert(earlier.left_behind.end(), result.left_behind.begin(), result.left_behind.end());
  result.left_behind = std::move(earlier.left_behind);
  return result;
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
WriteResult CheckWritable(FileCalls& calls, const std::string& path, const struct stat& st) {
  if (!S_ISREG(st.st_mode)) return Failure(WriteStep::Check, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  if ((st.st_mode & 0222) == 0) return Failure(WriteStep::Check, EACCES);
  if (int error = calls.Access(path, W_OK)) return Failure(WriteStep::Check, error);
  return WriteResult{};
}

// Whether the filesystem, not the file, keeps a call from working: it has
// no ACLs or no extended attributes at all.
bool Unsupported(int error) { return error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS; }

// Gives the new file `fd` what the old file `path` (as `st` shows it) is
// besides its bytes: its group, permission bits, access ACL and extended
// attributes. False when any of it cannot be given, or the new file would
// end up with wider permission bits than the old one: the rename would then
// change the file, and it is written in place instead. The owner is the
// caller's concern: a new file is always its maker's.
bool CopyWhatTheFileIs(FileCalls& calls, const std::string& path, const struct stat& st, int fd) {
  struct stat made {};
  if (calls.Fstat(fd, made) != 0 || made.st_uid != st.st_uid) return false;
  // A directory with the set-group-ID bit gives a new file its own group;
  // the user may give it the old file's group only by being a member of it.
  if (made.st_gid != st.st_gid && calls.ChangeOwner(fd, static_cast<uid_t>(-1), st.st_gid) != 0) return false;
  if (calls.ChangeMode(fd, st.st_mode & 07777) != 0) return false;

  // The access ACL, also where the old file has none of its own: the new
  // file may have taken one from the directory's default ACL, which would
  // give more than the old file gave.
  AclBytes acl;
  if (int error = calls.GetAcl(path, acl)) {
    if (!Unsupported(error)) return false;
  } else if (calls.SetAcl(fd, acl) != 0) {
    return false;
  }

  std::vector<std::string> names;
  if (int error = calls.ListAttributes(path, names)) {
    if (!Unsupported(error)) return false;
    names.clear();
  }
  for (const std::string& name : names) {
    // The access ACL is copied above; any other attribute of the system's
    // own (an NFSv4 ACL, say) has no portable copy.
    if (name == "system.posix_acl_access") continue;
    if (name.starts_with("system.")) return false;
    std::string value;
    if (calls.GetAttribute(path, name, value) != 0) return false;
    if (calls.SetAttribute(fd, name, value) != 0) return false;
  }

  // Whatever the filesystem made of the calls above, the new file must give
  // no one more than the old one did.
  if (calls.Fstat(fd, made) != 0) return false;
  return (made.st_mode & 07777 & ~(st.st_mode & 07777)) == 0 && made.st_gid == st.st_gid;
}

// Holds back the signals that ask a process to end (a hang-up, Ctrl+C, a
// termination request, Ctrl+\) for the life of the object: a command that
// runs with their default action would otherwise end between the steps of a
// write, leaving a temporary file beside the file or a file half rewritten
// in place. One that arrives meanwhile is delivered when the write is done.
// The full-screen program handles them itself and loses nothing by the wait.
class EndRequestsHeld {
 public:
  EndRequestsHeld() {
    sigset_t ends;
    sigemptyset(&ends);
    for (int signal_number : {SIGHUP, SIGINT, SIGTERM, SIGQUIT}) sigaddset(&ends, signal_number);
    held_ = pthread_sigmask(SIG_BLOCK, &ends, &previous_) == 0;
  }
  ~EndRequestsHeld() {
    if (held_) pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  EndRequestsHeld(const EndRequestsHeld&) = delete;
  EndRequestsHeld& operator=(const EndRequestsHeld&) = delete;

 private:
  sigset_t previous_;
  bool held_ = false;
};

}  // namespace

// --- Replacing a file whole -------------------------------------------------------

WriteResult ReplaceFile(const std::string& path, std::string_view bytes, FileCalls& calls) {
  const EndRequestsHeld held;
  const std::string target = Resolve(calls, path);
  struct stat st {};
  const int stat_error = calls.Stat(target, st);
  const bool exists = stat_error == 0;
  if (!exists && stat_error != ENOENT) return Failure(WriteStep::Check, stat_error);
  if (exists) {
    if (WriteResult refused = CheckWritable(calls, target, st); !refused.Ok()) return refused;
    // A new file in the old one's place would leave the other names of the
    // file with the old content, and would belong to the user who saves,
    // not to the file's owner. The superuser could hand it over, but it
    // would still be another file than the one its owner has: another
    // inode, which the owner's open descriptors and locks do not follow.
    if (st.st_nlink > 1 || st.st_uid != ::geteuid()) return WriteInPlace(target, bytes, calls);
  }

  const PathParts parts = SplitPath(target);
  std::string temp = BesidePattern(calls, parts);
  int fd = -1;
  // An existing file's copy is private until it has the file's own
  // permissions; a new file is made as any new file is.
  if (int error = calls.MakeTemporary(temp, exists ? 0600 : 0666, fd)) {
    if (exists && WriteInPlaceAfter(WriteStep::Create, error)) return WriteInPlace(target, bytes, calls);
    return Failure(WriteStep::Create, error);
  }

  if (exists && !CopyWhatTheFileIs(calls, target, st, fd)) {
    calls.Close(fd);
    WriteResult removed;
    RemoveMade(calls, temp, LeftFile::Holds::NewBytes, removed);
    return After(std::move(removed), WriteInPlace(target, bytes, calls));
  }

  WriteResult written = WriteSyncClose(calls, fd, bytes);
  if (written.Ok()) {
    if (int error = calls.Rename(temp, target)) written = Failure(WriteStep::Rename, error);
  }
  if (!written.Ok()) {
    RemoveMade(calls, temp, LeftFile::Holds::NewBytes, written);
    if (exists && WriteInPlaceAfter(written.step, written.error))
      return After(std::move(written), WriteInPlace(target, bytes, calls));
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
  const EndRequestsHeld held;
  int fd = -1;
  if (int error = calls.Open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY, mode, fd))
    return Failure(WriteStep::Create, error);
  WriteResult result = WriteSyncClose(calls, fd, bytes);
  if (result.Ok()) {
    if (int error = calls.SyncDirectory(SplitPath(path).directory))
      result = Failure(WriteStep::SyncDirectory, error);
  }
  if (!result.Ok()) RemoveMade(calls, path, LeftFile::Holds::NewBytes, result);
  return result;
}

// --- Writing in place with a backup -----------------------------------------------

namespace {

// Keeps `old_bytes` in a hidden file beside the file; its path, or empty
// where the directory takes no new file (or the copy could not be written
// whole). A copy that could not be written whole nor removed is added to
// `result`.
std::string MakeBackup(FileCalls& calls, const PathParts& parts, std::string_view old_bytes,
                       WriteResult& result) {
  std::string backup = BesidePattern(calls, parts);
  int fd = -1;
  if (calls.MakeTemporary(backup, 0600, fd) != 0) return std::string();
  if (!WriteSyncClose(calls, fd, old_bytes).Ok()) {
    RemoveMade(calls, backup, LeftFile::Holds::EarlierBytes, result);
    return std::string();
  }
  return backup;
}

}  // namespace

WriteResult WriteInPlace(const std::string& path, std::string_view bytes, FileCalls& calls) {
  const EndRequestsHeld held;
  // Opened without waiting: a named pipe with no reader or a device must
  // not hold the program up; only a regular file goes on.
  int fd = -1;
  if (int error = calls.Open(path, O_RDWR | O_NONBLOCK | O_NOCTTY, 0, fd))
    return Failure(error == EISDIR ? WriteStep::Check : WriteStep::Open, error);
  struct stat st {};
  if (int error = calls.Fstat(fd, st)) {
    calls.Close(fd);
    return Failure(WriteStep::Check, error);
  }
  if (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0) {
    int error = S_ISDIR(st.st_mode) ? EISDIR : S_ISREG(st.st_mode) ? EACCES : EINVAL;
    calls.Close(fd);
    return Failure(WriteStep::Check, error);
  }
  if (int error = calls.SetBlocking(fd)) {
    calls.Close(fd);
    return Failure(WriteStep::Open, error);
  }

  // Read with pread: the descriptor's offset stays at the start, where the
  // new bytes go.
  std::string old_bytes;
  if (int error = calls.ReadAll(fd, old_bytes)) {
    calls.Close(fd);
    return Failure(WriteStep::Read, error);
  }
  WriteResult result;
  const PathParts parts = SplitPath(path);
  const std::string backup = MakeBackup(calls, parts, old_bytes, result);

  if (int error = calls.Write(fd, bytes)) {
    result.step = WriteStep::Write;
    result.error = error;
  } else if (int truncate_error = calls.Truncate(fd, static_cast<off_t>(bytes.size()))) {
    result.step = WriteStep::Truncate;
    result.error = truncate_error;
  } else if (int sync_error = calls.Sync(fd)) {
    result.step = WriteStep::Sync;
    result.error = sync_error;
  }
  if (result.Ok()) {
    if (int error = calls.Close(fd)) {
      result.step = WriteStep::Close;
      result.error = error;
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
  if (!backup.empty()) RemoveMade(calls, backup, LeftFile::Holds::EarlierBytes, result);
  return result;
}

}  // namespace host
