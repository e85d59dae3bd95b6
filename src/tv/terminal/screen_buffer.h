#pragma once

// The composed screen: one cell per character position, each a code page 437
// character and a colour attribute (foreground in the low nibble, background
// in the high nibble, the PC text-mode convention). Views compose into it; a
// Terminal shows it.

#include <cstdint>
#include <vector>

#include "tv/core/geometry.h"

struct TScreenCell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;

  friend bool operator==(const TScreenCell&, const TScreenCell&) = default;
};

class TScreenBuffer {
 public:
  TScreenBuffer() = default;
  TScreenBuffer(int width, int height) { Resize(width, height); }

  // Sets the size; every cell becomes a blank in attribute 0x07.
  void Resize(int width, int height) {
    width_ = width < 0 ? 0 : width;
    height_ = height < 0 ? 0 : height;
    cells_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), TScreenCell{});
  }
  int Width() const { return width_; }
  int Height() const { return height_; }
  TPoint Size() const { return {width_, height_}; }

  // The caller keeps 0 <= x < Width() and 0 <= y < Height().
  TScreenCell& At(int x, int y) { return cells_[static_cast<std::size_t>(y) * width_ + x]; }
  const TScreenCell& At(int x, int y) const { return cells_[static_cast<std::size_t>(y) * width_ + x]; }
  TScreenCell* Row(int y) { return cells_.data() + static_cast<std::size_t>(y) * width_; }
  const TScreenCell* Row(int y) const { return cells_.data() + static_cast<std::size_t>(y) * width_; }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<TScreenCell> cells_;
};
