#pragma once

// The desktop: the area between the menu bar and the status line, holding
// the background pattern and the windows.

#include <cstdint>

#include "tv/group.h"

class TBackground : public TView {
 public:
  TBackground(const TRect& bounds, std::uint8_t pattern);
  void Draw() override;
  TPalette GetPalette() const override;

  std::uint8_t pattern;
};

class TDeskTop : public TGroup {
 public:
  // The light shade of code page 437.
  static constexpr std::uint8_t kDefaultPattern = 0xB0;

  explicit TDeskTop(const TRect& bounds);
  void HandleEvent(TEvent& event) override;

  TBackground* background = nullptr;
};
