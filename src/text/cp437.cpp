/*
 * Converts text between code page 437 and UTF-8 by way of Unicode code points. One table indexed
 * by byte gives the forward mapping; a sorted table derived from it on first use, with look-alikes
 * added, gives the way back by binary search. AppendUtf8 and DecodeUtf8 handle the UTF-8 side, and
 * the string functions loop over them. Every byte becomes some character, while the way back
 * silently drops malformed input and characters without a byte.
 */
#include "text/cp437.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace text {

namespace {

// Indexed by the byte itself: kCp437[0x82] is U+00E9. Bytes 0x01 to 0x1F and 0x7F map to graphic
// characters, not controls, and byte 0 maps to a space.
constexpr std::array<char32_t, 256> kCp437 = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Look-alike characters that a keyboard or another program may produce for a
// code page 437 character.
constexpr std::pair<char32_t, std::uint8_t> kAliases[] = {
    {0x03B2, 0xE1},  // β for ß
    {0x03BC, 0xE6},  // μ for µ
    {0x2126, 0xEA},  // the ohm sign for Ω
    {0x2211, 0xE4},  // ∑ for Σ
    {0x2208, 0xEE},  // ∈ for ε
    {0x03D5, 0xED},  // ϕ for φ
};

using ReverseTable = std::array<std::pair<char32_t, std::uint8_t>, 256 + std::size(kAliases)>;

// Every non-ASCII character of the table and the aliases, sorted by character.
const ReverseTable& Reverse() {
  static const ReverseTable table = [] {
    ReverseTable t{};
    std::size_t n = 0;
    for (int b = 0; b < 256; ++b) {
      // Entries below 0x80 are left out because UnicodeToCp437 answers those before it searches.
      // That leaves 160 entries, plus 6 aliases, and the other 96 slots are padding.
      if (kCp437[b] >= 0x80) t[n++] = {kCp437[b], static_cast<std::uint8_t>(b)};
    }
    for (const auto& alias : kAliases) t[n++] = alias;
    while (n < t.size()) t[n++] = {0x7FFFFFFF, 0};  // padding, never matched
    // Binary search needs this order. The padding value lies above the last code point, 0x10FFFF,
    // so it gathers at the end.
    std::sort(t.begin(), t.end());
    return t;
  }();
  return table;
}

}  // namespace

char32_t Cp437ToUnicode(std::uint8_t ch) { return kCp437[ch]; }

std::optional<std::uint8_t> UnicodeToCp437(char32_t ch) {
  // ASCII passes unchanged, controls included: U+007F gives byte 0x7F, and so does U+2302 through
  // the table.
  if (ch < 0x80) return static_cast<std::uint8_t>(ch);
  const auto& table = Reverse();
  // 0 is the lowest byte value, so the search lands on the pair for `ch` whatever its byte:
  // {0x03B2, 0} finds {0x03B2, 0xE1}.
  auto it = std::lower_bound(table.begin(), table.end(), std::pair<char32_t, std::uint8_t>{ch, 0});
  if (it != table.end() && it->first == ch) return it->second;
  return std::nullopt;
}

