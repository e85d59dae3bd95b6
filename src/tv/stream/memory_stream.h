#pragma once

// A stream over bytes in memory: for tests, for fuzzing, and for resource
// data already in memory.

#include <cstdint>
#include <span>
#include <vector>

#include "tv/stream/stream.h"

class TMemoryStream : public TStream {
 public:
  // An empty stream that grows as it is written.
  TMemoryStream() = default;
  // A stream that owns `bytes`, positioned at their start; it can be read,
  // written and grown.
  explicit TMemoryStream(std::vector<std::uint8_t> bytes) : owned_(std::move(bytes)) {}
  // A read-only stream over borrowed bytes, which must outlive it. A write or
  // truncate sets stWriteError (ErrorInfo EBADF).
  explicit TMemoryStream(std::span<const std::uint8_t> borrowed) : borrowed_(borrowed), is_borrowed_(true) {}

  // The stream's whole content.
  std::span<const std::uint8_t> Bytes() const {
    return is_borrowed_ ? borrowed_ : std::span<const std::uint8_t>(owned_);
  }

 protected:
  std::size_t DoRead(void* buf, std::size_t n) override;
  void DoWrite(const void* buf, std::size_t n) override;
  void DoSeek(std::int64_t pos) override { pos_ = static_cast<std::size_t>(pos); }
  std::int64_t DoGetPos() const override { return static_cast<std::int64_t>(pos_); }
  std::int64_t DoGetSize() override { return static_cast<std::int64_t>(Bytes().size()); }
  void DoTruncate() override;
  void DoFlush() override {}

 private:
  std::vector<std::uint8_t> owned_;
  std::span<const std::uint8_t> borrowed_;
  bool is_borrowed_ = false;
  std::size_t pos_ = 0;
};
