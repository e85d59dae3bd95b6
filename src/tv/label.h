#pragma once

// TLabel: the caption of a control. It shows its text (with a ~hot~
// letter) one cell in from its left edge, and it lights up while its linked
// control has the focus. Clicking it, Alt+its letter, or its plain letter
// when the focused control does not use letters, moves the focus to the
// linked control. A label with no link only shows its text.

#include <memory>
#include <string_view>

#include "tv/static_text.h"

class TLabel : public TStaticText {
 public:
  // `link` is a control of the same owner, or null; it is not owned.
  TLabel(const TRect& bounds, std::string_view text, TView* link);
  // Loads the static text, then the link as the index of the linked view
  // among the owner's subviews (-1 for none), resolved once the owner has
  // loaded all of them.
  explicit TLabel(TStream& s);
  static constexpr std::uint16_t kStreamType = 18;
  static std::unique_ptr<TLabel> Load(TStream& s) { return std::make_unique<TLabel>(s); }
  void Store(TStream& s) const override;
  void ResolveLinks(TGroup& owner) override;

  void Draw() override;
  void HandleEvent(TEvent& event) override;
  TPalette GetPalette() const override;

  TView* link;
  // True while the linked control has the focus.
  bool light = false;

 private:
  void FocusLink(TEvent& event);
  std::int16_t link_index_ = -1;
};