void AppendUtf8(std::string& out, char32_t ch) {
  // Surrogates and values past the Unicode range have no UTF-8 form; the replacement character
  // goes in their place, so what is appended is valid UTF-8.
  if (ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) ch = 0xFFFD;
  if (ch < 0x80) {
    out.push_back(static_cast<char>(ch));
  } else if (ch < 0x800) {
    // U+00E9 for example: 0xE9 >> 6 is 3, giving 0xC3, and the low six bits 0x29 give 0xA9.
    out.push_back(static_cast<char>(0xC0 | (ch >> 6)));
    out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  } else if (ch < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (ch >> 12)));
    out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (ch >> 18)));
    out.push_back(static_cast<char>(0x80 | ((ch >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  }
}

Utf8Step DecodeUtf8(std::string_view bytes) {
  Utf8Step step;
  // `bytes` must not be empty: the first byte is read without a check.
  const auto b0 = static_cast<std::uint8_t>(bytes[0]);
  std::size_t length = 0;
  char32_t ch = 0;
  // The smallest value that needs this many bytes; anything lower is an overlong form.
  char32_t min = 0;
  // 0xC0 and 0xC1 could only begin overlong ASCII, and 0xF5 upwards only values past 0x10FFFF, so
  // neither is accepted as a first byte.
  if (b0 < 0x80) {
    step.status = Utf8Step::Status::Ok;
    step.ch = b0;
    return step;
  } else if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, ch = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, ch = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, ch = b0 & 0x07, min = 0x10000;
  } else {
    return step;  // a continuation byte or a byte that never starts a character
  }
  for (std::size_t i = 1; i < length; ++i) {
    // Incomplete is reported only when the bytes present could still begin a character: 0xE2 0x8C
    // alone is incomplete, while 0xE2 0x41 is rejected at its second byte.
    if (i >= bytes.size()) {
      step.status = Utf8Step::Status::Incomplete;
      return step;
    }
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    if ((b & 0xC0) != 0x80) return step;
    ch = (ch << 6) | (b & 0x3F);
    // Reject overlong forms and surrogates as soon as the second byte tells.
    if (i == 1 && length > 2) {
      // The bytes still to come can fill only the low bits, so the two bounds enclose every
      // possible result. 0xE0 0x80 reaches at most 0x3F, below 0x800; 0xED 0xA0 starts at 0xD800,
      // a surrogate; 0xF4 0x90 starts at 0x110000, past the range.
      const char32_t lowest_possible = ch << (6 * (length - 2));
      const char32_t highest_possible = lowest_possible | ((1u << (6 * (length - 2))) - 1);
      if (highest_possible < min || lowest_possible > 0x10FFFF ||
          (length == 3 && lowest_possible >= 0xD800 && lowest_possible <= 0xDFFF)) {
        return step;
      }
    }
  }
  if (ch < min || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return step;
  step.status = Utf8Step::Status::Ok;
  step.ch = ch;
  step.length = length;
  return step;
}

namespace {

// True when none of the eight bytes of `word` is below 0x20 or above 0x7E:
// all are printable ASCII, the same in code page 437 and UTF-8.
bool AllPrintableAscii(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  // Leaves the high bit set in a byte below 0x20: 0x1F - 0x20 wraps to 0xFF, while 0x41 - 0x20 is
  // 0x21. A borrow can also mark the byte above, but only if a lower byte really was below 0x20,
  // so the answer for the whole word holds.
  const std::uint64_t below_space = (word - 0x20 * kOnes) & ~word;
  // The XOR turns a 0x7F byte into zero, which the next line finds by the same borrow trick. Bytes
  // of 0x80 and above show by their own high bit in `word`.
  const std::uint64_t del = word ^ (0x7F * kOnes);
  const std::uint64_t is_del = (del - kOnes) & ~del;
  return ((word | below_space | is_del) & kHighs) == 0;
}

}  // namespace

void AppendCp437AsUtf8(std::string& out, std::string_view cp437) {
  std::size_t at = 0;
  while (at < cp437.size()) {
    // Printable ASCII is the same in both, and most of every name: it goes
    // over in runs, found eight bytes at a time.
    std::size_t run = at;
    // This loop advances by whole words only; the byte loop after it finds the exact end of the
    // run, in a word that failed or in the last few bytes.
    while (run + 8 <= cp437.size()) {
      std::uint64_t word;
      // memcpy allows a read at any alignment.
      std::memcpy(&word, cp437.data() + run, sizeof word);
      if (!AllPrintableAscii(word)) break;
      run += 8;
    }
    while (run < cp437.size() && cp437[run] >= 0x20 && cp437[run] < 0x7F) ++run;
    out.append(cp437.data() + at, run - at);
    if (run == cp437.size()) break;
    // The byte that ended the run is converted singly: for "caf" followed by 0x82, the three
    // letters are copied and 0x82 becomes 0xC3 0xA9.
    AppendUtf8(out, Cp437ToUnicode(static_cast<std::uint8_t>(cp437[run])));
    at = run + 1;
  }
}

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  // A lower bound, since each byte gives at least one byte of UTF-8; the string grows where
  // characters take more.
  out.reserve(cp437.size());
  AppendCp437AsUtf8(out, cp437);
  return out;
}

std::string Utf8ToCp437(std::string_view utf8) {
  std::string out;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const Utf8Step step = DecodeUtf8(utf8.substr(pos));
    if (step.status != Utf8Step::Status::Ok) {
      // Skips one byte and tries again, so a broken sequence does not swallow what follows: 0xE2
      // 0x41 loses the 0xE2 and keeps "A". A character cut off at the end is dropped the same way.
      ++pos;
      continue;
    }
    pos += step.length;
    if (auto b = UnicodeToCp437(step.ch)) out.push_back(static_cast<char>(*b));
  }
  return out;
}

}  // namespace text
