// Feeds arbitrary bytes to the resource file reader as the resource data of
// an executable, then reads the object under every key it finds. The checksum
// in the trailer is made to match first, as the build would have written it:
// otherwise almost every mutation would stop at the checksum and the reader's
// other checks would go unexplored (the unit tests cover the mismatch).

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "resources/forms.h"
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
  TResourceFile file(std::make_unique<TMemoryStream>(std::move(bytes)));
  if (file.Stream().Status() != stOk && file.Count() != 0) __builtin_trap();
  for (int i = 0; i < file.Count(); ++i) {
    // Each key gets its own chance: an earlier damaged object must not hide
    // a later one from the fuzzer.
    file.Stream().Reset();
    std::unique_ptr<TStreamable> object = file.Get(file.KeyAt(i));
    (void)object;
  }
  return 0;
}
