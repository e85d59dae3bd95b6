#pragma once

// TDialog: the framework's dialog box. A window in the grey dialog colours,
// with a shadow and a frame with a close icon, movable but not resizable,
// without a window number; a dialog may have no title. It answers the keys
// every dialog shares: Esc posts cmCancel; Enter broadcasts cmDefault to the
// dialog's controls, which presses the default button. While it runs modally
// (ExecView), the commands cmOK, cmCancel, cmYes and cmNo end it with that
// command.

#include <memory>
#include <string_view>

#include "tv/window.h"

class TDialog : public TWindow {
 public:
  // An empty `title` shows none. Set ofCentered in `options` before the
  // dialog is inserted (or executed) to centre it in its owner.
  TDialog(const TRect& bounds, std::string_view title);
  // A dialog stores as a window does (its controls are its subviews).
  explicit TDialog(TStream& s) : TWindow(s) {}
  static constexpr std::uint16_t kStreamType = 10;
  static std::unique_ptr<TDialog> Load(TStream& s) { return std::make_unique<TDialog>(s); }

  // The 32 dialog colours (see dialog_palette), mapped to the application's
  // dialog entries.
  TPalette GetPalette() const override;
  void HandleEvent(TEvent& event) override;
  // A dialog may always be cancelled; any other command asks its controls.
  bool Valid(TCommand command) override;
};

// Registers the dialog types for streams: 10 TDialog, 11 TInputLine,
// 12 TButton, 13 TCluster, 14 TRadioButtons, 15 TCheckBoxes, 17 TStaticText,
// 18 TLabel, 19 THistory, 20 TParamText (16, TListBox, registers with the
// list types). Safe to call more than once.
void RegisterDialogs();
