/*
 * Draws a grid of items and turns keys and clicks into changes of two shared fields: sel, the
 * cursor, and value, the marks. Column, Row and FindItem convert between an item's index and its
 * cells, and drawing, cursor placement and hit testing rest on them. HandleEvent picks an item,
 * calls the virtual Press to change value, then MoveSel to set sel, run MovedTo and redraw. The
 * derived kinds supply the icon, the Mark test and what Press and MovedTo do to value.
 */
#include "tv/cluster.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "tv/group.h"
#include "tv/static_text.h"
#include "tv/text_stream.h"

namespace {

// Entries of the cluster palette.
constexpr std::uint8_t kNormal = 1;
constexpr std::uint8_t kSelected = 2;
constexpr std::uint8_t kShortcut = 3;
constexpr std::uint8_t kSelectedShortcut = 4;

// Cells from an item's icon to its text.
constexpr int kIconWidth = 5;

}  // namespace

TCluster::TCluster(const TRect& bounds, std::vector<std::string> items)
    : TView(bounds), strings(std::move(items)) {
  // Pre- and post-processing let the cluster see keys while another view has the focus;
  // HandleEvent then accepts a plain letter only in the post-process phase, after the focused view
  // has had its turn.
  options |= ofSelectable | ofFirstClick | ofPreProcess | ofPostProcess;
  state |= sfCursorVis;
}

TCluster::TCluster(TStream& s) : TView(s) {
  value = s.Read16();
  sel = s.ReadInt16();
  const std::uint16_t count = s.Read16();
  // A failed read ends the loop, so a damaged count cannot add thousands of items.
  for (std::uint16_t i = 0; i < count && s.Status() == stOk; ++i) strings.push_back(text_stream::Read(s));
  // HandleEvent indexes strings with sel, so a stored cursor outside the list is pulled into
  // range. The empty case is separate because std::clamp needs its upper bound to be no less than
  // its lower one.
  sel = strings.empty() ? 0 : std::clamp(sel, 0, Count() - 1);
}

void TCluster::Store(TStream& s) const {
  TView::Store(s);
  s.Write16(value);
  s.WriteInt16(static_cast<std::int16_t>(sel));
  s.Write16(static_cast<std::uint16_t>(strings.size()));
  for (const std::string& item : strings) text_stream::Write(s, item);
}

TPalette TCluster::GetPalette() const {
  using namespace dialog_palette;
  // Entries 3 and 4 are the same, so a hot letter keeps its colour when the cursor is on its item.
  static constexpr std::array<std::uint8_t, 5> kPalette = {kClusterNormal, kClusterSelected, kClusterShortcut,
                                                           kClusterShortcut, kClusterDisabled};
  return kPalette;
}

int TCluster::Column(int item) const {
  // The first column needs no measuring, and leaving here on a zero height keeps the modulo below
  // from dividing by zero.
  if (size.y <= 0 || item < size.y) return 0;
  // Starts one step left so that the first column lands on 0. With two rows and texts of 3, 5 and
  // 4 cells, item 0 gives 0, the width grows to 5, and item 2 gives 0 + 5 + 6 = 11.
  int col = -(kIconWidth + 1);
  int width = 0;
  for (int i = 0; i <= item && i < Count(); ++i) {
    if (i % size.y == 0) {
      col += width + kIconWidth + 1;
      width = 0;
    }
    width = std::max(width, CStrLen(strings[static_cast<std::size_t>(i)]));
  }
  return col;
}

int TCluster::FindItem(TPoint p) const {
  if (p.y < 0 || p.y >= size.y || p.x < 0) return -1;
  // The item whose column starts at or before the point, in its row.
  int found = -1;
  for (int i = p.y; i < Count(); i += size.y) {
    if (Column(i) <= p.x) found = i;
  }
  if (found < 0) return -1;
  // The hit area ends with the item's own text, not with its column: a 3-cell text in column 0
  // takes x 0 to 7, and x = 8 gives -1 even if a longer text widens the column.
  const int end = Column(found) + kIconWidth + CStrLen(strings[static_cast<std::size_t>(found)]);
  return p.x < end ? found : -1;
}

void TCluster::DrawBox(std::string_view icon, std::uint8_t marker) {
  const bool focused = (state & sfFocused) != 0;
  const std::uint8_t normal = MapColor(kNormal);
  const std::uint8_t selected = MapColor(kSelected);
  const std::uint8_t hot = MapColor(kShortcut);
  const std::uint8_t selected_hot = MapColor(kSelectedShortcut);
  for (int y = 0; y < size.y; ++y) {
    TDrawBuffer b;
    b.MoveChar(0, ' ', normal, size.x);
    for (int item = y; item < Count(); item += size.y) {
      const int x = Column(item);
      // Columns only move right along a row, so the items after this one are outside the view too.
      if (x >= size.x) break;
      const bool at_cursor = focused && item == sel;
      const std::uint8_t color = at_cursor ? selected : normal;
      const std::uint8_t hot_color = at_cursor ? selected_hot : hot;
      b.MoveStr(x, icon, color);
      if (Mark(item)) b.PutChar(x + 2, marker);
      // The low byte colours the text and the high byte the hot letter.
      b.MoveCStr(x + kIconWidth, strings[static_cast<std::size_t>(item)],
                 static_cast<std::uint16_t>(color | (hot_color << 8)));
    }
    WriteLine(0, y, size.x, 1, b);
  }
  SetCursor(Column(sel) + 2, Row(sel));
}

void TCluster::Draw() { DrawBox("     ", ' '); }

