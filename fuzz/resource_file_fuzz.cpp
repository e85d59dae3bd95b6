// Feeds arbitrary bytes to the resource file reader as the resource data of
// an executable, then reads the object under every key it finds.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "resources/setting_record.h"
#include "tv/stream/memory_stream.h"
#include "tv/stream/resource_file.h"
#include "tv/stream/string_collection.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The stream types the program's resources hold.
  static const bool registered = [] {
    RegisterObjects();
    RegisterSettingRecord();
    return true;
  }();
  (void)registered;

  TResourceFile file(std::make_unique<TMemoryStream>(std::span<const std::uint8_t>(data, size)));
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
