// What a code page 437 byte is sent as, for each kind of character set:
// its own character, the line-drawing set's, ASCII that looks like it, the
// letter without its accent, or '?'.

#include "tv/terminal/glyph_table.h"

#include <gtest/gtest.h>

#include <string>

#include "text/charset.h"

namespace {

TEST(GlyphTableTest, Utf8SendsEveryByteAsItsCharacter) {
  const TGlyphTable glyphs = Utf8Glyphs();
  EXPECT_EQ(glyphs['A'].Bytes(), "A");
  EXPECT_EQ(glyphs[0xC4].Bytes(), "─");
  EXPECT_EQ(glyphs[0x82].Bytes(), "é");
  EXPECT_EQ(glyphs[0x1E].Bytes(), "▲");
  for (const TGlyph& glyph : glyphs) EXPECT_FALSE(glyph.line_drawing);
}

TEST(GlyphTableTest, ASetWithoutTheCharacterFallsBackStepByStep) {
  struct Case {
    const char* charset;
    const char* acsc;  // the terminal's line-drawing pairs; null for none
    std::uint8_t byte;
    std::string sent;
    bool line_drawing;
  };
  const Case cases[] = {
      {"ISO-8859-1", "qqxxllkk", 0xC4, "q", true},    // ─ in the line-drawing set
      {"ISO-8859-1", "q\x71x\x78", 0xCD, "q", true},  // ═ drawn single
      {"ISO-8859-1", nullptr, 0xC4, "-", false},      // no line-drawing set: ASCII
      {"ISO-8859-1", nullptr, 0xC9, "+", false},      // ╔
      {"ISO-8859-1", nullptr, 0x1E, "^", false},      // ▲
      {"ISO-8859-1", nullptr, 0x82, "\xE9", false},   // é is in the set itself
      {"ISO-8859-1", "qqxx", 0xF8, "\xB0", false},    // ° too, before the line-drawing set
      {"ANSI_X3.4-1968", nullptr, 0x82, "e", false},  // é without its accent
      {"ANSI_X3.4-1968", nullptr, 0xE0, "?", false},  // α has no stand-in
  };
  for (const Case& c : cases) {
    text::Charset set(c.charset);
    const TGlyphTable glyphs = CharsetGlyphs(set, c.acsc);
    const TGlyph& glyph = glyphs[c.byte];
    EXPECT_EQ(glyph.Bytes(), c.sent) << c.charset << " byte " << int(c.byte);
    EXPECT_EQ(glyph.line_drawing, c.line_drawing) << c.charset << " byte " << int(c.byte);
  }
}

}  // namespace
