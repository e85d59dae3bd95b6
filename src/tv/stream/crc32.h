#pragma once

// CRC-32 (the polynomial 0xEDB88320, reflected, with the initial value and
// final XOR of 0xFFFFFFFF: the checksum of zip files and PNG images), for
// the resource data's trailer and for telling whether a file's bytes are
// still the ones read. A table of 256 words built at compile time; no
// library is mapped for it.

#include <cstddef>
#include <cstdint>
#include <string_view>

// The checksum of `size` bytes at `data` continued from `crc`, the checksum
// of the bytes before them (0 for none): Crc32(Crc32(0, a), b) equals the
// checksum of a followed by b.
std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size);

inline std::uint32_t Crc32(std::string_view bytes) { return Crc32(0, bytes.data(), bytes.size()); }
