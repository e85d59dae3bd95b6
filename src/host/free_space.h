#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace host {

// How many bytes an unprivileged program may still write to a filesystem.
class FreeSpaceSource {
 public:
  virtual ~FreeSpaceSource() = default;
  // The free bytes of the filesystem that holds directory, or nothing when
  // the system cannot tell (the directory does not exist, for one).
  virtual std::optional<std::uint64_t> FreeBytes(const std::string& directory) const = 0;
};

// Asks statvfs: the blocks available to unprivileged users times the
// fragment size.
class StatvfsFreeSpace final : public FreeSpaceSource {
 public:
  std::optional<std::uint64_t> FreeBytes(const std::string& directory) const override;
};

}  // namespace host
