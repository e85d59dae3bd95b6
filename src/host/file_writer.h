#pragma once

// The one way the program writes a file. Three ways to put bytes in a file,
// one result type for all of them, and one set of system calls underneath
// that a test can make fail at any step:
//
// - ReplaceFile makes given bytes the whole content of a file, or leaves the
//   file as it was. It writes a new file beside the old one and renames it
//   over, unless that would change the file's identity (its owner, its group,
//   its hard links, an ACL or extended attribute that cannot be copied) or
//   cannot be done (no room for a second copy, a directory the user may not
//   write, a shared sticky directory); then it writes in place with a backup
//   (WriteInPlace).
// - CreateNewFile makes a file that does not exist yet, exclusively: never
//   over a file, never through a link.
// - WriteInPlace rewrites an existing file's content through the file
//   itself, keeping a copy of the old bytes and putting them back when any
//   step fails.
//
// Every call makes the file's bytes reach the disk before it reports
// success. Only regular files are written: a directory, a named pipe or a
// device is refused before anything is opened for writing, and nothing is
// opened in a way that could wait for another program.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// The steps of writing a file. A failure names the step it happened at; a
// test fails a chosen one.
enum class WriteStep {
  None,           // nothing failed
  Check,          // the file is not a regular file, or may not be written
  Open,           // opening an existing file
  Create,         // making a new file (the file itself, a temporary file, a backup)
  Read,           // reading the old bytes before writing in place
  Write,          // writing the bytes
  Truncate,       // cutting the file to its new length
  Sync,           // flushing the file to the disk
  Close,          // closing the file
  Rename,         // putting the new file in the old one's place
  SyncDirectory,  // flushing the directory's entries to the disk
  Restore,        // writing the old bytes back after a failed write in place
};

// After a failed write in place: whether the file holds its old bytes again.
enum class Restoration {
  NotNeeded,  // the file was not touched
  Restored,   // the old bytes were written back and flushed
  Failed,     // the old bytes could not be written back (see WriteResult::backup)
};

// A file the writer made beside the file and could not remove again.
struct LeftFile {
  enum class Holds {
    EarlierBytes,  // the backup of a write in place: the file's earlier bytes
    NewBytes,      // a file made for the new bytes (a temporary file, or the new
                   // file itself): none, part or all of them
  };
  std::string path;
  Holds holds = Holds::NewBytes;
  int error = 0;  // why it could not be removed
};

// What a write came to.
struct WriteResult {
  WriteStep step = WriteStep::None;  // the step that failed, None on success
  int error = 0;                     // that step's errno value, 0 on success
  Restoration restoration = Restoration::NotNeeded;
  // When the old bytes could not be written back: the file beside the roster
  // that still holds them, or empty when they were only kept in memory.
  std::string backup;
  // The files made on the way that could not be removed, after a success as
  // after a failure; empty when every one was. The write's own outcome does
  // not depend on them.
  std::vector<LeftFile> left_behind;

  bool Ok() const { return error == 0; }
  // The program's result code for the failure (see error_code.h): 0 on
  // success.
  int Code() const;
  // True when the file was refused because it is not a regular file.
  bool NotRegularFile() const;
  // One sentence for a message box telling why the write failed: "It is not
  // a regular file." or the system's text for the error; empty on success.
  std::string Reason() const;
};

// A file's access ACL in the system's portable binary form (acl_copy_ext),
// as GetAcl gives it and SetAcl takes it.
using AclBytes = std::string;

// The system calls the writer makes, one virtual function each, so that a
// test can make any of them fail, the n-th call as well as every call of
// one step. Each returns 0 or an errno value; a call that fails has set
// nothing it returns through its parameters.
class FileCalls {
 public:
  virtual ~FileCalls() = default;

  // --- Looking at files ---
  // stat(2), which follows a symbolic link, and lstat(2), which does not.
  virtual int Stat(const std::string& path, struct stat& st);
  virtual int Lstat(const std::string& path, struct stat& st);
  virtual int Fstat(int fd, struct stat& st);
  // access(2) with the real user's rights: W_OK and the like.
  virtual int Access(const std::string& path, int mode);
  // realpath(3): the absolute path of the file a path stands for, with no
  // symbolic link in it.
  virtual int RealPath(const std::string& path, std::string& resolved);
  // The longest name a directory takes (pathconf(3) _PC_NAME_MAX).
  virtual int NameLimit(const std::string& directory, long& limit);

  // --- Opening, reading and writing ---
  // open(2) of an existing file (WriteStep::Open), or with O_CREAT of a new
  // one (WriteStep::Create); O_CLOEXEC is added. `fd` is set on success.
  virtual int Open(const std::string& path, int flags, mode_t mode, int& fd);
  // Makes a new file for reading and writing from `pattern`, which ends in
  // "XXXXXX", replaced by the name made: exclusively, never through a link,
  // with the permission bits `mode` less the umask, as open(2) makes a file
  // (so that a directory's default ACL applies as it does to any new file)
  // (WriteStep::Create).
  virtual int MakeTemporary(std::string& pattern, mode_t mode, int& fd);
  // Makes a descriptor opened with O_NONBLOCK block again (fcntl(2)).
  virtual int SetBlocking(int fd);
  // Reads the whole file from its start into `bytes`, with pread(2), so
  // that the descriptor's offset stays where it was (WriteStep::Read).
  virtual int ReadAll(int fd, std::string& bytes);
  // read(2) of at most `size` bytes into `buffer`; `got` is 0 at the end.
  // An interrupted read is tried again.
  virtual int Read(int fd, char* buffer, std::size_t size, std::size_t& got);
  // Writes all of `bytes` at the descriptor's position; a short write goes on
  // with the rest, an interrupted one is retried a few times only
  // (WriteStep::Write).
  virtual int Write(int fd, std::string_view bytes);
  virtual int Truncate(int fd, off_t length);  // WriteStep::Truncate
  virtual int Sync(int fd);                    // WriteStep::Sync
  // Closes the descriptor, which is gone afterwards either way
  // (WriteStep::Close).
  virtual int Close(int fd);

