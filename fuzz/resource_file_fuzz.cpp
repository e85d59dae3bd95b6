// Feeds arbitrary bytes to the resource file reader as the resource data of
// an executable, then reads the object under every key it finds.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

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
