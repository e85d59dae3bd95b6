/*
 * Compares Crc32 with zlib's crc32, both over whole strings and over a string fed in two parts,
 * where the first result is the starting value for the second.
 */
#include "tv/stream/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace {

// zlib's crc32 is the reference: the resource data written by earlier builds
// carries its checksums.
std::uint32_t Reference(const std::string& bytes) {
  return static_cast<std::uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

TEST(Crc32, AgreesWithTheReferenceWholeAndInParts) {
  std::string all_bytes;
  // 37 is odd, so the sequence runs through all 256 byte values before it repeats.
  for (int i = 0; i < 1000; ++i) all_bytes += static_cast<char>((i * 37) & 0xFF);
  for (const std::string& bytes : {std::string(), std::string("123456789"), all_bytes}) {
    EXPECT_EQ(Crc32(bytes), Reference(bytes)) << bytes.size() << " bytes";
    // The cuts at 0 and at the end check that an empty part leaves the checksum unchanged.
    for (std::size_t cut : {std::size_t{0}, bytes.size() / 3, bytes.size()}) {
      const std::uint32_t first = Crc32(0, bytes.data(), cut);
      EXPECT_EQ(Crc32(first, bytes.data() + cut, bytes.size() - cut), Reference(bytes)) << "cut at " << cut;
    }
  }
  EXPECT_EQ(Crc32("123456789"), 0xCBF43926U);
}

}  // namespace
