/*
 * Wraps the raw transfers of derived streams so that the first error sticks and later reads yield
 * zeros while writes are dropped. The integer and string helpers go through Read and Write, so
 * they inherit that rule. Put and Get move whole objects as a type number and a body, with the
 * registry linking the two; a load may call Get again for its parts.
 */
#include "tv/stream/stream.h"

#include <cstring>
#include <stdexcept>

#include "tv/stream/stream_registry.h"

namespace {

// Objects nest when a load calls Get for its parts (a group and its views).
// Real data nests a few levels; a limit keeps hostile data from exhausting
// the stack.
constexpr int kMaxGetDepth = 64;

}  // namespace

void TStream::Reset() {
  status_ = stOk;
  error_info_ = 0;
}

void TStream::Error(TStreamStatus status, int info) {
  if (status_ != stOk || status == stOk) return;
  status_ = status;
  error_info_ = info;
}

void TStream::Read(void* buf, std::size_t n) {
  if (n == 0) return;
  if (status_ == stOk) {
    std::size_t got = DoRead(buf, n);
    // The status is tested as well as the count, because DoRead can record an error of its own;
    // Error then keeps that one instead of stReadError.
    if (got == n && status_ == stOk) return;
    Error(stReadError);
  }
  std::memset(buf, 0, n);
}

void TStream::Write(const void* buf, std::size_t n) {
  if (n == 0 || status_ != stOk) return;
  DoWrite(buf, n);
}

std::uint8_t TStream::Read8() {
  std::uint8_t b = 0;
  Read(&b, 1);
  return b;
}

std::uint16_t TStream::Read16() {
  std::uint8_t b[2];
  Read(b, 2);
  return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

std::uint32_t TStream::Read32() {
  std::uint8_t b[4];
  Read(b, 4);
  // Each byte is widened before its shift, since a byte of 0x80 or more shifted by 24 would not
  // fit a signed int. Bytes 78 56 34 12 give 0x12345678.
  return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
         (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

void TStream::Write8(std::uint8_t v) { Write(&v, 1); }

void TStream::Write16(std::uint16_t v) {
  const std::uint8_t b[2] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
  Write(b, 2);
}

void TStream::Write32(std::uint32_t v) {
  const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                             static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
  Write(b, 4);
}

std::string TStream::ReadString() {
  std::size_t length = Read8();
  std::string text(length, '\0');
  Read(text.data(), length);
  if (status_ != stOk) text.clear();
  return text;
}

void TStream::WriteString(std::string_view text) {
  if (text.size() > kMaxStreamString) throw std::length_error("a stream string holds at most 255 characters");
  Write8(static_cast<std::uint8_t>(text.size()));
  Write(text.data(), text.size());
}

void TStream::Seek(std::int64_t pos) {
  if (status_ != stOk) return;
  if (pos < 0) {
    Error(stError);
    return;
  }
  DoSeek(pos);
}

void TStream::Truncate() {
  if (status_ == stOk) DoTruncate();
}

void TStream::Flush() {
  if (status_ == stOk) DoFlush();
}

std::unique_ptr<TStreamable> TStream::Get() {
  if (status_ != stOk) return nullptr;
  TStreamType number = Read16();
  // A failed Read16 also yields 0, so only the status tells "no object" from a broken stream.
  if (status_ != stOk || number == 0) return nullptr;
  const TStreamRegistration* registration = FindStreamType(number);
  if (registration == nullptr) {
    Error(stGetError, number);
    return nullptr;
  }
  // With 64 loads running, the next nested Get fails here, after its type number has been
  // consumed.
  if (get_depth_ >= kMaxGetDepth) {
    Error(stGetError, number);
    return nullptr;
  }
  ++get_depth_;
  std::unique_ptr<TStreamable> object;
  try {
    object = registration->load(*this);
  } catch (...) {
    // Reset leaves the depth alone, so a load that throws must give its level back or later Gets
    // would reach the limit early.
    --get_depth_;
    throw;
  }
  --get_depth_;
  return object;
}

void TStream::Put(const TStreamable* object) {
  if (status_ != stOk) return;
  if (object == nullptr) {
    Write16(0);
    return;
  }
  const TStreamRegistration* registration = FindStreamType(*object);
  if (registration == nullptr) {
    Error(stPutError);
    return;
  }
  Write16(registration->number);
  registration->store(*object, *this);
}
