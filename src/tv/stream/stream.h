#pragma once

// The object stream: a byte stream with a sticky error status, little-endian
// integers, length-prefixed strings, and whole objects through the registry.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tv/stream/streamable.h"

// A stream's status. Anything but stOk is an error, and it stays until Reset
// (or until the stream is closed).
enum TStreamStatus : int {
  stOk = 0,
  stError = -1,       // access error: a bad position, or data a reader cannot accept
  stInitError = -2,   // the stream could not be opened
  stReadError = -3,   // read beyond the end, or the system failed a read
  stWriteError = -4,  // the system failed a write, a flush or a close
  stGetError = -5,    // Get met a type number that is not registered, or nesting too deep
  stPutError = -6,    // Put met an object whose type is not registered
};

// The most bytes a stored string can hold: its length is one byte.
inline constexpr std::size_t kMaxStreamString = 255;

// A positioned byte stream. Derived classes supply the raw transfers; this
// class keeps the status and gives every stream the same error behaviour:
// once the status is not stOk, every read delivers zero bytes (the buffer
// asked for is filled with zeros), every write, seek, truncate and flush is
// dropped, and Get and Put do nothing, until Reset. The first error is the one
// kept. Streams cannot be copied.
class TStream {
 public:
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;
  virtual ~TStream() = default;

  TStreamStatus Status() const { return status_; }
  // The system's error number (errno) behind the status, 0 when there is none;
  // for stGetError the offending type number.
  int ErrorInfo() const { return error_info_; }
  // Clears the status and the error info.
  void Reset();
  // Records an error unless one is already recorded. Loaders call this when
  // the bytes they read describe something they cannot accept.
  void Error(TStreamStatus status, int info = 0);

  // Reads exactly n bytes into buf. A short read sets stReadError (unless the
  // transfer set its own error) and fills all n bytes with zeros.
  void Read(void* buf, std::size_t n);
  // Writes n bytes; a failure sets stWriteError with the system's errno.
  void Write(const void* buf, std::size_t n);

  std::uint8_t Read8();
  std::uint16_t Read16();
  std::uint32_t Read32();
  std::int16_t ReadInt16() { return static_cast<std::int16_t>(Read16()); }
  void Write8(std::uint8_t v);
  void Write16(std::uint16_t v);
  void Write32(std::uint32_t v);
  void WriteInt16(std::int16_t v) { Write16(static_cast<std::uint16_t>(v)); }

  // A string is a length byte L and then L bytes of 8-bit characters. A read
  // that fails gives the empty string.
  std::string ReadString();
  // Throws std::length_error for a text longer than kMaxStreamString: no
  // caller may hand one in, since the length byte cannot describe it.
  void WriteString(std::string_view text);

  // Moves to byte `pos` from the start; a negative position sets stError.
  void Seek(std::int64_t pos);
  // The current position, -1 when the stream is not open.
  std::int64_t GetPos() const { return DoGetPos(); }
  // The size in bytes, pending buffered writes included; -1 when unknown.
  std::int64_t GetSize() { return DoGetSize(); }
  // Makes the current position the end: cuts the stream there, or extends it
  // with zero bytes when the position lies past the end.
  void Truncate();
  // Hands buffered writes to the system.
  void Flush();

  // Reads one object: its type number and then the registered load. 0 gives
  // no object; an unregistered number gives no object and sets stGetError.
  // The object is returned even when its load met an error, so a caller can
  // keep what was read whole; callers judge by Status().
  std::unique_ptr<TStreamable> Get();
  // Writes the type number registered for the object's dynamic type (0 for no
  // object) and then its Store. An unregistered type sets stPutError and
  // writes nothing.
  void Put(const TStreamable* object);
  void Put(const TStreamable& object) { Put(&object); }

 protected:
  TStream() = default;

  // Raw transfers, called only while the status is stOk. DoRead returns the
  // number of bytes delivered (short at the end of the data); a transfer that
  // fails calls Error with the system's error itself.
  virtual std::size_t DoRead(void* buf, std::size_t n) = 0;
  virtual void DoWrite(const void* buf, std::size_t n) = 0;
  virtual void DoSeek(std::int64_t pos) = 0;
  virtual std::int64_t DoGetPos() const = 0;
  virtual std::int64_t DoGetSize() = 0;
  virtual void DoTruncate() = 0;
  virtual void DoFlush() = 0;

 private:
  TStreamStatus status_ = stOk;
  int error_info_ = 0;
  int get_depth_ = 0;  // objects being loaded inside one another
};
