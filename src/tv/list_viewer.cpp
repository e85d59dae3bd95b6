/*
 * Shows numbered items in one or more columns and keeps one of them focused, drawing text that a
 * subclass supplies through GetText. Items run down a column and then on to the next, starting at
 * topItem. Mouse, wheel and movement keys go through FocusItemNum, which clamps the number and
 * calls FocusItem to scroll, update the bars and redraw. The bars answer with broadcasts that come
 * back through HandleEvent, so focused must be set before a bar's value is. SetRange has to be
 * called when the number of items changes.
 */
#include "tv/list_viewer.h"

#include <algorithm>
#include <array>

#include "tv/group.h"
#include "tv/scroll_bar.h"

namespace {

// The list's palette, into a dialog's palette.
constexpr std::array<std::uint8_t, 4> kListPalette = {
    dialog_palette::kListNormal,
    dialog_palette::kListFocused,
    dialog_palette::kListSelected,
    dialog_palette::kListDivider,
};
constexpr std::uint8_t kNormal = 1, kFocused = 2, kSelected = 3, kDivider = 4;
constexpr std::uint8_t kColumnDivider = 0xB3;
constexpr const char* kEmptyText = "<empty>";

}  // namespace

TListViewer::TListViewer(const TRect& bounds, int num_cols, TScrollBar* h_scroll_bar,
                         TScrollBar* v_scroll_bar)
    : TView(bounds), hScrollBar(h_scroll_bar), vScrollBar(v_scroll_bar), numCols(std::max(1, num_cols)) {
  options |= ofSelectable | ofFirstClick;
  eventMask |= evBroadcast | evMouseWheel;
  SetBarSteps();
}

TPalette TListViewer::GetPalette() const { return kListPalette; }

// The extra cell stands for the divider the last column does not need: 29 cells in 3 columns give
// 30 / 3 = 10, nine for text and one for the divider.
int TListViewer::ColumnWidth() const { return std::max(1, (size.x + 1) / numCols); }

void TListViewer::SetBarSteps() {
  if (vScrollBar != nullptr) vScrollBar->SetStep(PageSize(), 1);
  // One arrow step on the horizontal bar moves by a whole column.
  if (hScrollBar != nullptr) hScrollBar->SetStep(PageSize(), Rows());
}

void TListViewer::ChangeBounds(const TRect& bounds) {
  TView::ChangeBounds(bounds);
  SetBarSteps();
  // A smaller view may no longer show the focused item; focusing it again scrolls it back into
  // sight.
  if (range > 0) FocusItem(focused);
}

void TListViewer::SetState(std::uint16_t state_flags, bool enable) {
  TView::SetState(state_flags, enable);
  if (state_flags & (sfSelected | sfActive | sfFocused)) DrawView();
}

std::string TListViewer::GetText(int, int) { return {}; }

bool TListViewer::IsSelected(int item) { return item == focused; }

void TListViewer::SelectItem(int) { Message(Owner(), evBroadcast, cmListItemSelected, this); }

// Takes the number as it is, so callers must pass one inside the range.
void TListViewer::FocusItem(int item) {
  focused = item;
  const int rows = Rows();
  if (item < topItem) {
    topItem = numCols == 1 ? item : item - item % rows;
  } else if (item >= topItem + PageSize()) {
    // Several columns scroll by whole columns: with 5 rows, 2 columns and a page of 10, item 12
    // gives 12 - 2 - 5 = 5 as topItem, which puts it in the last column. In one column of 5 rows,
    // item 7 gives topItem 3.
    topItem = numCols == 1 ? item - rows + 1 : item - item % rows - rows * (numCols - 1);
  }
  topItem = std::max(0, topItem);
  // The bars broadcast their change; the list answers only when a bar's
  // value differs from its focus, so this ends here.
  if (vScrollBar != nullptr) vScrollBar->SetValue(item);
  if (hScrollBar != nullptr) hScrollBar->SetValue(item);
  DrawView();
}

void TListViewer::FocusItemNum(int item) {
  if (range <= 0) {
    focused = 0;
    topItem = 0;
    DrawView();
    return;
  }
  FocusItem(std::clamp(item, 0, range - 1));
}

void TListViewer::SetRange(int count) {
  range = std::max(0, count);
  const int last = std::max(0, range - 1);
  // A focus past the new end makes the bars clamp their value; their change
  // broadcast brings the focus to the new last item.
  if (vScrollBar != nullptr) vScrollBar->SetParams(focused, 0, last, PageSize(), 1);
  if (hScrollBar != nullptr) hScrollBar->SetParams(focused, 0, last, PageSize(), Rows());
  // With no bar there is no broadcast, so the focus is moved here: shrinking to 3 items with item
  // 8 focused gives item 2.
  if (focused > last || range == 0) FocusItemNum(last);
  if (topItem > focused) FocusItem(focused);
  DrawView();
}

