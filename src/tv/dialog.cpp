/*
 * Gives a window the behaviour of a dialog: Esc and Enter become a command and a broadcast, and
 * the closing commands end a modal run. The window handles each event first, so a control that
 * consumes a key keeps it from the dialog. It also registers the dialog and its controls for
 * loading from streams.
 */
#include "tv/dialog.h"

#include <array>

#include "tv/button.h"
#include "tv/cluster.h"
#include "tv/history.h"
#include "tv/input_line.h"
#include "tv/label.h"
#include "tv/static_text.h"
#include "tv/stream/stream_registry.h"

namespace {

constexpr std::array<std::uint8_t, dialog_palette::kSize> MakeDialogPalette() {
  std::array<std::uint8_t, dialog_palette::kSize> p{};
  // Maps the dialog's entries to a consecutive run of the program's palette, the first one to
  // kGrayDialog itself.
  for (int i = 0; i < dialog_palette::kSize; ++i)
    p[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(app_palette::kGrayDialog + i);
  return p;
}

}  // namespace

TDialog::TDialog(const TRect& bounds, std::string_view dialog_title)
    : TWindow(bounds, dialog_title, wnNoNumber) {
  growMode = 0;
  flags = wfMove | wfClose;
  palette = TWindowPalette::Gray;
}

TPalette TDialog::GetPalette() const {
  static constexpr std::array<std::uint8_t, dialog_palette::kSize> kPalette = MakeDialogPalette();
  return kPalette;
}

void TDialog::HandleEvent(TEvent& event) {
  TWindow::HandleEvent(event);
  switch (event.what) {
    case evKeyDown:
      switch (event.keyDown.keyCode) {
        case kbEsc:
          ClearEvent(event);
          // Posted rather than handled here, so cmCancel comes back as an ordinary command and
          // reaches the modal check below.
          PutEvent(TEvent::Command(cmCancel));
          break;
        case kbEnter:
          ClearEvent(event);
          // The button whose amDefault is set answers this broadcast.
          Message(this, evBroadcast, cmDefault, nullptr);
          break;
        default:
          break;
      }
      break;
    case evCommand:
      switch (event.message.command) {
        case cmOK:
        case cmCancel:
        case cmYes:
        case cmNo:
          // When the dialog is not modal, the command stays in the event for others to handle.
          if (state & sfModal) {
            EndModal(event.message.command);
            ClearEvent(event);
          }
          break;
        default:
          break;
      }
      break;
    default:
      break;
  }
}

// Cancelling skips the window's check, so bad input cannot hold the user in the dialog.
bool TDialog::Valid(TCommand command) { return command == cmCancel || TWindow::Valid(command); }

// Must run before any of these types is read from a stream by its number.
void RegisterDialogs() {
  RegisterType<TDialog>(TDialog::kStreamType);
  RegisterType<TInputLine>(TInputLine::kStreamType);
  RegisterType<TButton>(TButton::kStreamType);
  RegisterType<TCluster>(TCluster::kStreamType);
  RegisterType<TRadioButtons>(TRadioButtons::kStreamType);
  RegisterType<TCheckBoxes>(TCheckBoxes::kStreamType);
  RegisterType<TStaticText>(TStaticText::kStreamType);
  RegisterType<TLabel>(TLabel::kStreamType);
  RegisterType<THistory>(THistory::kStreamType);
  RegisterType<TParamText>(TParamText::kStreamType);
}
