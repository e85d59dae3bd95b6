#pragma once

// What each code page 437 byte of the composed screen is sent to the
// terminal as, for the terminal's character set: its own character where the
// set has it, else the VT100 line-drawing set's (box lines and shapes), else
// plain ASCII that looks like it, else its letter without the accent, else
// '?'. The tables behind the fallbacks are data, in glyph_table.cpp.

#include <array>
#include <cstdint>
#include <string_view>

namespace text {
class Charset;
}

struct TGlyph {
  char bytes[4] = {};
  std::uint8_t length = 0;
  bool line_drawing = false;  // drawn in the line-drawing set

  std::string_view Bytes() const { return {bytes, length}; }
};

using TGlyphTable = std::array<TGlyph, 256>;

// Every byte as its UTF-8 character.
TGlyphTable Utf8Glyphs();

// Every byte in `set`. `acsc` is the terminal's pairing of the line-drawing
// set's selecting characters with the bytes that draw them (its "acsc"
// string); null where the terminal has no line-drawing set.
TGlyphTable CharsetGlyphs(text::Charset& set, const char* acsc);

// The character of the line-drawing set that draws `ch` ('q' a horizontal
// line, 'l' an upper left corner, ...), or 0. Double lines are drawn single.
char LineDrawingOf(char32_t ch);

// Plain ASCII that stands for `ch` where no character set draws it, or 0.
char AsciiOf(char32_t ch);
