/*
 * Reads a whole file through one descriptor and condenses its status and bytes into an identity to
 * compare later. ReadFileNow opens the path and hands the descriptor to ReadOpenFile, which takes
 * the status, then the bytes, and has IdentityOf join them with a checksum. Same compares two such
 * identities without touching the file.
 */
#include "host/file_identity.h"

#include <fcntl.h>

#include <array>
#include <cerrno>

namespace host {

namespace {

// Eight tables of the CRC-32 (reflected, polynomial 0xEDB88320), so that
// eight bytes are taken in one step: a roster file of 4 MiB is summed in a
// few milliseconds.
using CrcTables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr CrcTables MakeCrcTables() {
  CrcTables tables{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
    tables[0][n] = c;
  }
  // Table t holds the effect of a byte followed by t zero bytes, so each entry is the one before
  // it pushed through one more zero byte.
  for (std::size_t t = 1; t < 8; ++t)
    for (std::size_t n = 0; n < 256; ++n)
      tables[t][n] = (tables[t - 1][n] >> 8) ^ tables[0][tables[t - 1][n] & 0xFF];
  return tables;
}

constexpr CrcTables kCrc = MakeCrcTables();

std::uint32_t ByteAt(std::string_view bytes, std::size_t at) { return static_cast<unsigned char>(bytes[at]); }

}  // namespace

std::uint32_t Checksum(std::string_view bytes) {
  std::uint32_t c = 0xFFFFFFFFU;
  std::size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) {
    // The running sum enters only the first four bytes, put together lowest first on any machine;
    // the first byte has seven more after it in the step, hence table 7.
    const std::uint32_t low = c ^ (ByteAt(bytes, at) | ByteAt(bytes, at + 1) << 8 |
                                   ByteAt(bytes, at + 2) << 16 | ByteAt(bytes, at + 3) << 24);
    c = kCrc[7][low & 0xFF] ^ kCrc[6][(low >> 8) & 0xFF] ^ kCrc[5][(low >> 16) & 0xFF] ^ kCrc[4][low >> 24] ^
        kCrc[3][ByteAt(bytes, at + 4)] ^ kCrc[2][ByteAt(bytes, at + 5)] ^ kCrc[1][ByteAt(bytes, at + 6)] ^
        kCrc[0][ByteAt(bytes, at + 7)];
  }
  for (; at < bytes.size(); ++at) c = kCrc[0][(c ^ ByteAt(bytes, at)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFU;
}

bool FileIdentity::Same(const FileIdentity& other) const {
  if (exists != other.exists) return false;
  if (!exists) return true;
  return device == other.device && inode == other.inode && size == other.size &&
         change_time.tv_sec == other.change_time.tv_sec && change_time.tv_nsec == other.change_time.tv_nsec &&
         checksum == other.checksum;
}

FileIdentity IdentityOf(const struct stat& st, std::string_view bytes) {
  FileIdentity identity;
  identity.exists = true;
  identity.device = st.st_dev;
  identity.inode = st.st_ino;
  identity.size = st.st_size;
  identity.change_time = st.st_ctim;
  identity.modification_time = st.st_mtim;
  identity.checksum = Checksum(bytes);
  return identity;
}

base::Result<void> ReadOpenFile(int fd, FileCalls& calls, FileNow& now) {
  struct stat st {};
  // Taken before the bytes, so that a write during the read leaves the older change time in the
  // identity and a later comparison can notice it.
  if (int error = calls.Fstat(fd, st)) return base::FailureOfErrno(error);
  if (!S_ISREG(st.st_mode)) return base::FailureOfErrno(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  if (int error = calls.ReadAll(fd, now.bytes)) return base::FailureOfErrno(error);
  now.identity = IdentityOf(st, now.bytes);
  return {};
}

FileNow ReadFileNow(const std::string& path, FileCalls& calls) {
  FileNow now;
  int fd = -1;
  if (int error = calls.Open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY, 0, fd)) {
    if (error != ENOENT) now.outcome = base::FailureOfErrno(error);
    return now;
  }
  now.outcome = ReadOpenFile(fd, calls, now);
  // A failure hands out neither a half-read file nor its identity; the descriptor is closed either
  // way.
  if (!now.Ok()) {
    now.identity = FileIdentity{};
    now.bytes.clear();
  }
  calls.Close(fd);
  return now;
}

}  // namespace host