int TListViewer::ItemAt(TPoint local) const {
  if (!GetExtent().Contains(local)) return -1;
  // Spare cells at the right belong to the last column: 31 cells in 3 columns make each 10 wide,
  // so x 30 would give column 3 and is held at 2.
  const int col = std::min(local.x / ColumnWidth(), numCols - 1);
  const int item = topItem + col * Rows() + local.y;
  return item < range ? item : -1;
}

void TListViewer::Draw() {
  const bool has_focus = (state & sfFocused) != 0;
  const std::uint8_t normal = MapColor(kNormal);
  const std::uint8_t divider = MapColor(kDivider);
  const int col_width = ColumnWidth();
  TDrawBuffer b;
  for (int y = 0; y < size.y; ++y) {
    for (int col = 0; col < numCols; ++col) {
      const int x = col * col_width;
      const bool last_col = col == numCols - 1;
      const int width = last_col ? size.x - x : col_width - 1;
      if (width <= 0) continue;
      const int item = topItem + col * Rows() + y;
      if (item < range) {
        std::uint8_t color = normal;
        if (item == focused)
          color = MapColor(has_focus ? kFocused : kSelected);
        else if (IsSelected(item))
          color = MapColor(kSelected);
        b.MoveChar(x, ' ', color, width);
        // The text is cut for the screen only.
        const std::string text = GetText(item, width - 1);
        b.MoveBuf(x + 1, text, color, std::min(width - 1, static_cast<int>(text.size())));
        // The cursor's place: the focused name's first letter.
        if (item == focused) SetCursor(x + 1, y);
      } else {
        b.MoveChar(x, ' ', normal, width);
        if (range == 0 && item == 0) {
          b.MoveBuf(x + 1, kEmptyText, normal, width - 1);
          SetCursor(x + 1, y);
        }
      }
      if (!last_col) b.MoveChar(x + col_width - 1, kColumnDivider, divider, 1);
    }
    WriteLine(0, y, size.x, 1, b);
  }
}

void TListViewer::HandleEvent(TEvent& event) {
  TView::HandleEvent(event);
  switch (event.what) {
    case evMouseDown: {
      if (event.mouse.eventFlags & meDoubleClick) {
        const int item = ItemAt(MakeLocal(event.mouse.where));
        if (item >= 0) {
          FocusItemNum(item);
          SelectItem(focused);
        }
        ClearEvent(event);
        break;
      }
      // MouseEvent overwrites the event at each turn, so event.what tells a held button's repeat
      // from a move.
      do {
        const TPoint p = MakeLocal(event.mouse.where);
        const int item = ItemAt(p);
        if (item >= 0) {
          if (item != focused) FocusItemNum(item);
        } else if (event.what == evMouseAuto && range > 0) {
          // Held above or below the list, the focus keeps moving that way.
          if (p.y < 0) FocusItemNum(focused - 1);
          if (p.y >= size.y) FocusItemNum(focused + 1);
        }
      } while (MouseEvent(event, evMouseMove | evMouseAuto));
      ClearEvent(event);
      break;
    }
    case evMouseWheel: {
      const int step = numCols > 1 ? Rows() : 3;
      if (event.mouse.wheel == mwUp) FocusItemNum(focused - step);
      if (event.mouse.wheel == mwDown) FocusItemNum(focused + step);
      ClearEvent(event);
      break;
    }
    case evKeyDown: {
      int next = focused;
      switch (event.keyDown.keyCode) {
        case kbUp:
          next = focused - 1;
          break;
        case kbDown:
          next = focused + 1;
          break;
        case kbLeft:
          // Returns with the event uncleared, so in a one-column list the side arrows stay free
          // for other views.
          if (numCols == 1) return;
          next = focused - Rows();
          break;
        case kbRight:
          if (numCols == 1) return;
          next = focused + Rows();
          break;
        case kbPgUp:
          next = focused - PageSize();
          break;
        case kbPgDn:
          next = focused + PageSize();
          break;
        case kbHome:
        case kbCtrlPgUp:
          next = 0;
          break;
        case kbEnd:
        case kbCtrlPgDn:
          next = range - 1;
          break;
        case kbSpace:
          if (range > 0) SelectItem(focused);
          ClearEvent(event);
          return;
        default:
          return;
      }
      // The number may lie outside the list, and End in an empty list gives -1; FocusItemNum deals
      // with both.
      FocusItemNum(next);
      ClearEvent(event);
      break;
    }
    case evBroadcast: {
      auto* bar = static_cast<TScrollBar*>(event.message.infoPtr);
      // Other broadcasts may carry a pointer to something else, so the address is compared with
      // the two bars before value is read.
      if (bar == nullptr || (bar != vScrollBar && bar != hScrollBar)) break;
      // Working the bar, by mouse or by the keys it takes when the focused
      // control leaves them, moves the list's focus but leaves the focus
      // with the control that has it: Enter still presses that control.
      if (event.message.command == cmScrollBarChanged && bar->value != focused) FocusItemNum(bar->value);
      break;
    }
    default:
      break;
  }
}
