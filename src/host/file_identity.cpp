#include "host/file_identity.h"

#include <fcntl.h>

#include <array>
#include <cerrno>

namespace host {

namespace {

constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

}  // namespace

std::uint32_t Checksum(std::string_view bytes) {
  std::uint32_t c = 0xFFFFFFFFU;
  for (char byte : bytes) c = kCrcTable[(c ^ static_cast<unsigned char>(byte)) & 0xFF] ^ (c >> 8);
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

int ReadOpenFile(int fd, FileCalls& calls, FileNow& now) {
  struct stat st {};
  if (int error = calls.Fstat(fd, st)) return error;
  if (!S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  if (int error = calls.ReadAll(fd, now.bytes)) return error;
  now.identity = IdentityOf(st, now.bytes);
  return 0;
}

FileNow ReadFileNow(const std::string& path, FileCalls& calls) {
  FileNow now;
  int fd = -1;
  if (int error = calls.Open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY, 0, fd)) {
    if (error != ENOENT) now.error = error;
    return now;
  }
  now.error = ReadOpenFile(fd, calls, now);
  if (now.error != 0) {
    now.identity = FileIdentity{};
    now.bytes.clear();
  }
  calls.Close(fd);
  return now;
}

}  // namespace host
