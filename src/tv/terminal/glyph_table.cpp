/*
 * Builds the 256-entry tables that give the bytes to send for each code page 437 byte. Both
 * builders start from the byte's Unicode character: Utf8Glyphs encodes it directly, while
 * CharsetGlyphs goes down a chain of fallbacks and takes the first that fits. LineDrawingOf and
 * AsciiOf search the constant tables for that chain. Nothing here keeps state between calls.
 */
#include "tv/terminal/glyph_table.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "text/charset.h"
#include "text/cp437.h"

namespace {

struct LineDrawing {
  char32_t ch;
  char acs;  // the selecting character in the line-drawing set
};

// Box drawing and shapes as the VT100's line-drawing set has them.
constexpr LineDrawing kLineDrawing[] = {
    {U'─', 'q'}, {U'═', 'q'}, {U'│', 'x'}, {U'║', 'x'}, {U'┌', 'l'}, {U'╔', 'l'}, {U'╒', 'l'}, {U'╓', 'l'},
    {U'┐', 'k'}, {U'╗', 'k'}, {U'╕', 'k'}, {U'╖', 'k'}, {U'└', 'm'}, {U'╚', 'm'}, {U'╘', 'm'}, {U'╙', 'm'},
    {U'┘', 'j'}, {U'╝', 'j'}, {U'╛', 'j'}, {U'╜', 'j'}, {U'├', 't'}, {U'╠', 't'}, {U'╞', 't'}, {U'╟', 't'},
    {U'┤', 'u'}, {U'╣', 'u'}, {U'╡', 'u'}, {U'╢', 'u'}, {U'┴', 'v'}, {U'╩', 'v'}, {U'╧', 'v'}, {U'╨', 'v'},
    {U'┬', 'w'}, {U'╦', 'w'}, {U'╤', 'w'}, {U'╥', 'w'}, {U'┼', 'n'}, {U'╬', 'n'}, {U'╪', 'n'}, {U'╫', 'n'},
    {U'░', 'a'}, {U'▒', 'a'}, {U'▓', 'a'}, {U'█', '0'}, {U'■', '0'}, {U'▲', '-'}, {U'▼', '.'}, {U'◄', ','},
    {U'►', '+'}, {U'°', 'f'}, {U'±', 'g'}, {U'·', '~'}, {U'∙', '~'}, {U'≤', 'y'}, {U'≥', 'z'}, {U'π', '{'},
    {U'£', '}'},
};

// An entry is looked up by one key and the other stays 0: `from` is the key in
// kAsciiOfLineDrawing, `ch` in kAsciiOfShape.
struct AsciiForm {
  char from;  // a line-drawing character (in kAsciiOfLineDrawing) or 0
  char32_t ch;
  char ascii;
};

// ASCII for each line-drawing character's shape.
constexpr AsciiForm kAsciiOfLineDrawing[] = {
    {'q', 0, '-'}, {'x', 0, '|'}, {'l', 0, '+'}, {'k', 0, '+'}, {'m', 0, '+'}, {'j', 0, '+'},
    {'t', 0, '+'}, {'u', 0, '+'}, {'v', 0, '+'}, {'w', 0, '+'}, {'n', 0, '+'}, {'a', 0, '#'},
    {'0', 0, '#'}, {'-', 0, '^'}, {'.', 0, 'v'}, {',', 0, '<'}, {'+', 0, '>'}, {'~', 0, '.'},
};

// ASCII for shapes the line-drawing set lacks.
constexpr AsciiForm kAsciiOfShape[] = {
    {0, U'▄', ' '}, {0, U'▀', ' '}, {0, U'▌', ' '}, {0, U'▐', ' '}, {0, U'↑', '^'}, {0, U'↓', 'v'},
    {0, U'←', '<'}, {0, U'→', '>'}, {0, U'•', '*'}, {0, U'◘', '*'}, {0, U'○', '*'}, {0, U'◙', '*'},
};

// `form` must fit the 4 bytes of TGlyph::bytes. One UTF-8 character does, and CharsetGlyphs tests
// the length of an encoded form first.
void Put(TGlyph& glyph, std::string_view form) {
  std::memcpy(glyph.bytes, form.data(), form.size());
  glyph.length = static_cast<std::uint8_t>(form.size());
}

}  // namespace

char LineDrawingOf(char32_t ch) {
  const auto* it = std::find_if(std::begin(kLineDrawing), std::end(kLineDrawing),
                                [ch](const LineDrawing& entry) { return entry.ch == ch; });
  return it != std::end(kLineDrawing) ? it->acs : 0;
}

// Goes by way of the line-drawing character first: '╔' gives 'l', which gives '+'. One with no
// ASCII form there, such as '°' with 'f', falls through to the shapes and, not found there either,
// gives 0.
char AsciiOf(char32_t ch) {
  if (const char acs = LineDrawingOf(ch); acs != 0) {
    for (const AsciiForm& form : kAsciiOfLineDrawing) {
      if (form.from == acs) return form.ascii;
    }
  }
  for (const AsciiForm& form : kAsciiOfShape) {
    if (form.ch == ch) return form.ascii;
  }
  return 0;
}

TGlyphTable Utf8Glyphs() {
  TGlyphTable glyphs{};
  for (int b = 0; b < 256; ++b) {
    std::string s;
    text::AppendUtf8(s, text::Cp437ToUnicode(static_cast<std::uint8_t>(b)));
    Put(glyphs[b], s);
  }
  return glyphs;
}

TGlyphTable CharsetGlyphs(text::Charset& set, const char* acsc) {
  // The line-drawing set's characters this terminal has, and the byte that
  // draws each.
  bool has[128] = {};
  char byte_of[128] = {};
  if (acsc != nullptr) {
    // Takes the string two characters at a time: "qAxB" draws 'q' with A and 'x' with B. A lone
    // last character is ignored, and of two pairs for the same character the later wins.
    for (const char* p = acsc; p[0] != '\0' && p[1] != '\0'; p += 2) {
      const auto c = static_cast<unsigned char>(p[0]);
      if (c < 128) {
        has[c] = true;
        byte_of[c] = p[1];
      }
    }
  }
  TGlyphTable glyphs{};
  for (int b = 0; b < 256; ++b) {
    TGlyph& glyph = glyphs[b];
    const char32_t ch = text::Cp437ToUnicode(static_cast<std::uint8_t>(b));
    const auto acs = static_cast<unsigned char>(LineDrawingOf(ch));
    const char ascii = AsciiOf(ch);
    // An encoding that is empty or too long for the glyph's 4 bytes counts as none, and the next
    // fallback is tried.
    if (std::optional<std::string> exact = set.Encode(ch); exact && !exact->empty() && exact->size() <= 4) {
      Put(glyph, *exact);
    } else if (acs != 0 && acs < 128 && has[acs]) {
      Put(glyph, std::string_view(&byte_of[acs], 1));
      // The byte stands for the line only in the line-drawing set, so the flag has to go with it.
      glyph.line_drawing = true;
    } else if (ascii != 0) {
      Put(glyph, std::string_view(&ascii, 1));
    } else if (std::optional<std::string> near = set.Transliterate(ch); near && near->size() == 1) {
      // A letter with its accent left off, where one character stands for it.
      Put(glyph, *near);
    } else {
      Put(glyph, "?");
    }
  }
  return glyphs;
}
