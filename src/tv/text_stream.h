#pragma once

// Texts in the stream forms of the dialog controls: a 16-bit length and
// then that many 8-bit characters, so that a static text longer than a
// stream string's 255 characters stores whole.

#include <cstdint>
#include <string>
#include <string_view>

#include "tv/stream/stream.h"

namespace text_stream {

// Texts longer than this are stored cut to it.
inline constexpr std::size_t kMaxText = 0xFFFF;

inline void Write(TStream& s, std::string_view text) {
  if (text.size() > kMaxText) text = text.substr(0, kMaxText);
  s.Write16(static_cast<std::uint16_t>(text.size()));
  s.Write(text.data(), text.size());
}

// The text read, or the empty string when the stream fails.
inline std::string Read(TStream& s) {
  const std::uint16_t n = s.Read16();
  std::string text(n, '\0');
  if (n > 0) s.Read(text.data(), n);
  if (s.Status() != stOk) text.clear();
  return text;
}

}  // namespace text_stream
