#pragma once

// TListViewer: a list of items shown in one or more columns, filled top to
// bottom and then left to right, with one focused item. It draws the items'
// texts (GetText) and leaves what the items are to derived classes; it
// keeps its scroll bars and its focus in step both ways: moving the focus
// moves the bars, and a bar's change (cmScrollBarChanged) moves the focus.
// Working a bar leaves the keyboard focus with the control that has it, so
// that Enter still presses that control.

#include <string>

#include "tv/view.h"

class TScrollBar;

class TListViewer : public TView {
 public:
  // The scroll bars are siblings of the list in its owner and may be null;
  // the list only points at them. Both show the focused index: the vertical
  // bar steps one item per arrow, the horizontal one column; a page on
  // either is one screenful.
  TListViewer(const TRect& bounds, int num_cols, TScrollBar* h_scroll_bar, TScrollBar* v_scroll_bar);

  // Each column is (width + 1) / numCols cells wide, its last cell a
  // divider (│) except in the last column, which takes the rest of the
  // width. An item shows as a blank and its text, cut to the column; the
  // focused item shows in the focused colour while the list has the focus
  // and in the selected colour otherwise, so the current item stays visible
  // when another control has the focus. An empty list shows "<empty>".
  void Draw() override;
  // Keys (while focused): Up and Down one item; Left and Right one column
  // (a multi-column list only); PgUp and PgDn one screenful; Home and
  // Ctrl+PgUp the first item, End and Ctrl+PgDn the last; Space selects the
  // focused item. A press focuses the item under the mouse and follows the
  // mouse while the button is held; a double click also selects the item.
  // The wheel moves the focus by a column in a multi-column list and by
  // three items otherwise. Selecting broadcasts cmListItemSelected to the
  // owner, with the list as the info pointer.
  void HandleEvent(TEvent& event) override;
  void SetState(std::uint16_t state_flags, bool enable) override;
  void ChangeBounds(const TRect& bounds) override;
  TPalette GetPalette() const override;

  // The text of `item`, at most `max_len` characters; empty by default.
  virtual std::string GetText(int item, int max_len);
  // True for items shown in the selected colour; by default the focused one.
  virtual bool IsSelected(int item);
  // Broadcasts cmListItemSelected to the owner.
  virtual void SelectItem(int item);
  // Focuses `item`, scrolling so that it shows, and moves the scroll bars.
  void FocusItem(int item);
  // FocusItem with `item` kept inside the list (nothing to focus when empty).
  virtual void FocusItemNum(int item);
  // Sets the number of items and the scroll bars' range (0 .. count - 1).
  // A focus beyond the new end moves to the new last item (through the
  // scroll bar's change, when the list has one).
  void SetRange(int count);

  int Rows() const { return size.y > 0 ? size.y : 1; }
  int ColumnWidth() const;
  // How many items a screenful holds.
  int PageSize() const { return Rows() * numCols; }

  TScrollBar* hScrollBar;
  TScrollBar* vScrollBar;
  int numCols;
  int topItem = 0;
  int focused = 0;
  int range = 0;

 private:
  // The item at a point in the list's coordinates, or -1 where none shows.
  int ItemAt(TPoint local) const;
  void SetBarSteps();
};
