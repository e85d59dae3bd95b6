/*
 * Feeds the strings of a borrowed collection to the list viewer, which does the scrolling, drawing
 * and focusing; each new collection sets the range anew.
 */
#include "tv/list_box.h"

#include "tv/stream/string_collection.h"

TListBox::TListBox(const TRect& bounds, int num_cols, TScrollBar* scroll_bar)
    : TListViewer(bounds, num_cols, nullptr, scroll_bar) {
  SetRange(0);
}

void TListBox::NewList(TStringCollection* list) {
  list_ = list;
  SetRange(list_ != nullptr ? list_->Count() : 0);
  FocusItemNum(0);
  DrawView();
}

std::string TListBox::GetText(int item, int max_len) {
  if (list_ == nullptr || item < 0 || item >= list_->Count() || max_len <= 0) return {};
  return list_->At(item).substr(0, static_cast<std::size_t>(max_len));
}

void TListBox::GetData(void* rec) {
  auto* r = static_cast<TListBoxRec*>(rec);
  r->List = list_;
  r->Selection = static_cast<std::uint16_t>(focused);
}

void TListBox::SetData(const void* rec) {
  const auto* r = static_cast<const TListBoxRec*>(rec);
  // NewList comes first, as it sets the range that clamps Selection and moves the focus to item 0.
  NewList(r->List);
  FocusItemNum(r->Selection);
}
