#pragma once

// A buffered stream on a file.

#include <cstdint>
#include <string>
#include <vector>

#include "tv/stream/stream.h"

// How a TBufStream opens its file.
enum TStreamMode : int {
  stCreate,     // create the file, or empty an existing one; read and write
  stOpenRead,   // an existing file, read only
  stOpenWrite,  // an existing file, write only
  stOpen,       // an existing file, read and write
};

// The buffer size of roster and resource files.
inline constexpr std::size_t kFileStreamBuffer = 1024;

// A stream on a file descriptor with one buffer, used for reading or for
// writing at a time. A file that cannot be opened leaves the stream with
// stInitError and ErrorInfo the system's errno. New files get mode 0666
// before the umask; the descriptor is not inherited by child processes.
class TBufStream : public TStream {
 public:
  TBufStream(const std::string& path, TStreamMode mode, std::size_t buffer_size = kFileStreamBuffer);
  // Closes the file if it is still open; a failure there can only show in the
  // status, which nobody sees any more, so callers that care call Close.
  ~TBufStream() override;

  bool IsOpen() const { return fd_ >= 0; }
  // The file type of the open file (its st_mode & S_IFMT, as fstat tells
  // it now, not as its path named it when it was opened); 0 when the stream
  // is not open or the system cannot tell.
  unsigned FileType() const;
  // Writes what is buffered (whatever the status: those bytes were accepted)
  // and closes the file. Returns true when the stream was open and both
  // steps succeeded; a failure sets stWriteError with the system's errno
  // (unless an earlier error is already recorded).
  bool Close();

 protected:
  std::size_t DoRead(void* buf, std::size_t n) override;
  void DoWrite(const void* buf, std::size_t n) override;
  void DoSeek(std::int64_t pos) override { pos_ = pos; }
  std::int64_t DoGetPos() const override { return fd_ >= 0 ? pos_ : -1; }
  std::int64_t DoGetSize() override;
  void DoTruncate() override;
  void DoFlush() override { FlushBuffer(); }

 private:
  enum class BufferUse { Empty, Reading, Writing };

  // Writes the pending bytes of a write buffer; true on success. The buffer is
  // empty afterwards either way.
  bool FlushBuffer();
  // Moves the descriptor to `at` when it is elsewhere; false (errno set) on failure.
  bool PlaceAt(std::int64_t at);
  // One read of at most n bytes at `at`: the count, 0 at the end, -1 on failure.
  long RawRead(void* buf, std::size_t n, std::int64_t at);
  // Writes all n bytes at `at`; false (errno set) on failure.
  bool RawWrite(const void* buf, std::size_t n, std::int64_t at);

  int fd_ = -1;
  std::int64_t pos_ = 0;     // the stream's position
  std::int64_t os_pos_ = 0;  // where the descriptor stands
  std::vector<std::uint8_t> buffer_;
  BufferUse use_ = BufferUse::Empty;
  std::int64_t buffer_start_ = 0;  // file position of buffer_[0]
  std::size_t buffer_len_ = 0;     // bytes read into, or pending in, the buffer
};
