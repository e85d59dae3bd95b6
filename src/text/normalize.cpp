#include "text/normalize.h"

#include <utf8proc.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace text {

namespace {

// The first byte of every character from U+0300, the first combining mark,
// up: below it are ASCII and the two-byte characters up to U+02FF, none of
// which normalisation form C changes or composes with what precedes it. Text
// without such a byte is in that form already.
constexpr unsigned char kFirstNormalisableLead = 0xCC;

bool IsAscii(char c) { return static_cast<unsigned char>(c) < 0x80; }

// The offset of the first byte from kFirstNormalisableLead up at or after
// `from`, or the size of `s`. ASCII, most of every name, is passed eight
// bytes at a time.
std::size_t NextNormalisable(std::string_view s, std::size_t from) {
  std::size_t at = from;
  while (at < s.size()) {
    std::uint64_t word;
    if (at + 8 <= s.size() && (std::memcpy(&word, s.data() + at, 8), (word & 0x8080808080808080ULL) == 0)) {
      at += 8;
      continue;
    }
    if (static_cast<unsigned char>(s[at]) >= kFirstNormalisableLead) return at;
    ++at;
  }
  return s.size();
}

// Appends the normalisation form C of `span`, or the span itself where it is
// not valid UTF-8.
void AppendNfc(std::string& out, std::string_view span) {
  utf8proc_uint8_t* composed = nullptr;
  const utf8proc_ssize_t length = utf8proc_map(
      reinterpret_cast<const utf8proc_uint8_t*>(span.data()), static_cast<utf8proc_ssize_t>(span.size()),
      &composed, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
  if (length < 0) {
    out += span;
  } else {
    out.append(reinterpret_cast<const char*>(composed), static_cast<std::size_t>(length));
  }
  std::free(composed);
}

}  // namespace

std::string ToNfc(std::string_view utf8) {
  std::size_t next = NextNormalisable(utf8, 0);
  if (next == utf8.size()) return std::string(utf8);
  std::string out;
  out.reserve(utf8.size());
  std::size_t copied = 0;
  while (next < utf8.size()) {
    // The span normalised runs from the last ASCII character before the
    // byte found (the letter an accent may belong to) to the next ASCII
    // character after it. Normalisation never carries across a boundary
    // before an ASCII character: it is a starter that no decomposition
    // holds in second place, so the text before it and the text from it on
    // normalise apart.
    std::size_t start = next;
    while (start > copied && !IsAscii(utf8[start - 1])) --start;
    if (start > copied) --start;
    std::size_t end = next;
    while (end < utf8.size() && !IsAscii(utf8[end])) ++end;
    out.append(utf8, copied, start - copied);
    AppendNfc(out, utf8.substr(start, end - start));
    copied = end;
    next = NextNormalisable(utf8, end);
  }
  out.append(utf8, copied);
  return out;
}

void ToNfcInPlace(std::string& utf8) {
  if (NextNormalisable(utf8, 0) != utf8.size()) utf8 = ToNfc(utf8);
}

}  // namespace text
