/*
 * Keeps stored objects in one stream and finds them by key through an index held in memory.
 * Opening works backwards: the trailer gives the data length and so start_, then checksum, header
 * and index are tested in that order. Put writes an object at index_offset_ and moves that offset
 * forward; Flush writes the index and trailer behind the last object. These methods share the
 * stream's position and status, so each seeks before its transfer, and after an error Get and Put
 * do nothing.
 */
#include "tv/stream/resource_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "tv/stream/crc32.h"

namespace {

constexpr char kHeaderSignature[8] = {'R', 'K', 'I', 'T', 'R', 'E', 'S', '1'};
constexpr char kTrailerSignature[8] = {'R', 'K', 'I', 'T', 'E', 'N', 'D', '2'};
constexpr std::uint32_t kHeaderSize = 8;
constexpr std::uint32_t kTrailerSize = 20;
// The checksum is the trailer's last field and covers every byte before it.
constexpr std::uint32_t kChecksumSize = 4;
// The smallest index entry: an empty key, an offset and a size.
constexpr std::uint32_t kMinEntrySize = 1 + 4 + 4;

// Leaves the stream just behind the signature, so the caller can read the next fields from there.
bool ReadSignature(TStream& s, const char (&signature)[8]) {
  char bytes[8];
  s.Read(bytes, sizeof bytes);
  return s.Status() == stOk && std::memcmp(bytes, signature, sizeof bytes) == 0;
}

// Byte order of keys, whatever the signedness of char.
bool KeyLess(std::string_view a, std::string_view b) {
  // A key that is a prefix of another sorts first: "ab" before "abc".
  int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  return c != 0 ? c < 0 : a.size() < b.size();
}

}  // namespace

TResourceFile::TResourceFile(std::unique_ptr<TStream> stream, TResourceMode mode)
    : stream_(std::move(stream)) {
  if (mode == TResourceMode::Open) {
    ReadContainer();
    return;
  }
  start_ = std::max<std::int64_t>(stream_->GetPos(), 0);
  stream_->Write(kHeaderSignature, sizeof kHeaderSignature);
  index_offset_ = kHeaderSize;
  // Set from the start, so that a container nothing was put into still gets its index and trailer.
  modified_ = true;
}

TResourceFile::~TResourceFile() {
  // Runs before stream_ is destroyed, so the index and trailer can still be written to it.
  if (modified_) Flush();
}

// Drops entries already read, so a failure halfway through the index leaves no key to look up.
void TResourceFile::Damaged(TResourceState why) {
  stream_->Error(stReadError);
  index_.clear();
  index_offset_ = 0;
  state_ = why;
}

// Moves the stream's position, so callers seek again before their next access.
std::uint32_t TResourceFile::Checksum(std::uint32_t length) {
  TStream& s = *stream_;
  s.Seek(start_);
  std::uint32_t crc = 0;
  std::uint8_t chunk[4096];
  while (length > 0 && s.Status() == stOk) {
    const std::uint32_t n = std::min<std::uint32_t>(length, sizeof chunk);
    s.Read(chunk, n);
    crc = Crc32(crc, chunk, n);
    length -= n;
  }
  return crc;
}

void TResourceFile::ReadContainer() {
  TStream& s = *stream_;
  if (s.Status() != stOk) {
    state_ = TResourceState::Unreadable;
    return;
  }
  std::int64_t size = s.GetSize();
  // An empty container takes 8 + 4 + 20 = 32 bytes; anything shorter cannot hold one, and the seek
  // below stays above 0.
  if (size < kHeaderSize + 4 + kTrailerSize) return Damaged();

  s.Seek(size - kTrailerSize);
  if (!ReadSignature(s, kTrailerSignature)) return Damaged();
  std::uint32_t index_offset = s.Read32();
  std::uint32_t data_length = s.Read32();
  std::uint32_t checksum = s.Read32();
  if (s.Status() != stOk || data_length > size || data_length < kHeaderSize + 4 + kTrailerSize)
    return Damaged();
  start_ = size - data_length;
  if (Checksum(data_length - kChecksumSize) != checksum || s.Status() != stOk)
    return Damaged(s.Status() == stOk ? TResourceState::ChecksumMismatch : TResourceState::Unreadable);

  // At least 12, since data_length is at least 32 here, so subtracting 4 in the next test cannot
  // wrap.
  std::uint32_t index_end = data_length - kTrailerSize;
  if (index_offset < kHeaderSize || index_offset > index_end - 4) return Damaged();

  s.Seek(start_);
  if (!ReadSignature(s, kHeaderSignature)) return Damaged();

  s.Seek(start_ + index_offset);
  std::uint32_t count = s.Read32();
  // Each entry takes at least kMinEntrySize bytes, which bounds the count by
  // the bytes actually there before anything is allocated.
  if (s.Status() != stOk || count > (index_end - index_offset - 4) / kMinEntrySize) return Damaged();
  index_.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    Entry entry;
    entry.key = s.ReadString();
    entry.offset = s.Read32();
    entry.size = s.Read32();
    // The sum is taken in 64 bits so that it cannot wrap. Keys must strictly ascend, which rules
    // out duplicates and is what the binary search in Find relies on.
    if (s.Status() != stOk || entry.offset < kHeaderSize ||
        std::uint64_t{entry.offset} + entry.size > index_offset ||
        (!index_.empty() && !KeyLess(index_.back().key, entry.key)))
      return Damaged();
    index_.push_back(std::move(entry));
  }
  if (s.GetPos() != start_ + index_end) return Damaged();
  index_offset_ = index_offset;
}

