// Feeds arbitrary bytes to the resource file reader as the resource data of
// an executable, then reads the object under every key it finds. The checksum
// in the trailer is made to match first, as the build would have written it:
// otherwise almost every mutation would stop at the checksum and the reader's
// other checks would go unexplored (the unit tests cover the mismatch).
// The same bytes are read again from a file through the buffered file
// stream the program opens its executable with, which must find the same
// keys and give, under each, an object that stores the same bytes.

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "input_file.h"
#include "resources/forms.h"
#include "tv/stream/buf_stream.h"
#include "tv/stream/memory_stream.h"
#include "tv/stream/resource_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Every stream type the program registers: its resources hold dialogs,
  // menus and the status line.
  static const bool registered = [] {
    RegisterProgramTypes();
    return true;
  }();
  (void)registered;

  std::vector<std::uint8_t> bytes(data, data + size);
  if (size >= 8) {
    // The data length is the trailer's third field, the checksum its last.
    std::uint32_t length = 0;
    for (int i = 0; i < 4; ++i) length |= std::uint32_t{bytes[size - 8 + i]} << (8 * i);
    if (length >= 4 && length <= size) {
      const std::size_t start = size - length;
      const auto crc = static_cast<std::uint32_t>(crc32(0L, bytes.data() + start, length - 4));
      for (int i = 0; i < 4; ++i) bytes[size - 4 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
    }
  }
  const std::string& path = FuzzInputFile::Get().Write(bytes.data(), bytes.size());
  TResourceFile file(std::make_unique<TMemoryStream>(std::move(bytes)));
  TResourceFile on_disk(std::make_unique<TBufStream>(path, stOpenRead, kFileStreamBuffer));
  if (file.Stream().Status() != stOk && file.Count() != 0) __builtin_trap();
  if (on_disk.State() != file.State() || on_disk.Count() != file.Count()) __builtin_trap();
  for (int i = 0; i < file.Count(); ++i) {
    if (on_disk.KeyAt(i) != file.KeyAt(i)) __builtin_trap();
    // Each key gets its own chance: an earlier damaged object must not hide
    // a later one from the fuzzer.
    file.Stream().Reset();
    on_disk.Stream().Reset();
    std::unique_ptr<TStreamable> object = file.Get(file.KeyAt(i));
    std::unique_ptr<TStreamable> from_disk = on_disk.Get(file.KeyAt(i));
    if ((object == nullptr) != (from_disk == nullptr)) __builtin_trap();
    if (object == nullptr) continue;
    TMemoryStream a;
    TMemoryStream b;
    a.Put(*object);
    b.Put(*from_disk);
    const auto bytes_a = a.Bytes();
    const auto bytes_b = b.Bytes();
    if (a.Status() != b.Status() ||
        !std::equal(bytes_a.begin(), bytes_a.end(), bytes_b.begin(), bytes_b.end()))
      __builtin_trap();
  }
  return 0;
}
