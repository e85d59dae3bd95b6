/*
 * Fills the desktop with a pattern and steps through its windows on cmNext and cmPrev, once the
 * group has passed the event on.
 */
#include "tv/desktop.h"

#include <array>
#include <memory>

TBackground::TBackground(const TRect& bounds, std::uint8_t pattern_char)
    : TView(bounds), pattern(pattern_char) {
  growMode = gfGrowHiX | gfGrowHiY;
}

void TBackground::Draw() {
  TDrawBuffer b;
  // One row is enough, since WriteLine repeats it over size.y rows.
  b.MoveChar(0, pattern, MapColor(1), size.x);
  WriteLine(0, 0, size.x, size.y, b);
}

TPalette TBackground::GetPalette() const {
  static constexpr std::array<std::uint8_t, 1> kPalette = {1};
  return kPalette;
}

TDeskTop::TDeskTop(const TRect& bounds) : TGroup(bounds) {
  growMode = gfGrowHiX | gfGrowHiY;
  background = Insert(std::make_unique<TBackground>(GetExtent(), kDefaultPattern));
}

void TDeskTop::HandleEvent(TEvent& event) {
  // A view inside that clears the event keeps the switch below from acting on it.
  TGroup::HandleEvent(event);
  if (event.what == evCommand) {
    switch (event.message.command) {
      case cmNext:
        SelectNext(true);
        ClearEvent(event);
        break;
      case cmPrev:
        SelectNext(false);
        ClearEvent(event);
        break;
      default:
        break;
    }
  }
}
