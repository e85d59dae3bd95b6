#include "tv/stream/memory_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

std::size_t TMemoryStream::DoRead(void* buf, std::size_t n) {
  std::span<const std::uint8_t> bytes = Bytes();
  if (pos_ >= bytes.size()) return 0;
  std::size_t got = std::min(n, bytes.size() - pos_);
  std::memcpy(buf, bytes.data() + pos_, got);
  pos_ += got;
  return got;
}

void TMemoryStream::DoWrite(const void* buf, std::size_t n) {
  if (is_borrowed_) {
    Error(stWriteError, EBADF);
    return;
  }
  // A write past the end fills the gap with zeros, as a file does.
  if (owned_.size() < pos_ + n) owned_.resize(pos_ + n);
  std::memcpy(owned_.data() + pos_, buf, n);
  pos_ += n;
}

void TMemoryStream::DoTruncate() {
  if (is_borrowed_) {
    Error(stWriteError, EBADF);
    return;
  }
  // As with a file, a position past the end extends the stream with zeros.
  owned_.resize(pos_);
}
