/*
 * Checks the conversions between code page 437 bytes, Unicode characters and UTF-8. Single bytes
 * are compared with a table and then sent there and back, which fixes the byte mapping. The UTF-8
 * tests build on that mapping: malformed input is dropped or reported by status, and long strings
 * must match the result for each character alone.
 */
#include "text/cp437.h"

#include <gtest/gtest.h>

namespace {

// Characters the screens use, with the Unicode character each must show as.
struct Glyph {
  std::uint8_t byte;
  char32_t unicode;
};

constexpr Glyph kGlyphs[] = {
    {0xC4, U'─'},      {0xB3, U'│'}, {0xDA, U'┌'}, {0xBF, U'┐'}, {0xC0, U'└'}, {0xD9, U'┘'}, {0xCD, U'═'},
    {0xBA, U'║'},      {0xC9, U'╔'}, {0xBB, U'╗'}, {0xC8, U'╚'}, {0xBC, U'╝'}, {0xC3, U'├'}, {0xB4, U'┤'},
    {0xB0, U'░'},      {0xB1, U'▒'}, {0xB2, U'▓'}, {0xDB, U'█'}, {0xDC, U'▄'}, {0xDF, U'▀'}, {0xFE, U'■'},
    {0x18, U'↑'},      {0x19, U'↓'}, {0x1A, U'→'}, {0x1B, U'←'}, {0x10, U'►'}, {0x11, U'◄'}, {0x09, U'○'},
    {0x07, U'•'},      {0x01, U'☺'}, {0x7F, U'⌂'}, {0x82, U'é'}, {0x81, U'ü'}, {0xE1, U'ß'}, {0xE6, U'µ'},
    {0xFF, U'\u00A0'}, {0x41, U'A'}, {0x7E, U'~'},
};

TEST(Cp437Test, BytesShowAsTheirUnicodeCharacters) {
  for (const Glyph& g : kGlyphs) {
    EXPECT_EQ(static_cast<std::uint32_t>(text::Cp437ToUnicode(g.byte)), static_cast<std::uint32_t>(g.unicode))
        << std::hex << int(g.byte);
    // The table is checked in both directions, so a character must also lead back to its own byte.
    EXPECT_EQ(text::UnicodeToCp437(g.unicode), g.byte) << std::hex << int(g.byte);
  }
  EXPECT_EQ(text::Cp437ToUnicode(0x00), U' ') << "NUL shows as a blank";
}

// NUL is left out because it shows as a blank, and a blank goes back to 0x20. For the other 255
// bytes the round trip also proves that no two share a character.
TEST(Cp437Test, EveryByteButNulSurvivesTheRoundTrip) {
  // The counter is an int, since a std::uint8_t would wrap from 255 to 0 and the loop would not
  // end.
  for (int b = 1; b < 256; ++b) {
    EXPECT_EQ(text::UnicodeToCp437(text::Cp437ToUnicode(static_cast<std::uint8_t>(b))), b) << b;
  }
}

TEST(Cp437Test, UnicodeWithoutEquivalent) {
  struct Case {
    char32_t unicode;
    std::optional<std::uint8_t> byte;
  };
  // Several characters may lead to one byte: 0xE1 shows as ß, yet β is accepted for it too.
  // Likewise U+0001 gives 0x01, though that byte shows as ☺.
  const Case cases[] = {
      {U'€', std::nullopt}, {U'\u4E00', std::nullopt},
      {U'ł', std::nullopt}, {0x110000, std::nullopt},
      {U'β', 0xE1},         {U'Ω', 0xEA},
      {U'\x01', 0x01},      {U'\x7F', 0x7F},
  };
  for (const Case& c : cases)
    EXPECT_EQ(text::UnicodeToCp437(c.unicode), c.byte) << std::hex << static_cast<std::uint32_t>(c.unicode);
}

TEST(Cp437Test, Utf8Conversions) {
  EXPECT_EQ(text::Cp437ToUtf8("\xC9\xCD\xBB Caf\x82"), "╔═╗ Café");
  // No equivalent, stray continuation, overlong NUL, surrogate, beyond U+10FFFF.
  EXPECT_EQ(text::Utf8ToCp437("a€b─\x80\xC0\x80\xED\xA0\x80\xF4\x90\x80\x80z"), "ab\xC4z");
  // A third byte could still complete E2 94, so a caller reading in pieces can tell this from bad
  // input.
  EXPECT_EQ(text::DecodeUtf8("\xE2\x94").status, text::Utf8Step::Status::Incomplete);
  EXPECT_EQ(text::DecodeUtf8("\xE0\x9F").status, text::Utf8Step::Status::Invalid);  // overlong, known early
  const text::Utf8Step step = text::DecodeUtf8("\xF0\x9F\x98\x80!");
  EXPECT_EQ(step.status, text::Utf8Step::Status::Ok);
  EXPECT_EQ(static_cast<std::uint32_t>(step.ch), 0x1F600u);
  // The length counts only the four bytes of the character, leaving the "!" for the next call.
  EXPECT_EQ(step.length, 4u);
  std::string out;
  text::AppendUtf8(out, 0xD800);
  EXPECT_EQ(out, "\uFFFD");
}

TEST(Cp437Test, LongTextConvertsLikeEachCharacterAlone) {
  // Every byte, at every place in a run of eight-byte words of plain text,
  // comes out as its own character would.
  for (int byte = 0; byte < 256; ++byte) {
    std::string single;
    text::AppendUtf8(single, text::Cp437ToUnicode(static_cast<std::uint8_t>(byte)));
    // Places 0 to 16 cover both whole words at every offset, and the first byte of the third.
    for (std::size_t at = 0; at < 17; ++at) {
      std::string cp437(24, 'x');
      cp437[at] = static_cast<char>(byte);
      const std::string expected = std::string(at, 'x') + single + std::string(23 - at, 'x');
      ASSERT_EQ(text::Cp437ToUtf8(cp437), expected) << byte << " at " << at;
    }
  }
}

}  // namespace
