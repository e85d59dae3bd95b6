/*
 * Keeps one buffer between a stream position and a file descriptor, holding either read-ahead or
 * bytes still to be written. Requests move pos_, while os_pos_ follows the descriptor; the two
 * part while the buffer serves requests, and PlaceAt brings the descriptor back in line before a
 * raw transfer. A read after writes flushes them first, and a write after reads drops the
 * read-ahead, so the buffer never holds both kinds.
 */
#include "tv/stream/buf_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

int OpenFlags(TStreamMode mode) {
  switch (mode) {
    case stCreate:
      return O_CREAT | O_TRUNC | O_RDWR;
    case stOpenRead:
      return O_RDONLY;
    case stOpenWrite:
      return O_WRONLY;
    case stOpen:
      return O_RDWR;
  }
  return O_RDONLY;
}

}  // namespace

// A buffer size of 0 becomes 1, and every request then goes straight to the descriptor.
TBufStream::TBufStream(const std::string& path, TStreamMode mode, std::size_t buffer_size)
    : buffer_(std::max<std::size_t>(buffer_size, 1)) {
  // Opened without waiting, so that a named pipe with no writer (or no
  // reader) cannot hold the program up in open(); reads and writes then block
  // as usual.
  fd_ = ::open(path.c_str(), OpenFlags(mode) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
  if (fd_ < 0) {
    Error(stInitError, errno);
    return;
  }
  const int flags = ::fcntl(fd_, F_GETFL);
  if (flags != -1) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
}

TBufStream::~TBufStream() { Close(); }

unsigned TBufStream::FileType() const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return 0;
  return static_cast<unsigned>(st.st_mode & S_IFMT);
}

// A second call finds fd_ at -1 and returns false, so the destructor may follow an explicit Close.
// The descriptor is closed even when the flush fails.
bool TBufStream::Close() {
  if (fd_ < 0) return false;
  bool ok = FlushBuffer();
  if (::close(fd_) != 0) {
    // On Linux the descriptor is gone even when close reports an error, so
    // it is never closed twice.
    Error(stWriteError, errno);
    ok = false;
  }
  fd_ = -1;
  use_ = BufferUse::Empty;
  buffer_len_ = 0;
  return ok;
}

bool TBufStream::PlaceAt(std::int64_t at) {
  // Skipping the seek when nothing moved also lets a pipe be read in sequence, since lseek fails
  // on one.
  if (at == os_pos_) return true;
  if (::lseek(fd_, static_cast<off_t>(at), SEEK_SET) < 0) return false;
  os_pos_ = at;
  return true;
}

long TBufStream::RawRead(void* buf, std::size_t n, std::int64_t at) {
  if (!PlaceAt(at)) return -1;
  for (;;) {
    ssize_t got = ::read(fd_, buf, n);
    if (got < 0 && errno == EINTR) continue;
    if (got > 0) os_pos_ += got;
    return static_cast<long>(got);
  }
}

bool TBufStream::RawWrite(const void* buf, std::size_t n, std::int64_t at) {
  if (!PlaceAt(at)) return false;
  const auto* p = static_cast<const std::uint8_t*>(buf);
  while (n > 0) {
    ssize_t put = ::write(fd_, p, n);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return false;
    if (put == 0) {
      // write sets no errno when it returns 0, so one is supplied here; trying again might never
      // end.
      errno = ENOSPC;
      return false;
    }
    os_pos_ += put;
    p += put;
    n -= static_cast<std::size_t>(put);
  }
  return true;
}

bool TBufStream::FlushBuffer() {
  if (use_ != BufferUse::Writing) return true;
  bool ok = buffer_len_ == 0 || RawWrite(buffer_.data(), buffer_len_, buffer_start_);
  if (!ok) Error(stWriteError, errno);
  use_ = BufferUse::Empty;
  buffer_len_ = 0;
  return ok;
}

// With a 1024-byte buffer, reading 10 bytes at 0 of a long file fills the buffer; a following read
// of 2000 copies the 1014 left, then refills at 1024 for the remaining 986.
std::size_t TBufStream::DoRead(void* buf, std::size_t n) {
  if (use_ == BufferUse::Writing && !FlushBuffer()) return 0;
  auto* out = static_cast<std::uint8_t*>(buf);
  std::size_t done = 0;
  while (done < n) {
    std::int64_t buffer_end = buffer_start_ + static_cast<std::int64_t>(buffer_len_);
    if (use_ == BufferUse::Reading && pos_ >= buffer_start_ && pos_ < buffer_end) {
      std::size_t take = std::min(n - done, static_cast<std::size_t>(buffer_end - pos_));
      std::memcpy(out + done, buffer_.data() + (pos_ - buffer_start_), take);
      done += take;
      pos_ += static_cast<std::int64_t>(take);
      continue;
    }
    long got;
    if (n - done >= buffer_.size()) {
      // A large request bypasses the buffer.
      got = RawRead(out + done, n - done, pos_);
      if (got > 0) {
        done += static_cast<std::size_t>(got);
        pos_ += got;
      }
    } else {
      got = RawRead(buffer_.data(), buffer_.size(), pos_);
      if (got > 0) {
        use_ = BufferUse::Reading;
        buffer_start_ = pos_;
        buffer_len_ = static_cast<std::size_t>(got);
      }
    }
    if (got < 0) {
      Error(stReadError, errno);
      return done;
    }
    if (got == 0) return done;
  }
  return done;
}

void TBufStream::DoWrite(const void* buf, std::size_t n) {
  if (use_ == BufferUse::Reading) {
    use_ = BufferUse::Empty;
    buffer_len_ = 0;
  }
  // Pending bytes form one unbroken run: with buffer_start_ 100 and 20 bytes held, only a write at
  // 120 may join; a seek elsewhere forces a flush.
  if (use_ == BufferUse::Writing && pos_ != buffer_start_ + static_cast<std::int64_t>(buffer_len_) &&
      !FlushBuffer())
    return;
  const auto* in = static_cast<const std::uint8_t*>(buf);
  while (n > 0) {
    if (use_ == BufferUse::Empty) {
      if (n >= buffer_.size()) {
        if (!RawWrite(in, n, pos_)) {
          Error(stWriteError, errno);
          return;
        }
        pos_ += static_cast<std::int64_t>(n);
        return;
      }
      use_ = BufferUse::Writing;
      buffer_start_ = pos_;
      buffer_len_ = 0;
    }
    std::size_t take = std::min(n, buffer_.size() - buffer_len_);
    std::memcpy(buffer_.data() + buffer_len_, in, take);
    buffer_len_ += take;
    pos_ += static_cast<std::int64_t>(take);
    in += take;
    n -= take;
    // Flushing as soon as the buffer is full keeps room in a Writing buffer, so take above is
    // never 0.
    if (buffer_len_ == buffer_.size() && !FlushBuffer()) return;
  }
}

std::int64_t TBufStream::DoGetSize() {
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
  std::int64_t size = st.st_size;
  // Pending bytes may reach past the end fstat knows: a 100-byte file with 50 pending at 80 counts
  // as 130.
  if (use_ == BufferUse::Writing)
    size = std::max(size, buffer_start_ + static_cast<std::int64_t>(buffer_len_));
  return size;
}

void TBufStream::DoTruncate() {
  // Pending bytes go out first, or a later flush could lengthen the file again; read-ahead is
  // dropped because it may lie past the new end.
  if (!FlushBuffer()) return;
  use_ = BufferUse::Empty;
  buffer_len_ = 0;
  if (::ftruncate(fd_, static_cast<off_t>(pos_)) != 0) Error(stWriteError, errno);
}
