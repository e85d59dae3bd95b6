#pragma once

// The zip container of a workbook, read from memory through libzip (loaded
// at run time). Every failure is worded as the whole phrase the reader of
// the workbook reports ("the workbook is damaged: ...").

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace sheet {

class ZipArchive {
 public:
  // Opens the archive in `bytes`, which must outlive it; nullptr with
  // `error` set when the bytes are no zip archive libzip can read, or when
  // libzip cannot be loaded.
  static std::unique_ptr<ZipArchive> Open(std::string_view bytes, std::string& error);
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  // The entry of that name: the exact name, else the name in any case of
  // its letters (part names of a package are not case-sensitive).
  std::optional<std::uint64_t> Locate(const std::string& name) const;

  // Whether the entry is stored under a password.
  bool Encrypted(std::uint64_t index) const;

  // Unpacks the entry, handing its bytes to `sink` piece by piece; a sink
  // that returns false ends the read there. Returns the failure, empty on
  // success: an entry that unpacks to more than kMaxPartBytes, compressed
  // data that does not unpack, a checksum that does not match.
  std::string Read(std::uint64_t index, const std::function<bool(std::string_view)>& sink) const;

  // Unpacks the whole entry into `out`; the failure as Read's.
  std::string ReadAll(std::uint64_t index, std::string& out) const;

 private:
  struct Libzip;
  explicit ZipArchive(void* archive) : archive_(archive) {}
  std::string EntryName(std::uint64_t index) const;

  void* archive_;
};

}  // namespace sheet