bool TCluster::Mark(int) const { return false; }

void TCluster::Press(int) {}

void TCluster::MovedTo(int) {}

void TCluster::MoveSel(int to) {
  if (Count() == 0) return;
  sel = std::clamp(to, 0, Count() - 1);
  // Runs before the redraw, so that a mark changed by MovedTo shows at once.
  MovedTo(sel);
  SetCursor(Column(sel) + 2, Row(sel));
  DrawView();
}

void TCluster::HandleEvent(TEvent& event) {
  TView::HandleEvent(event);
  // Everything below may index strings with sel and wrap by Count(), which needs at least one
  // item.
  if (Count() == 0) return;
  if (event.what == evMouseDown) {
    // The item is marked when the button is released over it.
    const int item = FindItem(MakeLocal(event.mouse.where));
    // Tracking works on a copy, which ends up holding the position of the release.
    TEvent e = event;
    while (MouseEvent(e, evMouseMove | evMouseAuto)) {
    }
    if (item >= 0 && FindItem(MakeLocal(e.mouse.where)) == item) {
      sel = item;
      Press(item);
      MoveSel(item);
    }
    ClearEvent(event);
    return;
  }
  if (event.what != evKeyDown) return;

  const bool focused = (state & sfFocused) != 0;
  const int rows = std::max(1, size.y);
  if (focused) {
    switch (event.keyDown.keyCode) {
      case kbUp:
        MoveSel(sel > 0 ? sel - 1 : Count() - 1);
        ClearEvent(event);
        return;
      case kbDown:
        MoveSel(sel + 1 < Count() ? sel + 1 : 0);
        ClearEvent(event);
        return;
      case kbRight: {
        // The same row in the next column; from the last column, the next
        // row of the first.
        int next = sel + rows;
        // With 5 items in 3 rows, Right from 1 reaches 4; from 2 there is no item 5, so it goes to
        // (2 + 1) % 3 = 0.
        if (next >= Count()) next = (sel % rows + 1) % rows;
        // Needed when there are fewer items than rows: with 2 items in 4 rows, Right from 1 gives
        // 2, which does not exist.
        if (next >= Count()) next = 0;
        MoveSel(next);
        ClearEvent(event);
        return;
      }
      case kbLeft: {
        int prev = sel - rows;
        if (prev < 0) {
          // The previous row in the last column that has it.
          const int row = (sel % rows + rows - 1) % rows;
          prev = row;
          while (prev + rows < Count()) prev += rows;
          if (prev >= Count()) prev = Count() - 1;
        }
        MoveSel(prev);
        ClearEvent(event);
        return;
      }
      case kbSpace:
        Press(sel);
        // Press changes only value, so the new mark has to be drawn here.
        DrawView();
        ClearEvent(event);
        return;
      default:
        break;
    }
  }
  const TKeyCode key = event.keyDown.keyCode;
  const auto ch = event.keyDown.charCode();
  const bool plain_allowed = focused || (Owner() != nullptr && Owner()->phase == TGroup::Phase::PostProcess);
  for (int i = 0; i < Count(); ++i) {
    const char c = HotKeyChar(strings[static_cast<std::size_t>(i)]);
    // Without this, an item with no hot letter would match a key event of kbNoKey, which is what
    // GetAltCode returns for 0.
    if (c == 0) continue;
    const bool plain =
        plain_allowed && ch != 0 && ch < 0x80 && std::toupper(ch) == static_cast<unsigned char>(c);
    if (key == GetAltCode(c) || plain) {
      // If the focus cannot be moved here, nothing is marked, yet the key is still consumed. When
      // two items share a letter, the first one wins.
      if (Focus()) {
        sel = i;
        Press(i);
        MoveSel(i);
      }
      ClearEvent(event);
      return;
    }
  }
}

void TCluster::SetState(std::uint16_t state_flags, bool enable) {
  TView::SetState(state_flags, enable);
  // DrawBox highlights the cursor's item only while the cluster has the focus.
  if (state_flags & sfFocused) DrawView();
}

std::size_t TCluster::DataSize() { return sizeof(std::uint16_t); }

void TCluster::GetData(void* rec) { std::memcpy(rec, &value, sizeof value); }

void TCluster::SetData(const void* rec) {
  std::memcpy(&value, rec, sizeof value);
  DrawView();
}

// --- TRadioButtons ---------------------------------------------------------------

void TRadioButtons::Draw() { DrawBox(" ( ) ", 0x07); }

bool TRadioButtons::Mark(int item) const { return item == value; }

void TRadioButtons::Press(int item) { value = static_cast<std::uint16_t>(item); }

void TRadioButtons::MovedTo(int item) { value = static_cast<std::uint16_t>(item); }

void TRadioButtons::SetData(const void* rec) {
  TCluster::SetData(rec);
  // A value past the end marks no item, and the cursor goes to the last one: 9 with three items
  // gives sel 2.
  if (Count() > 0) sel = std::min<int>(value, Count() - 1);
  SetCursor(Column(sel) + 2, Row(sel));
}

// --- TCheckBoxes -------------------------------------------------------------------

void TCheckBoxes::Draw() { DrawBox(" [ ] ", 'X'); }

// The word has 16 bits, so items from 16 on are never marked and Press ignores them.
bool TCheckBoxes::Mark(int item) const { return item < 16 && (value & (1u << item)) != 0; }

void TCheckBoxes::Press(int item) {
  if (item < 16) value = static_cast<std::uint16_t>(value ^ (1u << item));
}
