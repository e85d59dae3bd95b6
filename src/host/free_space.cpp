/*
 * Measures a filesystem's free space with one statvfs call, widening both factors to 64 bits
 * before they are multiplied.
 */
#include "host/free_space.h"

#include <sys/statvfs.h>

namespace host {

std::optional<std::uint64_t> StatvfsFreeSpace::FreeBytes(const std::string& directory) const {
  struct statvfs info {};
  if (statvfs(directory.c_str(), &info) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
}

}  // namespace host
