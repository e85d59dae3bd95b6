#pragma once

// TInputLine: a one-row field for editing a line of text of at most
// `maxLen` characters (code page 437 bytes). The text scrolls when it is
// wider than the field; arrows at the field's ends show that more text lies
// that way. When the line gains the focus its whole text is selected, so
// typing replaces it.
//
// Keys: Left, Right, Home, End (with Shift they extend the selection),
// Ctrl+Left and Ctrl+Right by words, Backspace, Del, Ins (toggles overwrite
// mode, shown by a block cursor), Ctrl+Y (clears the line), and printable
// characters, which replace the selection if there is one. A paste types the
// first line of its text at the cursor in the same way (transliterated into
// the code page where it lacks a letter; a character without any form is
// left out and rings the bell). The mouse places
// the cursor, a drag selects, a double click selects everything, a click on
// an arrow scrolls.
//
// The data record is a char buffer of DataSize() = maxLen + 1 bytes holding
// the text NUL-terminated (the rest of the buffer zero-filled by GetData).

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "tv/view.h"

class TInputLine : public TView {
 public:
  TInputLine(const TRect& bounds, int max_len);
  // Loads the view, then the maximum length, the text and the cursor,
  // scroll and selection positions (kept within the text).
  explicit TInputLine(TStream& s);
  static constexpr std::uint16_t kStreamType = 11;
  static std::unique_ptr<TInputLine> Load(TStream& s) { return std::make_unique<TInputLine>(s); }
  void Store(TStream& s) const override;

  void Draw() override;
  void HandleEvent(TEvent& event) override;
  void SetState(std::uint16_t state_flags, bool enable) override;
  TPalette GetPalette() const override;

  std::size_t DataSize() override;
  void GetData(void* rec) override;
  // Takes the text up to the first NUL, at most maxLen bytes, and selects it.
  void SetData(const void* rec) override;

  const std::string& Text() const { return data; }
  // Replaces the text (cut to maxLen) and selects all of it.
  void SetText(std::string_view text);
  // Selects the whole text with the cursor at its end (enable), or clears
  // the selection with the cursor at the start.
  void SelectAll(bool enable);
  bool Overwriting() const { return (state & sfCursorIns) != 0; }

  std::string data;
  int maxLen;
  int curPos = 0;
  int firstPos = 0;
  int selStart = 0;
  int selEnd = 0;

 private:
  bool CanScroll(int delta) const;
  // Types the first line of a paste's UTF-8 text at the cursor.
  void InsertPaste(std::string_view utf8);
  void DeleteSelection();
  // Keeps the cursor within the field and places the terminal cursor.
  void AdjustView();
  int Length() const { return static_cast<int>(data.size()); }
  int PositionAt(const TEvent& mouse) const;
  int anchor_ = 0;
};
