#pragma once

// TCluster: a group of items in columns, each with a ~hot~ letter, of which
// one is under the cursor. TRadioButtons marks exactly one item, drawn
// " (•) "; TCheckBoxes marks any of them, drawn " [X] " (unmarked " ( ) " and
// " [ ] "). Items fill the rows top to bottom, then the next column; a
// column is as wide as its longest text plus six cells.
//
// Keys while the cluster has the focus: Up, Down, Left and Right move the
// cursor (in radio buttons they also mark the item reached); Space marks
// (or, in check boxes, toggles) the item under the cursor. An item's hot
// letter, with Alt or plain when the focused control does not use letters,
// focuses the cluster, moves the cursor there and marks the item; so does a
// click on the item.
//
// The data record is one unsigned 16-bit word: the index of the marked
// radio item, or one bit per check box (bit i for item i).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tv/view.h"

class TCluster : public TView {
 public:
  TCluster(const TRect& bounds, std::vector<std::string> items);
  // Loads the view, then value, cursor item, item count and the items.
  explicit TCluster(TStream& s);
  static constexpr std::uint16_t kStreamType = 13;
  static std::unique_ptr<TCluster> Load(TStream& s) { return std::make_unique<TCluster>(s); }
  void Store(TStream& s) const override;

  // A plain cluster shows its items without marks; the kinds below draw
  // their own.
  void Draw() override;
  void HandleEvent(TEvent& event) override;
  void SetState(std::uint16_t state_flags, bool enable) override;
  TPalette GetPalette() const override;

  std::size_t DataSize() override;
  void GetData(void* rec) override;
  void SetData(const void* rec) override;

  // Whether item `item` is marked (never, in a plain cluster).
  virtual bool Mark(int item) const;
  // The user marks (or toggles) item `item` (nothing, in a plain cluster).
  virtual void Press(int item);
  // The cursor moved to item `item` by an arrow key.
  virtual void MovedTo(int item);

  int Count() const { return static_cast<int>(strings.size()); }

  std::uint16_t value = 0;
  // The item under the cursor.
  int sel = 0;
  std::vector<std::string> strings;

 protected:
  // Draws every item with `icon` (five cells, the mark in the middle one)
  // and `marker` as the mark of a marked item.
  void DrawBox(std::string_view icon, std::uint8_t marker);
  // The first column of item `item`'s icon.
  int Column(int item) const;
  int Row(int item) const { return size.y > 0 ? item % size.y : 0; }
  // The item at a point in the cluster's coordinates, or -1.
  int FindItem(TPoint p) const;

 private:
  void MoveSel(int to);
};

class TRadioButtons : public TCluster {
 public:
  using TCluster::TCluster;
  static constexpr std::uint16_t kStreamType = 14;
  static std::unique_ptr<TRadioButtons> Load(TStream& s) { return std::make_unique<TRadioButtons>(s); }
  void Draw() override;
  bool Mark(int item) const override;
  void Press(int item) override;
  void MovedTo(int item) override;
  // Also puts the cursor on the marked item.
  void SetData(const void* rec) override;
};

class TCheckBoxes : public TCluster {
 public:
  using TCluster::TCluster;
  static constexpr std::uint16_t kStreamType = 15;
  static std::unique_ptr<TCheckBoxes> Load(TStream& s) { return std::make_unique<TCheckBoxes>(s); }
  void Draw() override;
  bool Mark(int item) const override;
  void Press(int item) override;
};