const std::string& TResourceFile::KeyAt(int index) const {
  if (index < 0 || index >= Count()) throw std::out_of_range("resource index out of range");
  return index_[static_cast<std::size_t>(index)].key;
}

std::vector<TResourceFile::Entry>::iterator TResourceFile::Find(std::string_view key) {
  auto it = std::lower_bound(index_.begin(), index_.end(), key,
                             [](const Entry& e, std::string_view k) { return KeyLess(e.key, k); });
  return it != index_.end() && it->key == key ? it : index_.end();
}

std::unique_ptr<TStreamable> TResourceFile::Get(std::string_view key) {
  TStream& s = *stream_;
  if (s.Status() != stOk) return nullptr;
  auto it = Find(key);
  if (it == index_.end()) return nullptr;
  s.Seek(start_ + it->offset);
  std::unique_ptr<TStreamable> object = s.Get();
  if (s.Status() != stOk) return nullptr;
  if (s.GetPos() != start_ + it->offset + it->size) {
    // The object's load read more or less than was stored for it.
    s.Error(stReadError);
    return nullptr;
  }
  return object;
}

void TResourceFile::Put(const TStreamable& object, std::string_view key) {
  if (key.size() > kMaxStreamString) throw std::length_error("a resource key holds at most 255 characters");
  TStream& s = *stream_;
  if (s.Status() != stOk) return;
  // A new object goes where the index stood; the index is written anew by Flush.
  s.Seek(start_ + index_offset_);
  s.Put(object);
  if (s.Status() != stOk) return;
  std::int64_t end = s.GetPos() - start_;
  if (end > std::numeric_limits<std::uint32_t>::max() - kTrailerSize) {
    s.Error(stWriteError, EFBIG);
    return;
  }
  // With index_offset_ at 8 and end at 50 the entry gets offset 8 and size 42. A replaced object's
  // bytes stay in the data; only its entry changes.
  Entry entry{std::string(key), index_offset_, static_cast<std::uint32_t>(end - index_offset_)};
  auto it = Find(key);
  if (it != index_.end()) {
    *it = std::move(entry);
  } else {
    auto place = std::lower_bound(index_.begin(), index_.end(), key,
                                  [](const Entry& e, std::string_view k) { return KeyLess(e.key, k); });
    index_.insert(place, std::move(entry));
  }
  // Moved only after the object is written whole, so a failed Put leaves the entries and the
  // offset as they were.
  index_offset_ = static_cast<std::uint32_t>(end);
  modified_ = true;
}

void TResourceFile::Flush() {
  TStream& s = *stream_;
  if (modified_ && s.Status() == stOk) {
    s.Seek(start_ + index_offset_);
    s.Write32(static_cast<std::uint32_t>(index_.size()));
    for (const Entry& entry : index_) {
      s.WriteString(entry.key);
      s.Write32(entry.offset);
      s.Write32(entry.size);
    }
    // The position stands behind the index here, so the 20 bytes of the trailer are counted before
    // it is written.
    std::int64_t data_length = s.GetPos() - start_ + kTrailerSize;
    if (data_length > std::numeric_limits<std::uint32_t>::max()) {
      s.Error(stWriteError, EFBIG);
    } else {
      s.Write(kTrailerSignature, sizeof kTrailerSignature);
      s.Write32(index_offset_);
      s.Write32(static_cast<std::uint32_t>(data_length));
      // The checksum is taken over what the stream now holds, read back, so
      // that it covers the bytes as stored rather than as meant.
      const std::uint32_t checksum = Checksum(static_cast<std::uint32_t>(data_length) - kChecksumSize);
      s.Seek(start_ + data_length - kChecksumSize);
      s.Write32(checksum);
      // Cuts off what earlier, longer content left behind; the trailer has to be the stream's last
      // bytes, since opening looks for it there.
      s.Truncate();
    }
    modified_ = false;
  }
  s.Flush();
}
