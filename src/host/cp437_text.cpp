/*
 * Re-encodes a printout in one pass, each byte independently of its neighbours.
 */
#include "host/cp437_text.h"

#include <cstdint>

#include "text/cp437.h"

namespace host {

std::string PrintTextToUtf8(std::string_view printout) {
  std::string out;
  out.reserve(printout.size() + printout.size() / 2);
  for (const char c : printout) {
    // Where char is signed, 0x81 would read as -127; the cast makes it 129.
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte == '\r' || byte == '\n' || byte == '\f') {
      out.push_back(c);
    } else {
      text::AppendUtf8(out, text::Cp437ToUnicode(byte));
    }
  }
  return out;
}

}  // namespace host
