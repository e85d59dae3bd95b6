/*
 * Wraps text to a view's width and draws it, either as given or after filling in parameters. Draw
 * asks the virtual GetText for the text and wraps it afresh each time, so a change of size or text
 * needs no stored layout. In TParamText the inherited text stays the format, while shown_ holds
 * the result that GetText returns. SetData and SetText replace only shown_, so the format can be
 * filled in again and is what Store writes.
 */
#include "tv/static_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "tv/text_stream.h"

namespace {

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

}  // namespace

// Each pass of the loop emits one line and moves i past it. The centring flag is read only at the
// start of the text and after a line break, so wrapped continuations inherit it.
std::vector<TTextLine> WrapStaticText(std::string_view text, int width) {
  std::vector<TTextLine> lines;
  if (width < 1) return lines;
  const std::size_t w = static_cast<std::size_t>(width);
  std::size_t i = 0;
  bool centred = false;
  bool at_line_start = true;
  while (i < text.size()) {
    if (at_line_start) {
      centred = text[i] == kCentreLine;
      if (centred) ++i;
      at_line_start = false;
      // A centring byte with nothing after it yields no line.
      if (i == text.size()) break;
    }
    std::size_t end = i;
    while (end < text.size() && !IsLineBreak(text[end])) ++end;
    // A stretch of zero length also passes here, so two breaks in a row give an empty line.
    if (end - i <= w) {
      lines.push_back({std::string(text.substr(i, end - i)), centred});
      i = end;
      if (i < text.size()) {
        // One line break: a carriage return and the line feed after it.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        ++i;
        at_line_start = true;
      }
      continue;
    }
    // Too wide: break at the last blank that leaves the line within width
    // (the blank just past the width counts, as it ends a word that fits).
    std::size_t brk = std::string_view::npos;
    // The stretch is longer than w, so text[k] is within the text even at i + w. The search stops
    // before i, so a break always moves forward. With "one two three" and width 7, the blank at 7
    // is found, giving "one two" and then "three".
    for (std::size_t k = i + w; k > i; --k) {
      if (text[k] == ' ') {
        brk = k;
        break;
      }
    }
    // With no blank to break at, exactly w bytes are cut off: "abcdefgh" at width 3 gives "abc",
    // "def" and "gh".
    if (brk == std::string_view::npos) {
      lines.push_back({std::string(text.substr(i, w)), centred});
      i += w;
    } else {
      std::size_t line_end = brk;
      while (line_end > i && text[line_end - 1] == ' ') --line_end;
      lines.push_back({std::string(text.substr(i, line_end - i)), centred});
      i = brk;
      while (i < text.size() && text[i] == ' ') ++i;
    }
  }
  return lines;
}

// Looks only at the byte after the first tilde, so "~o~k" gives 'O'. The unsigned cast keeps bytes
// from 0x80 up from reaching std::isalnum as negative values.
char HotKeyChar(std::string_view text) {
  const std::size_t p = text.find('~');
  if (p == std::string_view::npos || p + 1 >= text.size()) return 0;
  const auto c = static_cast<unsigned char>(text[p + 1]);
  if (c >= 0x80 || !std::isalnum(c)) return 0;
  return static_cast<char>(std::toupper(c));
}

// --- TStaticText ---------------------------------------------------------------

TStaticText::TStaticText(const TRect& bounds, std::string_view static_text)
    : TView(bounds), text(static_text) {}

TStaticText::TStaticText(TStream& s) : TView(s), text(text_stream::Read(s)) {}

void TStaticText::Store(TStream& s) const {
  TView::Store(s);
  text_stream::Write(s, text);
}

TPalette TStaticText::GetPalette() const {
  static constexpr std::array<std::uint8_t, 1> kPalette = {dialog_palette::kStaticText};
  return kPalette;
}

std::string TStaticText::GetText() const { return text; }

