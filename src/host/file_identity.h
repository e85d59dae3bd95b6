#pragma once

// What a program knows of a file it read, so that before it writes the file
// again it can tell whether anything else changed it meanwhile: the device
// and inode (another file put in its place), the size and the change time
// (a write, a copy over it), and a checksum of its bytes (a change that kept
// the size within the change time's resolution).

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "host/file_writer.h"

namespace host {

struct FileIdentity {
  bool exists = false;  // false: there was no file of the name
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  struct timespec change_time {};
  std::uint32_t checksum = 0;
  // When the file was last written; not compared by Same (the change time
  // covers it).
  struct timespec modification_time {};

  // The same file with the same bytes; two identities of no file are the
  // same too.
  bool Same(const FileIdentity& other) const;
};

// The CRC-32 of `bytes` (the polynomial of zip and PNG files).
std::uint32_t Checksum(std::string_view bytes);

// The identity of a file from its status and all of its bytes.
FileIdentity IdentityOf(const struct stat& st, std::string_view bytes);

// A file as it is now: its identity and its bytes.
struct FileNow {
  FileIdentity identity;
  std::string bytes;
  // A success, also when there is no file (identity.exists false), or why
  // the file could not be read, with the errno value (EISDIR for a
  // directory, EINVAL for any other file that is not a regular file).
  base::Result<void> outcome;

  bool Ok() const { return outcome.Ok(); }
  const base::Failure& Error() const { return outcome.Error(); }
  // The errno value of the failure, 0 on success.
  int Errno() const { return Ok() ? 0 : outcome.Error().error; }
};

// Reads the file `path` as it is now: opened for reading without waiting,
// its status taken through the descriptor and all of its bytes read.
FileNow ReadFileNow(const std::string& path, FileCalls& calls = SystemFileCalls());

// Reads the status and all the bytes of the open regular file `fd` from its
// start into `now`; fails as ReadFileNow does (EISDIR, EINVAL).
base::Result<void> ReadOpenFile(int fd, FileCalls& calls, FileNow& now);

}  // namespace host