  // --- What a file is besides its bytes ---
  virtual int ChangeMode(int fd, mode_t mode);            // fchmod(2)
  virtual int ChangeOwner(int fd, uid_t uid, gid_t gid);  // fchown(2); -1 keeps one
  // The access ACL of the file `path` (acl_get_file(3)); a file without one
  // of its own gives the ACL its permission bits stand for. ENOTSUP where
  // the filesystem has no ACLs.
  virtual int GetAcl(const std::string& path, AclBytes& acl);
  virtual int SetAcl(int fd, const AclBytes& acl);  // acl_set_fd(3)
  // The names of the file's extended attributes that the user may see
  // (listxattr(2)); ENOTSUP where the filesystem has none.
  virtual int ListAttributes(const std::string& path, std::vector<std::string>& names);
  virtual int GetAttribute(const std::string& path, const std::string& name, std::string& value);
  virtual int SetAttribute(int fd, const std::string& name, std::string_view value);

  // --- Names in a directory ---
  virtual int Rename(const std::string& from, const std::string& to);  // WriteStep::Rename
  // Flushes a directory's entries. A directory that cannot be opened for
  // reading (mode 0311: the user may write and search it but not list it)
  // or that the filesystem cannot flush has nothing more to give: 0
  // (WriteStep::SyncDirectory).
  virtual int SyncDirectory(const std::string& directory);
  // Writes `old_bytes` back from the file's start, cuts the file to their
  // length and flushes it (WriteStep::Restore).
  virtual int WriteBack(int fd, std::string_view old_bytes);
  // Removes a file the writer made and no longer needs (unlink(2)). A
  // failure never fails the write: the file is named in
  // WriteResult::left_behind.
  virtual int Remove(const std::string& path);

  // --- Locks ---
  // An open-file-description lock of `type` (F_RDLCK, F_WRLCK or F_UNLCK) on
  // the whole file, without waiting (fcntl(2) F_OFD_SETLK). EAGAIN or EACCES
  // when another open file description holds a lock in its way.
  virtual int Lock(int fd, short type);
  // Sets `conflict` when a lock of `type` on the whole file would meet a lock
  // held through another open file description (F_OFD_GETLK).
  virtual int TestLock(int fd, short type, bool& conflict);
};

// The real system calls.
FileCalls& SystemFileCalls();

// Makes `bytes` the whole content of the file `path`, or leaves it as it
// was. A symbolic link is followed: the file it points to is written. A new
// file is made as open(2) makes one with 0666 (the umask, or the
// directory's default ACL, applies). An existing one keeps what it is
// besides its bytes: its permission bits (never made wider), owner, group,
// hard links, ACL and extended attributes. Refused without writing (step
// Check) when `path` is not a regular file, or is a file that may not be
// written by its permissions or because it has no write bit at all (a
// read-only file stays read-only, also for the superuser: EACCES).
//
// The bytes go to a temporary file ".NAME.XXXXXX" beside the file (its name
// shortened to fit the system's name limit), which is given the old file's
// group, permission bits, ACL and extended attributes, then written,
// flushed, closed and renamed over the file; the directory is flushed last.
// The file is written in place instead (WriteInPlace) where the rename
// would change it in another way: it belongs to another user (also when
// the superuser saves it), its group cannot be given to the new file, it
// has other hard links, an ACL or an extended attribute cannot be copied,
// or the rename cannot be done at all. On failure no temporary file is left
// behind, unless it cannot be removed (WriteResult::left_behind).
WriteResult ReplaceFile(const std::string& path, std::string_view bytes,
                        FileCalls& calls = SystemFileCalls());

// Makes the file `path` with `bytes` and the permission bits `mode` (less
// the umask), exclusively: fails with EEXIST (step Create) when any file or
// link of that name exists. The file and its directory are flushed; on any
// failure the file is removed again.
WriteResult CreateNewFile(const std::string& path, std::string_view bytes, mode_t mode,
                          FileCalls& calls = SystemFileCalls());

// Rewrites the existing regular file `path` in place: its old bytes are kept
// (in a backup file beside it where the directory allows, and in memory),
// then the new bytes are written from the start, the file is cut to their
// length and flushed. On any failure the old bytes are written back, and the
// result tells whether that worked; the backup is removed unless it is the
// only place left that holds them (or cannot be removed:
// WriteResult::left_behind). The file keeps its inode, and with it its
// permission bits, owner, group, links, ACL and extended attributes.
WriteResult WriteInPlace(const std::string& path, std::string_view bytes,
                         FileCalls& calls = SystemFileCalls());

}  // namespace host
