#pragma once

// TFrame: the border of a window, with its title and its icons. It fills the
// window's whole rectangle, so it also paints the window's interior.

#include <memory>

#include "tv/view.h"

class TFrame : public TView {
 public:
  explicit TFrame(const TRect& bounds);
  explicit TFrame(TStream& s) : TView(s) {}
  static constexpr std::uint16_t kStreamType = 2;
  static std::unique_ptr<TFrame> Load(TStream& s) { return std::make_unique<TFrame>(s); }
  void Draw() override;
  void HandleEvent(TEvent& event) override;
  void SetState(std::uint16_t state_flags, bool enable) override;
  TPalette GetPalette() const override;

  // Columns of the close icon "[■]" on the top row.
  static constexpr int kCloseIconX = 2;
  static constexpr int kCloseIconWidth = 3;
};