void TStaticText::Draw() {
  const std::uint8_t color = MapColor(1);
  const std::vector<TTextLine> lines = WrapStaticText(GetText(), size.x);
  bool placed = false;
  // The fallback when no visible line has a non-blank character.
  SetCursor(0, 0);
  // Every row of the view is written, so rows below the text are blanked, and lines beyond the
  // height are not shown.
  for (int y = 0; y < size.y; ++y) {
    TDrawBuffer b;
    b.MoveChar(0, ' ', color, size.x);
    if (y < static_cast<int>(lines.size())) {
      const TTextLine& line = lines[static_cast<std::size_t>(y)];
      std::string_view shown = line.text;
      int x = 0;
      if (line.centred) {
        while (!shown.empty() && shown.back() == ' ') shown.remove_suffix(1);
        // Trailing blanks are gone by now and do not shift the text: "OK " in a width of 20 starts
        // at (20 - 2) / 2 = 9.
        x = std::max(0, (size.x - static_cast<int>(shown.size())) / 2);
      }
      b.MoveStr(x, shown, color);
      // The cursor's place, where a message box puts it as it opens: the
      // text's first letter.
      const std::size_t first = shown.find_first_not_of(' ');
      if (!placed && first != std::string_view::npos) {
        SetCursor(x + static_cast<int>(first), y);
        placed = true;
      }
    }
    WriteLine(0, y, size.x, 1, b);
  }
}

// --- TParamText ----------------------------------------------------------------

TParamText::TParamText(const TRect& bounds, std::string_view format, int param_count)
    : TStaticText(bounds, format), paramCount(std::max(0, param_count)), shown_(format) {}

// The base reads the format first, then the count follows in the stream. A negative count becomes
// 0, as DataSize multiplies it into an unsigned size.
TParamText::TParamText(TStream& s)
    : TStaticText(s), paramCount(std::max<int>(0, s.ReadInt16())), shown_(text) {}

void TParamText::Store(TStream& s) const {
  TStaticText::Store(s);
  s.WriteInt16(static_cast<std::int16_t>(paramCount));
}

std::size_t TParamText::DataSize() { return static_cast<std::size_t>(paramCount) * sizeof(TParamValue); }

// Walks the format and takes one parameter for each %s or %d, in order. The format "%d of %s" with
// 3 and "ten" gives "3 of ten".
void TParamText::SetData(const void* rec) {
  // A dialog's record is packed: the parameters are copied out, not read in
  // place, as they need not be aligned.
  const auto* bytes = static_cast<const unsigned char*>(rec);
  const auto param = [&](int i) {
    TParamValue p{};
    std::memcpy(&p, bytes + static_cast<std::size_t>(i) * sizeof(TParamValue), sizeof p);
    return p;
  };
  std::string out;
  int next = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A percent sign at the very end has no directive and is copied as it is.
    if (c != '%' || i + 1 >= text.size()) {
      out += c;
      continue;
    }
    const char directive = text[++i];
    if (directive == '%') {
      // Only these two directives advance next; "%%" uses up no parameter. The checks on the count
      // and on null come before the record is read.
      out += '%';
    } else if ((directive == 's' || directive == 'd') && next < paramCount && bytes != nullptr) {
      const TParamValue p = param(next++);
      if (directive == 's') {
        // A null string adds nothing but still uses up its parameter.
        if (p.text != nullptr) out += p.text;
      } else {
        out += std::to_string(p.number);
      }
    } else {
      // Unknown directives, and those left without a parameter, stay visible: "%d %d" with one
      // parameter of 7 shows "7 %d".
      out += '%';
      out += directive;
    }
  }
  shown_ = std::move(out);
  DrawView();
}

std::string TParamText::GetText() const { return shown_; }

// Lasts until the next SetData or SetText; directives in the string are not interpreted.
void TParamText::SetText(std::string_view shown) {
  shown_ = shown;
  DrawView();
}
