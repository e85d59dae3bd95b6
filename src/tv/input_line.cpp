/*
 * Edits one line of code page 437 text in a field that scrolls sideways. The state is the text
 * plus byte positions into it: the cursor, the first shown character, and a selection from
 * selStart up to, not including, selEnd, with anchor_ as its fixed end while it grows. HandleEvent
 * changes these for mouse, paste and key events, and AdjustView then pulls the cursor and scroll
 * position into range and redraws. Code that changes the text must end the same way, or positions
 * may point past its end. Text starts in cell 1, since cells 0 and size.x - 1 hold the arrows.
 */
#include "tv/input_line.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "text/cp437.h"
#include "text/normalize.h"
#include "text/transliterate.h"
#include "tv/program.h"
#include "tv/text_stream.h"

namespace {

// Entries of the input line palette.
constexpr std::uint8_t kPassive = 1;
constexpr std::uint8_t kActive = 2;
constexpr std::uint8_t kSelected = 3;
constexpr std::uint8_t kArrows = 4;

constexpr std::uint8_t kArrowLeft = 0x11;   // ◄
constexpr std::uint8_t kArrowRight = 0x10;  // ►
constexpr TKeyCode kbCtrlY = 0x0019;

bool IsWordChar(char c) { return c != ' '; }

// The first line of a paste (UTF-8) as the characters it types: code page
// 437, in normalisation form C, with transliteration where the code page lacks a letter, and TAB
// (a spreadsheet's column break) as a space. A character with no form in the
// code page, one whose form is a control byte and an invalid byte are left
// out and counted in `refused`.
std::string PastedCharacters(std::string_view pasted, int& refused) {
  refused = 0;
  // In normalisation form C, an accent pasted after its letter is the letter.
  const std::string line = text::ToNfc(pasted.substr(0, std::min(pasted.find('\n'), pasted.find('\r'))));
  std::string_view utf8 = line;
  std::string out;
  out.reserve(utf8.size());
  while (!utf8.empty()) {
    const text::Utf8Step step = text::DecodeUtf8(utf8);
    utf8.remove_prefix(std::min(step.length, utf8.size()));
    if (step.status != text::Utf8Step::Status::Ok) {
      ++refused;
      continue;
    }
    if (step.ch == U'\t') {
      out += ' ';
      continue;
    }
    const std::optional<std::string> form = text::TransliterateToCp437(step.ch);
    // The cast matters where char is signed: code page bytes from 0x80 up would be negative and
    // count as control bytes.
    const bool typable = form && std::none_of(form->begin(), form->end(),
                                              [](char c) { return static_cast<unsigned char>(c) < 0x20; });
    if (typable)
      out += *form;
    else
      ++refused;
  }
  return out;
}

}  // namespace

TInputLine::TInputLine(const TRect& bounds, int max_len) : TView(bounds), maxLen(std::max(0, max_len)) {
  state |= sfCursorVis;
  options |= ofSelectable | ofFirstClick;
  eventMask |= evPaste;
}

TInputLine::TInputLine(TStream& s) : TView(s), maxLen(std::max<int>(0, s.ReadInt16())) {
  // A stored text longer than the limit is cut first, since the four positions after it are
  // clamped against the length that remains.
  data = text_stream::Read(s).substr(0, static_cast<std::size_t>(maxLen));
  curPos = std::clamp<int>(s.ReadInt16(), 0, Length());
  firstPos = std::clamp<int>(s.ReadInt16(), 0, Length());
  selStart = std::clamp<int>(s.ReadInt16(), 0, Length());
  selEnd = std::clamp<int>(s.ReadInt16(), selStart, Length());
  eventMask |= evPaste;
}

void TInputLine::Store(TStream& s) const {
  TView::Store(s);
  s.WriteInt16(static_cast<std::int16_t>(maxLen));
  text_stream::Write(s, data);
  for (int v : {curPos, firstPos, selStart, selEnd}) s.WriteInt16(static_cast<std::int16_t>(v));
}

TPalette TInputLine::GetPalette() const {
  using namespace dialog_palette;
  static constexpr std::array<std::uint8_t, 4> kPalette = {kInputNormal, kInputNormal, kInputSelected,
                                                           kInputArrows};
  return kPalette;
}

bool TInputLine::CanScroll(int delta) const {
  if (delta < 0) return firstPos > 0;
  // True while the rest of the text is wider than the size.x - 2 text cells: with size.x 10 and 12
  // characters, 14 > 10 holds at firstPos 0, but 10 > 10 fails at firstPos 4.
  if (delta > 0) return Length() - firstPos + 2 > size.x;
  return false;
}

