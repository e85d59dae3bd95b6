#pragma once

// One line of cells that a view composes before writing it to the screen.
// Characters are code page 437 bytes; attributes are PC text attributes.

#include <array>
#include <cstdint>
#include <string_view>

#include "tv/terminal/screen_buffer.h"

class TDrawBuffer {
 public:
  // The widest line a view can write at once; wider views are drawn in parts.
  static constexpr int kMaxWidth = 512;

  // Fills `count` cells from `indent` with `ch` and `attr`; a 0 character or
  // attribute leaves that part of the cells unchanged.
  void MoveChar(int indent, std::uint8_t ch, std::uint8_t attr, int count);
  // Copies the text from `indent`, in `attr` (0 keeps the cells' attributes).
  // Returns the number of cells written.
  int MoveStr(int indent, std::string_view text, std::uint8_t attr);
  // Copies the text, showing the parts between '~' marks in the high byte of
  // `attrs` and the rest in its low byte. Returns the cells written.
  int MoveCStr(int indent, std::string_view text, std::uint16_t attrs);
  // Copies `count` characters of `source` (at most its length), each in `attr`.
  void MoveBuf(int indent, std::string_view source, std::uint8_t attr, int count);
  void PutChar(int indent, std::uint8_t ch);
  void PutAttribute(int indent, std::uint8_t attr);

  const TScreenCell* Data() const { return cells_.data(); }
  const TScreenCell& operator[](int i) const { return cells_[static_cast<std::size_t>(i)]; }

 private:
  std::array<TScreenCell, kMaxWidth> cells_{};
};

// The width of a text with '~' marks once the marks are taken out.
int CStrLen(std::string_view text);
// The cells a text with '~' marks shows before its first character that is
// not a blank: where its first letter stands. 0 for a text of blanks only.
int CStrLead(std::string_view text);
