#pragma once

// The resource file: stream objects stored under string keys, in a container
// that may sit behind an executable image.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tv/stream/stream.h"

// Container layout. Integers are little-endian; offsets count from the start
// of the resource data, which is the start of the stream for a file of its
// own and the end of the image when the data is appended to an executable.
//
//   offset 0      8 bytes   signature "RKITRES1"
//   offset 8      ...       the objects, each as Put writes it (type number, fields)
//   index offset  4 bytes   N, the number of keys
//                 N times   key (length byte, characters), object offset (4 bytes),
//                           object size (4 bytes); keys in ascending byte order,
//                           each key once
//   last 20 bytes           trailer: signature "RKITEND2", the index offset
//                           (4 bytes), the length of the whole resource data,
//                           trailer included (4 bytes), and the CRC-32 (zlib's
//                           crc32) of every byte of the data before it (4 bytes)
//
// A reader finds the trailer at the very end of the stream, and from the data
// length where the data starts; so appending the data to any file keeps it
// readable. The checksum is compared before anything else is read, so that a
// single changed byte anywhere in the data is caught even where the objects
// would still load; then every offset and size is checked against the data
// before use. A missing or damaged container leaves the stream with
// stReadError (or the stream's own earlier error) and no keys, and State()
// tells which of the two it was.

enum class TResourceMode {
  Open,    // read the container at the end of the stream
  Create,  // start an empty container at the stream's current position
};

// What opening found.
enum class TResourceState {
  Read,              // the container was read whole (or is being created)
  Unreadable,        // no container, a cut one, or one whose layout does not hold
  ChecksumMismatch,  // a container whose bytes no longer match its checksum
};

class TResourceFile {
 public:
  explicit TResourceFile(std::unique_ptr<TStream> stream, TResourceMode mode = TResourceMode::Open);
  TResourceFile(const TResourceFile&) = delete;
  TResourceFile& operator=(const TResourceFile&) = delete;
  // Flushes what Put added.
  ~TResourceFile();

  // The stream's status tells whether the container was read.
  TStream& Stream() { return *stream_; }
  // Why the container was not read, when it was not; Read otherwise. A read
  // error of the stream itself counts as Unreadable.
  TResourceState State() const { return state_; }

  int Count() const { return static_cast<int>(index_.size()); }
  // The keys in ascending byte order; an index outside 0..Count-1 throws
  // std::out_of_range.
  const std::string& KeyAt(int index) const;

  // A newly built object of what is stored under `key` (an exact match), or
  // nullptr when the key is absent or the object cannot be read whole within
  // its stored size (the stream then holds an error status).
  std::unique_ptr<TStreamable> Get(std::string_view key);
  // Stores `object` under `key`, replacing an object stored under it before.
  // A key longer than 255 characters is a programming error (std::length_error).
  void Put(const TStreamable& object, std::string_view key);
  // Writes the index and the trailer after the objects and cuts the stream
  // there; does nothing more than flush the stream when nothing was put. The
  // checksum is computed from the bytes read back, so the stream must be
  // readable as well as writable.
  void Flush();

 private:
  struct Entry {
    std::string key;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
  };

  void ReadContainer();
  void Damaged(TResourceState why = TResourceState::Unreadable);
  // The CRC-32 of the `length` bytes at the data's offset 0; stream errors
  // are left in the stream's status.
  std::uint32_t Checksum(std::uint32_t length);
  // The index entry for `key`, or index_.end().
  std::vector<Entry>::iterator Find(std::string_view key);

  std::unique_ptr<TStream> stream_;
  std::int64_t start_ = 0;          // stream position of the data's offset 0
  std::uint32_t index_offset_ = 0;  // where the objects end and the index begins
  std::vector<Entry> index_;        // sorted by key
  bool modified_ = false;
  TResourceState state_ = TResourceState::Read;
};