void TInputLine::Draw() {
  const bool focused = (state & sfFocused) != 0;
  const std::uint8_t color = MapColor(focused ? kActive : kPassive);
  TDrawBuffer b;
  b.MoveChar(0, ' ', color, size.x);
  const int room = std::max(0, size.x - 2);
  if (firstPos < Length())
    b.MoveStr(
        1, std::string_view(data).substr(static_cast<std::size_t>(firstPos), static_cast<std::size_t>(room)),
        color);
  if (CanScroll(1)) b.MoveChar(size.x - 1, kArrowRight, MapColor(kArrows), 1);
  if (focused) {
    if (CanScroll(-1)) b.MoveChar(0, kArrowLeft, MapColor(kArrows), 1);
    // The selection's ends become text cells, cut to the visible part: with firstPos 3, room 8 and
    // a selection from 1 to 6, l is 0 and r is 3, which recolours cells 1 to 3. Character 0
    // changes the colour only.
    const int l = std::clamp(selStart - firstPos, 0, room);
    const int r = std::clamp(selEnd - firstPos, 0, room);
    if (l < r) b.MoveChar(1 + l, 0, MapColor(kSelected), r - l);
  }
  WriteLine(0, 0, size.x, size.y, b);
  SetCursor(curPos - firstPos + 1, 0);
}

void TInputLine::AdjustView() {
  curPos = std::clamp(curPos, 0, Length());
  const int room = std::max(1, size.x - 2);
  if (firstPos > curPos) firstPos = curPos;
  // The cursor stands on a character shown, or after the whole text in the
  // right arrow's cell, as no more text lies that way.
  const int limit = curPos == Length() ? room : room - 1;
  // With size.x 10 and 12 characters, cursor 12 has limit 8, so firstPos becomes 4 and the cursor
  // stands in cell 9; cursor 11 has limit 7, giving firstPos 4 and cell 8.
  if (curPos - firstPos > limit) firstPos = curPos - limit;
  firstPos = std::clamp(firstPos, 0, std::max(0, Length()));
  SetCursor(curPos - firstPos + 1, 0);
  DrawView();
}

void TInputLine::SelectAll(bool enable) {
  selStart = 0;
  curPos = enable ? Length() : 0;
  selEnd = curPos;
  anchor_ = 0;
  firstPos = std::max(0, curPos - size.x + 2);
  AdjustView();
}

// Without a selection this only collapses both ends onto the cursor. It does not scroll or redraw,
// so callers follow it with AdjustView.
void TInputLine::DeleteSelection() {
  if (selStart < selEnd) {
    data.erase(static_cast<std::size_t>(selStart), static_cast<std::size_t>(selEnd - selStart));
    curPos = selStart;
  }
  selStart = selEnd = curPos;
}

int TInputLine::PositionAt(const TEvent& mouse) const {
  const int x = MakeLocal(mouse.mouse.where).x;
  return std::clamp(firstPos + x - 1, 0, Length());
}

