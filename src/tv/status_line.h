#pragma once

// TStatusLine: the bottom row of the application. It shows the keys that
// work everywhere ("~F10~ Menu  ~F1~ Help ...") and turns them into commands.
// Which items show depends on the application's help context: the line holds
// a list of definitions, each for a range of help contexts, and uses the
// first whose range holds the current one.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tv/core/keys.h"
#include "tv/view.h"

class TStream;

// One key of the status line. `text` is what the line shows, the part
// between '~' marks in the hot-key colour; an item with an empty text is not
// shown but its key still works.
struct TStatusItem {
  std::string text;
  TKeyCode keyCode = kbNoKey;
  TCommand command = 0;
};

// The items shown while the help context lies in [min, max].
struct TStatusDef {
  std::uint16_t min = 0;
  std::uint16_t max = 0xFFFF;
  std::vector<TStatusItem> items;
};

class TStatusLine : public TView {
 public:
  TStatusLine(const TRect& bounds, std::vector<TStatusDef> defs);

  // Items are drawn from the left edge, each as its text with one blank on
  // either side, so two blanks part neighbours. An item whose command is
  // disabled shows in the disabled colour; the item under a held mouse
  // button shows in the selected colours. Items that do not fit whole are
  // left out.
  void Draw() override;
  // Called by the program for every key and for mouse presses on the line,
  // before any other view sees them:
  // - a key bound to an item whose command is enabled becomes, in place, a
  //   command event with that command; any other key passes unchanged;
  // - a press follows the mouse until the button is released; a release on
  //   an item whose command is enabled becomes, in place, its command event,
  //   anything else ends as no event.
  // The line redraws when the command set changes.
  void HandleEvent(TEvent& event) override;
  TPalette GetPalette() const override;

  // A short text the line shows in place of its items, such as what a
  // command just did ("Undone: Able, Ann added"), until SetHint is called
  // again; the program takes it away at the next key or mouse press. The
  // items' keys work as ever meanwhile. An empty text shows the items.
  void SetHint(std::string text);
  const std::string& Hint() const { return hint_; }

  // The definitions, in the order they are searched.
  const std::vector<TStatusDef>& Defs() const { return defs_; }
  // The items for the application's current help context; empty when no
  // definition covers it.
  const std::vector<TStatusItem>& Items() const;

  // Stream form, behind the type number: the view's fields (TView), the
  // definition count (16 bits), and for each definition its min and max and
  // item count (16 bits each), then each item's text (string), key code and
  // command (16 bits each). Items and definitions are added as they arrive
  // whole; a stream that ends early leaves those read so far.
  explicit TStatusLine(TStream& s);
  static std::unique_ptr<TStatusLine> Load(TStream& s);
  void Store(TStream& s) const override;
  static constexpr std::uint16_t kStreamType = 42;

 private:
  // The item whose on-screen cell range holds column x, or null.
  const TStatusItem* ItemAt(int x) const;
  std::uint16_t CurrentHelpCtx() const;

  std::vector<TStatusDef> defs_;
  std::string hint_;
  const TStatusItem* pressed_ = nullptr;  // shown selected while the mouse is held
};
