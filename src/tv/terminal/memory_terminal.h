#pragma once

// A terminal in memory, for tests: a screen of any size that keeps what the
// program last showed, and a script of input items that Read hands out in
// order. A test runs the real event loop on it and compares the screen, as
// text, with what a person should see.

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "tv/terminal/terminal.h"

class MemoryTerminal : public Terminal {
 public:
  MemoryTerminal(int width, int height);

  // --- The script --------------------------------------------------------

  // One key, as the real terminal would deliver it.
  void PushKey(TKeyCode code, std::uint16_t shift = 0);
  // UTF-8 text typed character by character. Each character becomes the key
  // the real terminal delivers for it: its code page 437 byte (space is
  // kbSpace), '\n' and '\r' kbEnter, '\t' kbTab, other control characters
  // Ctrl+letter; a character the code page lacks is its transliteration's
  // keys, and one without any gives no key and counts as a beep (counted
  // when pushed; the real terminal beeps as it reads it).
  // Escape sequences are not interpreted (PushBytes does that).
  void PushText(std::string_view utf8);
  // Raw bytes from a terminal, decoded by the real key decoder (a trailing
  // lone Esc counts as the Esc key; refused characters count as beeps).
  void PushBytes(std::string_view bytes);
  // Raw bytes, decoded as PushBytes does, that are typed ahead: they wait
  // already when the program next drops pending input, which removes them
  // (and those pushed by PushTypeAhead right before them).
  void PushTypeAhead(std::string_view bytes);
  void PushTypeAheadEvent(const TEvent& event);
  // Any event; mouse positions are screen cells.
  void PushEvent(const TEvent& event);
  void PushMouse(std::uint16_t what, TPoint where, std::uint8_t buttons = mbLeftButton,
                 std::uint8_t flags = 0);
  // A press and a release of `button` at (x, y).
  void Click(int x, int y, std::uint8_t button = mbLeftButton);
  // Two clicks, the second press marked as a double click.
  void DoubleClick(int x, int y, std::uint8_t button = mbLeftButton);
  // A press at `from`, motion to `to` with the button down, a release there.
  void Drag(TPoint from, TPoint to, std::uint8_t button = mbLeftButton);
  // One wheel step (mwUp or mwDown) at (x, y).
  void Wheel(int x, int y, std::uint8_t direction);
  // The terminal becomes w x h cells when Read reaches this item; the screen
  // shown is blank afterwards, as the content of a resized terminal is lost.
  void PushResize(int width, int height);
  // A termination signal arrives.
  void PushTerminate(int signal);
  // Calls `action` when Read reaches this point of the script (the screen
  // then shows everything drawn so far); the action may push more items.
  void PushCall(std::function<void()> action);

  // Items not yet read.
  std::size_t ScriptLeft() const { return script_.size(); }

  // Called when the program waits for input and the script is empty. The
  // default throws std::runtime_error, so that a test whose script ran dry
  // while a modal view waits ends with a clear message instead of hanging.
  // The hook may push more items; if it pushes none, Read returns None.
  void SetOnDry(std::function<void()> on_dry);

  // --- What the screen shows ----------------------------------------------

  // The screen as UTF-8 text: one line per row, trailing blanks kept, every
  // row ended by '\n'.
  std::string Dump() const;
  // Row y as UTF-8 text, without a line end.
  std::string Row(int y) const;
  // The attributes, one line per row, as runs "AA*n" (two hex digits, a star,
  // the number of cells) separated by blanks: "70*80" is a row all black on
  // grey; "1F*3 70*77" three cells white on blue, then the rest.
  std::string DumpAttributes() const;
  // One cell as shown.
  TScreenCell CellAt(int x, int y) const { return shown_.At(x, y); }
  std::uint8_t AttrAt(int x, int y) const { return shown_.At(x, y).attr; }
  // The whole screen as shown.
  const TScreenBuffer& Screen() const { return shown_; }

  // Where the cursor stands, shown or hidden, and its shape.
  TPoint Cursor() const { return cursor_; }
  TCursorShape CursorShape() const { return shape_; }
  int Beeps() const { return beeps_; }
  int ShowCount() const { return shows_; }
  // Cells that the last Show changed, and that all Shows changed.
  std::size_t LastChangedCells() const { return last_changed_; }
  std::size_t TotalChangedCells() const { return total_changed_; }

  void SetColorMode(TColorMode mode) { color_mode_ = mode; }

  // --- Terminal ----------------------------------------------------------

  TPoint Size() const override { return shown_.Size(); }
  TColorMode ColorMode() const override { return color_mode_; }
  // Hands out the next script item; the timeout is ignored. On an empty
  // script a poll (timeout 0) returns None, up to a limit; a wait (any other
  // timeout) or too many polls in a row calls the dry hook.
  TInput Read(int timeout_ms) override;
  void Show(const TScreenBuffer& screen, TPoint cursor, TCursorShape shape) override;
  void Beep() override { ++beeps_; }
  // True while the next item of the script is typed ahead (PushTypeAhead).
  bool InputPending() override { return !script_.empty() && script_.front().type_ahead; }
  // Removes the type-ahead items at the front of the script, and counts the call.
  void DropPendingInput() override;
  int Drops() const { return drops_; }

 private:
  struct Item {
    TInput input;
    TPoint resize_to{-1, -1};
    std::function<void()> call;
    bool type_ahead = false;
  };
  void PushInput(const TInput& input);

  std::deque<Item> script_;
  std::function<void()> on_dry_;
  int empty_polls_ = 0;

  TScreenBuffer shown_;
  TPoint cursor_;
  TCursorShape shape_ = TCursorShape::Hidden;
  TColorMode color_mode_ = TColorMode::Color16;
  int beeps_ = 0;
  int drops_ = 0;
  int shows_ = 0;
  std::size_t last_changed_ = 0;
  std::size_t total_changed_ = 0;
};