void TInputLine::HandleEvent(TEvent& event) {
  TView::HandleEvent(event);
  if (!(state & sfSelected)) return;

  if (event.what == evMouseDown) {
    const int x = MakeLocal(event.mouse.where).x;
    if (x == 0 && CanScroll(-1)) {
      --firstPos;
      // The last shown character is at firstPos + size.x - 3; holding the cursor there stops
      // AdjustView from undoing the scroll.
      curPos = std::min(curPos, firstPos + size.x - 3);
    } else if (x == size.x - 1 && CanScroll(1)) {
      ++firstPos;
      curPos = std::max(curPos, firstPos);
    } else if (event.mouse.eventFlags & meDoubleClick) {
      SelectAll(true);
    } else {
      curPos = PositionAt(event);
      anchor_ = curPos;
      selStart = selEnd = curPos;
      TEvent e = event;
      while (MouseEvent(e, evMouseMove | evMouseAuto)) {
        curPos = PositionAt(e);
        selStart = std::min(anchor_, curPos);
        selEnd = std::max(anchor_, curPos);
        AdjustView();
      }
    }
    AdjustView();
    ClearEvent(event);
    return;
  }

  if (event.what == evPaste) {
    InsertPaste(event.paste.Text());
    ClearEvent(event);
    return;
  }

  if (event.what != evKeyDown) return;
  const TKeyCode key = event.keyDown.keyCode;
  const bool shift = (event.keyDown.controlKeyState & kbShift) != 0;
  const int before = curPos;
  // True for a cursor key even when the cursor could not move: Left at 0 without Shift still drops
  // the selection and is consumed.
  bool moved = true;
  switch (key) {
    case kbLeft:
      if (curPos > 0) --curPos;
      break;
    case kbRight:
      if (curPos < Length()) ++curPos;
      break;
    case kbHome:
      curPos = 0;
      break;
    case kbEnd:
      curPos = Length();
      break;
    // Skips spaces, then the word before them: in "ab cd" the cursor goes from 5 to 3, then to 0.
    case kbCtrlLeft:
      while (curPos > 0 && !IsWordChar(data[static_cast<std::size_t>(curPos - 1)])) --curPos;
      while (curPos > 0 && IsWordChar(data[static_cast<std::size_t>(curPos - 1)])) --curPos;
      break;
    case kbCtrlRight:
      while (curPos < Length() && IsWordChar(data[static_cast<std::size_t>(curPos)])) ++curPos;
      while (curPos < Length() && !IsWordChar(data[static_cast<std::size_t>(curPos)])) ++curPos;
      break;
    default:
      moved = false;
      break;
  }
  if (moved) {
    if (shift) {
      // The selection grows from the end the cursor did not stand on.
      if (selStart == selEnd)
        anchor_ = before;
      else
        anchor_ = before == selStart ? selEnd : selStart;
      // With 2 to 5 selected and the cursor at 5, Shift+Left keeps 2 as the anchor and leaves 2 to
      // 4 selected.
      selStart = std::min(anchor_, curPos);
      selEnd = std::max(anchor_, curPos);
    } else {
      selStart = selEnd = curPos;
    }
    AdjustView();
    ClearEvent(event);
    return;
  }

  switch (key) {
    case kbBack:
      if (selStart < selEnd) {
        DeleteSelection();
      } else if (curPos > 0) {
        data.erase(static_cast<std::size_t>(curPos - 1), 1);
        --curPos;
        if (firstPos > 0) --firstPos;
      }
      break;
    case kbDel:
      if (selStart < selEnd)
        DeleteSelection();
      else if (curPos < Length())
        data.erase(static_cast<std::size_t>(curPos), 1);
      break;
    case kbIns:
      SetState(sfCursorIns, !(state & sfCursorIns));
      break;
    case kbCtrlY:
      data.clear();
      curPos = firstPos = 0;
      break;
    default: {
      // The return below skips ClearEvent, which leaves such keys to other views; a linked
      // THistory gets Down that way.
      const std::uint8_t ch = event.keyDown.charCode();
      // Control characters and keys without a character are not text.
      if (ch < 0x20) return;
      DeleteSelection();
      if (Overwriting() && curPos < Length()) data.erase(static_cast<std::size_t>(curPos), 1);
      // In a full line the character is dropped, though the key is consumed; replacing a selection
      // or overwriting has made room by now.
      if (Length() < maxLen) {
        data.insert(data.begin() + curPos, static_cast<char>(ch));
        ++curPos;
      }
      break;
    }
  }
  selStart = selEnd = curPos;
  AdjustView();
  ClearEvent(event);
}

void TInputLine::InsertPaste(std::string_view utf8) {
  int refused = 0;
  std::string typed = PastedCharacters(utf8, refused);
  // What the code page cannot hold is refused aloud, as a typed character
  // without a form is.
  if (refused > 0 && Application != nullptr) Application->Term().Beep();
  // Overwriting with maxLen 5, text "hello", cursor 3 and "abcd" pasted: two characters go, two
  // fit, and the result is "helab".
  DeleteSelection();
  if (Overwriting())
    data.erase(static_cast<std::size_t>(curPos),
               std::min(typed.size(), data.size() - static_cast<std::size_t>(curPos)));
  // As with typing, what does not fit into the line is not taken.
  typed.resize(std::min(typed.size(), static_cast<std::size_t>(std::max(0, maxLen - Length()))));
  data.insert(static_cast<std::size_t>(curPos), typed);
  curPos += static_cast<int>(typed.size());
  selStart = selEnd = curPos;
  AdjustView();
}

void TInputLine::SetState(std::uint16_t state_flags, bool enable) {
  TView::SetState(state_flags, enable);
  // Losing only the focus keeps the selection; it is cleared when the view is no longer the
  // selected one.
  if ((state_flags & sfFocused) && enable) SelectAll(true);
  if ((state_flags & sfSelected) && !enable) SelectAll(false);
  if (state_flags & (sfFocused | sfCursorIns)) DrawView();
}

std::size_t TInputLine::DataSize() { return static_cast<std::size_t>(maxLen) + 1; }

void TInputLine::GetData(void* rec) {
  auto* out = static_cast<char*>(rec);
  std::memset(out, 0, DataSize());
  // At most maxLen bytes go into maxLen + 1 zeroed ones, so a terminating NUL remains even for a
  // full line.
  std::memcpy(out, data.data(), std::min(data.size(), static_cast<std::size_t>(maxLen)));
}

void TInputLine::SetData(const void* rec) {
  const auto* in = static_cast<const char*>(rec);
  // Bounds the search, so a record without a NUL is read no further than maxLen bytes.
  const std::size_t n = ::strnlen(in, static_cast<std::size_t>(maxLen));
  SetText(std::string_view(in, n));
}

void TInputLine::SetText(std::string_view text) {
  data.assign(text.substr(0, static_cast<std::size_t>(maxLen)));
  SelectAll(true);
}
