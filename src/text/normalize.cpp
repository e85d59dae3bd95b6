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
// without such a byte (but for the inert punctuation below) is in that form
// already.
constexpr unsigned char kFirstNormalisableLead = 0xCC;

bool IsAscii(char c) { return static_cast<unsigned char>(c) < 0x80; }

// Whether `s` holds at `at` a character of the general punctuation
// (U+2002 to U+206F: the typographic quotes and apostrophe, dashes, the
// narrow no-break space) or of the currency signs (U+20A0 to U+20CF: "€"):
// characters of more than two bytes that normalisation form C neither
// changes nor composes with anything, and that Windows code pages put into
// names ("O’Neil").
bool IsInertPunctuation(std::string_view s, std::size_t at) {
  if (at + 3 > s.size() || static_cast<unsigned char>(s[at]) != 0xE2) return false;
  const auto second = static_cast<unsigned char>(s[at + 1]);
  const auto third = static_cast<unsigned char>(s[at + 2]);
  if (third < 0x80 || third > 0xBF) return false;
  return (second == 0x80 && third >= 0x82) || (second == 0x81 && third <= 0xAF) ||
         (second == 0x82 && third >= 0xA0) || (second == 0x83 && third <= 0x8F);
}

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
    if (static_cast<unsigned char>(s[at]) >= kFirstNormalisableLead) {
      if (!IsInertPunctuation(s, at)) return at;
      at += 3;
      continue;
    }
    ++at;
  }
  return s.size();
}

// Appends the normalisation form C of `span`, or the span itself where it is
// not valid UTF-8. Returns whether that changed anything.
bool AppendNfc(std::string& out, std::string_view span) {
  utf8proc_uint8_t* composed = nullptr;
  const utf8proc_ssize_t length = utf8proc_map(
      reinterpret_cast<const utf8proc_uint8_t*>(span.data()), static_cast<utf8proc_ssize_t>(span.size()),
      &composed, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
  const std::string_view nfc = length < 0 ? span
                                          : std::string_view(reinterpret_cast<const char*>(composed),
                                                             static_cast<std::size_t>(length));
  out += nfc;
  const bool changed = nfc != span;
  std::free(composed);
  return changed;
}

// The normalisation form C of `utf8`, built in `out`, or nothing written
// and false where `utf8` is in the form already.
bool Normalise(std::string_view utf8, std::string& out) {
  std::size_t next = NextNormalisable(utf8, 0);
  std::size_t scanned = 0;  // where the last span ended
  std::size_t copied = 0;   // `out` holds the text up to here, once changed
  bool changed = false;
  std::string span_nfc;
  while (next < utf8.size()) {
    // The span normalised runs from the last ASCII character before the
    // byte found (the letter an accent may belong to) to the next ASCII
    // character after it. Normalisation never carries across a boundary
    // before an ASCII character: it is a starter that no decomposition
    // holds in second place, so the text before it and the text from it on
    // normalise apart.
    std::size_t start = next;
    while (start > scanned && !IsAscii(utf8[start - 1])) --start;
    if (start > scanned) --start;
    std::size_t end = next;
    while (end < utf8.size() && !IsAscii(utf8[end])) ++end;
    span_nfc.clear();
    if (AppendNfc(span_nfc, utf8.substr(start, end - start))) {
      if (!changed) out.reserve(utf8.size() + 16);
      changed = true;
      out.append(utf8, copied, start - copied);
      out += span_nfc;
      copied = end;
    }
    scanned = end;
    next = NextNormalisable(utf8, end);
  }
  if (changed) out.append(utf8, copied);
  return changed;
}

}  // namespace

std::string ToNfc(std::string_view utf8) {
  std::string out;
  if (!Normalise(utf8, out)) return std::string(utf8);
  return out;
}

void ToNfcInPlace(std::string& utf8) {
  std::string out;
  if (Normalise(utf8, out)) utf8 = std::move(out);
}

}  // namespace text
