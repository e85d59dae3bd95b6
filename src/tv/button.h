#pragma once

// TButton: a two-row push button. The upper row is the face with its title
// and, in its last cell, the right edge of the shadow; the lower row is the
// shadow under the face, shifted one cell right. Pressing it sends its
// command as an evCommand event through PutEvent (infoPtr = the button), so
// the loop that runs the dialog receives it at its next GetEvent; a
// bfBroadcast button broadcasts the command to its owner instead. A button
// whose command is disabled in the program's command set is shown greyed and
// does nothing.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tv/view.h"

// Button flags.
inline constexpr std::uint8_t bfNormal = 0x00;
// The dialog's default button: Enter presses it while no other button has
// the focus.
inline constexpr std::uint8_t bfDefault = 0x01;
// The title starts at the face's left edge instead of being centred.
inline constexpr std::uint8_t bfLeftJust = 0x02;
// Pressing broadcasts the command to the owner instead of posting it.
inline constexpr std::uint8_t bfBroadcast = 0x04;
// A mouse click also moves the focus to the button.
inline constexpr std::uint8_t bfGrabFocus = 0x08;

class TButton : public TView {
 public:
  // `title` may mark its hot letter between '~'.
  TButton(const TRect& bounds, std::string_view title, TCommand command, std::uint8_t flags);
  // Loads the view, then title, command and flags. A loaded button is greyed
  // by the program's command set as it is when it loads, and the bfDefault
  // one holds the default look.
  explicit TButton(TStream& s);
  static constexpr std::uint16_t kStreamType = 12;
  static std::unique_ptr<TButton> Load(TStream& s) { return std::make_unique<TButton>(s); }
  void Store(TStream& s) const override;

  void Draw() override;
  void HandleEvent(TEvent& event) override;
  void SetState(std::uint16_t state_flags, bool enable) override;
  TPalette GetPalette() const override;

  // Sends the command (see above) if it is enabled; before that, broadcasts
  // cmRecordHistory to the owner so that history lists take the texts of
  // their input lines.
  virtual void Press();
  // A focused button that is not the bfDefault one takes the default look
  // (and the answer to Enter) while it has the focus and gives it back after.
  void MakeDefault(bool enable);

  std::string title;
  TCommand command;
  std::uint8_t flags;
  // True while Enter (the cmDefault broadcast) presses this button.
  bool amDefault;

 private:
  // The face rectangle: every row but the shadow row, less the shadow column.
  TRect FaceRect() const;
  // True while the mouse holds the button down over its face.
  bool pressed_ = false;
};
