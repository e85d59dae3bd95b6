/*
 * Checks the basic stream operations on a memory stream, then holds the buffered file stream to
 * the same behaviour. A stream keeps its first error: until Reset, reads give zeros and writes are
 * dropped. Because the file stream holds writes in a buffer, some errors appear only at Flush or
 * Close, and tests that look at the file on disk close the stream first.
 */
#include "tv/stream/stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "support/temp_dir.h"
#include "tv/stream/buf_stream.h"
#include "tv/stream/memory_stream.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Content(const TMemoryStream& s) { return Bytes(s.Bytes().begin(), s.Bytes().end()); }

Bytes FileContent(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

TEST(StreamTest, IntegersAreLittleEndianAndStringsCarryALengthByte) {
  TMemoryStream s;
  s.Write8(0xAB);
  s.Write16(0x01F6);
  s.Write32(0x12345678);
  s.WriteInt16(-2);
  s.WriteString("Cy");
  s.WriteString("");
  // Low bytes come first, so 0x01F6 is F6 01 and -2 is FE FF. The strings are a length byte and
  // their characters, and an empty one is the single 0 at the end.
  EXPECT_EQ(Content(s), (Bytes{0xAB, 0xF6, 0x01, 0x78, 0x56, 0x34, 0x12, 0xFE, 0xFF, 2, 'C', 'y', 0}));

  s.Seek(0);
  EXPECT_EQ(s.Read8(), 0xAB);
  EXPECT_EQ(s.Read16(), 0x01F6);
  EXPECT_EQ(s.Read32(), 0x12345678u);
  EXPECT_EQ(s.ReadInt16(), -2);
  EXPECT_EQ(s.ReadString(), "Cy");
  EXPECT_EQ(s.ReadString(), "");
  EXPECT_EQ(s.Status(), stOk);
  // One length byte counts to 255, so 256 characters are refused with an exception and not through
  // the status.
  EXPECT_THROW(s.WriteString(std::string(256, 'x')), std::length_error);
}

TEST(StreamTest, AnErrorIsStickyUntilReset) {
  TMemoryStream s(Bytes{1, 2, 3});
  std::uint8_t buf[4] = {9, 9, 9, 9};
  s.Read(buf, 4);  // one byte short: the whole request reads as zeros
  EXPECT_EQ(s.Status(), stReadError);
  EXPECT_EQ(Bytes(buf, buf + 4), (Bytes{0, 0, 0, 0}));

  // Back at the start there is data to read, so the zero below comes from the standing error and
  // not from the end of the stream.
  s.Seek(0);
  EXPECT_EQ(s.Read8(), 0) << "reads deliver zeros while the error stands";
  s.Write8(7);
  EXPECT_EQ(Content(s), (Bytes{1, 2, 3})) << "writes are dropped";
  EXPECT_EQ(s.Get(), nullptr);
  s.Error(stWriteError, 5);
  EXPECT_EQ(s.Status(), stReadError) << "the first error is kept";

  s.Reset();
  EXPECT_EQ(s.Status(), stOk);
  EXPECT_EQ(s.ErrorInfo(), 0);
  s.Seek(1);
  // Reading 2 shows that the dropped write changed nothing and that Reset made the stream usable
  // again.
  EXPECT_EQ(s.Read8(), 2);
  s.Seek(-1);
  EXPECT_EQ(s.Status(), stError);
}

TEST(StreamTest, BorrowedBytesAreReadOnly) {
  const std::uint8_t data[] = {5, 6};
  // A span is read in place, whereas the vectors in the other tests give the stream bytes of its
  // own.
  TMemoryStream s{std::span<const std::uint8_t>(data)};
  EXPECT_EQ(s.Read16(), 0x0605);
  s.Write8(1);
  EXPECT_EQ(s.Status(), stWriteError);
  EXPECT_EQ(s.ErrorInfo(), EBADF);
}

// The buffered file stream must behave exactly like a memory stream, whatever
// mix of reads, writes, seeks and truncations hits its buffer boundaries.
TEST(BufStreamTest, BehavesLikeMemoryUnderRandomOperations) {
  TempDir dir;
  // The fixed seed gives the same operations on each run, so a failing step can be reproduced.
  std::mt19937 random(12345);
  // Transfers are 0 to 39 bytes long, so the three small buffers are often overrun by one
  // transfer, while the large one gathers many.
  for (std::size_t buffer_size : {1u, 5u, 16u, 1024u}) {
    std::string path = dir.File("random-" + std::to_string(buffer_size));
    TBufStream file(path, stCreate, buffer_size);
    TMemoryStream model;
    for (int step = 0; step < 3000; ++step) {
      // Of ten values, four write, three read, two seek and one truncates.
      int op = static_cast<int>(random() % 10);
      std::int64_t size = model.GetSize();
      if (op < 4) {
        Bytes data(random() % 40);
        for (auto& b : data) b = static_cast<std::uint8_t>(random());
        file.Write(data.data(), data.size());
        model.Write(data.data(), data.size());
      } else if (op < 7) {
        std::size_t n = random() % 40;
        std::int64_t pos = model.GetPos();
        // A read beyond the end would set a lasting error and fail the status check below, so n is
        // cut to what is left. After a seek past the end that is nothing.
        if (pos + static_cast<std::int64_t>(n) > size)
          n = static_cast<std::size_t>(std::max<std::int64_t>(0, size - pos));
        Bytes got(n), want(n);
        file.Read(got.data(), n);
        model.Read(want.data(), n);
        ASSERT_EQ(got, want) << "buffer " << buffer_size << " step " << step;
      } else if (op < 9) {
        // Goes up to 9 bytes past the end, so that a later write or truncation there is compared
        // as well.
        std::int64_t pos = static_cast<std::int64_t>(random() % static_cast<unsigned>(size + 10));
        file.Seek(pos);
        model.Seek(pos);
      } else {
        file.Truncate();
        model.Truncate();
      }
      ASSERT_EQ(file.GetPos(), model.GetPos());
      ASSERT_EQ(file.GetSize(), model.GetSize()) << "buffer " << buffer_size << " step " << step;
      ASSERT_EQ(file.Status(), stOk);
    }
    // Bytes may still be in the buffer; the file can be compared with the model only after a
    // successful close.
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(FileContent(path), Content(model));
  }
}

TEST(BufStreamTest, ModesOpenCreateAndEmpty) {
  TempDir dir;
  std::string path = dir.File("a.rst");

  // The file does not exist yet, and none of the three modes that open an existing file may create
  // it. These checks must come before the stCreate below.
  TBufStream missing(path, stOpenRead);
  EXPECT_EQ(missing.Status(), stInitError);
  EXPECT_EQ(missing.ErrorInfo(), ENOENT);
  EXPECT_EQ(missing.Read8(), 0);
  EXPECT_EQ(TBufStream(path, stOpen).Status(), stInitError);
  EXPECT_EQ(TBufStream(path, stOpenWrite).Status(), stInitError);

  {
    TBufStream created(path, stCreate);
    created.WriteString("hello");
    EXPECT_TRUE(created.Close());
  }
  {
    TBufStream reader(path, stOpenRead);
    // Five letters and the length byte.
    EXPECT_EQ(reader.GetSize(), 6);
    EXPECT_EQ(reader.ReadString(), "hello");
    // The write goes into the buffer without an error; it fails when Close tries to pass it on.
    reader.Write8(1);
    EXPECT_FALSE(reader.Close()) << "a read-only stream cannot hand its write to the file";
    EXPECT_EQ(reader.Status(), stWriteError);
    EXPECT_EQ(reader.ErrorInfo(), EBADF);
  }
  {
    TBufStream both(path, stOpen);
    // Position 0 holds the length byte, so this is the h of "hello".
    both.Seek(1);
    both.Write8('j');
    // The changed letter must be visible to a read on the same stream even before it has been
    // flushed.
    both.Seek(0);
    EXPECT_EQ(both.ReadString(), "jello");
  }
  EXPECT_EQ(TBufStream(path, stCreate).GetSize(), 0) << "stCreate empties an existing file";

  TBufStream directory(dir.Path().string(), stOpen);
  EXPECT_EQ(directory.Status(), stInitError);
  EXPECT_EQ(directory.ErrorInfo(), EISDIR);

  // A named pipe nobody reads fails at once instead of waiting in open().
  const std::string pipe = dir.File("pipe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0666), 0);
  TBufStream unread(pipe, stOpenWrite);
  EXPECT_EQ(unread.Status(), stInitError);
  EXPECT_EQ(unread.ErrorInfo(), ENXIO);
}

TEST(BufStreamTest, AFailedFlushIsReportedByFlushAndByClose) {
  {
    // On Linux this device can be opened for writing but answers every write with ENOSPC, which
    // makes a full disk easy to reproduce.
    TBufStream full("/dev/full", stOpenWrite);
    ASSERT_EQ(full.Status(), stOk);
    full.Write32(1);
    EXPECT_EQ(full.Status(), stOk) << "the bytes wait in the buffer";
    EXPECT_FALSE(full.Close());
    EXPECT_EQ(full.Status(), stWriteError);
    EXPECT_EQ(full.ErrorInfo(), ENOSPC);
  }
  {
    // Two bytes fit into the buffer of 4, so the explicit Flush is the first attempt to write
    // them, where the block above leaves that to Close.
    TBufStream full("/dev/full", stOpenWrite, 4);
    full.Write16(1);
    full.Flush();
    EXPECT_EQ(full.Status(), stWriteError);
    EXPECT_EQ(full.ErrorInfo(), ENOSPC);
  }
}

}  // namespace
