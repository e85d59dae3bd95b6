#pragma once

// TListBox: a list viewer that shows the strings of a TStringCollection.

#include <cstddef>
#include <cstdint>

#include "tv/list_viewer.h"

class TStringCollection;

// The list box's data record: the collection it shows (not owned) and the
// index of its focused item.
struct TListBoxRec {
  TStringCollection* List = nullptr;
  std::uint16_t Selection = 0;
};

class TListBox : public TListViewer {
 public:
  // A list box with one vertical scroll bar (may be null), showing nothing
  // until NewList or SetData hands it a collection.
  TListBox(const TRect& bounds, int num_cols, TScrollBar* scroll_bar);

  // Shows `list`, which the caller owns and keeps alive while the box shows
  // it (null shows an empty list); the range becomes its count and the
  // first item gets the focus.
  virtual void NewList(TStringCollection* list);
  TStringCollection* List() const { return list_; }

  std::string GetText(int item, int max_len) override;
  // The record is a TListBoxRec. SetData shows its List and focuses its
  // Selection (kept inside the list); GetData hands back the collection
  // shown and the focused index.
  std::size_t DataSize() override { return sizeof(TListBoxRec); }
  void GetData(void* rec) override;
  void SetData(const void* rec) override;

 private:
  TStringCollection* list_ = nullptr;
};
