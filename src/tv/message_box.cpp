#include "tv/message_box.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "tv/button.h"
#include "tv/desktop.h"
#include "tv/dialog.h"
#include "tv/input_line.h"
#include "tv/label.h"
#include "tv/program.h"
#include "tv/static_text.h"

namespace {

constexpr int kButtonWidth = 10;
constexpr int kButtonGap = 2;
// The text stands three columns in from each side.
constexpr int kTextMargin = 3;

struct ButtonSpec {
  std::uint16_t flag;
  std::string_view title;
  TCommand command;
};
constexpr std::array<ButtonSpec, 4> kButtons = {{
    {mfYesButton, "~Y~es", cmYes},
    {mfNoButton, "~N~o", cmNo},
    {mfOKButton, "~O~K", cmOK},
    {mfCancelButton, "~C~ancel", cmCancel},
}};

// The group that runs boxes: the desktop, or the program itself without one.
TGroup* BoxOwner() {
  if (Desktop != nullptr) return Desktop;
  return Application;
}

// Every line of the text centred: the centring byte at its start and after
// every line break.
std::string CentredText(std::string_view text) {
  std::string out(1, kCentreLine);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    out += c;
    const bool crlf = c == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
    if ((c == '\r' || c == '\n') && !crlf) out += kCentreLine;
  }
  return out;
}

// An input box that can hand a paste of several lines back to its caller.
// With `lines` set, a paste holding a line break does not reach the input
// line: its text goes into `*lines` and the box ends as if cancelled.
class TInputBoxDialog : public TDialog {
 public:
  TInputBoxDialog(const TRect& bounds, std::string_view box_title, std::string* lines)
      : TDialog(bounds, box_title), lines_(lines) {}

  void HandleEvent(TEvent& event) override {
    if (lines_ != nullptr && event.what == evPaste &&
        event.paste.Text().find_first_of("\r\n") != std::string::npos) {
      *lines_ = event.paste.Text();
      ClearEvent(event);
      EndModal(cmCancel);
      return;
    }
    TDialog::HandleEvent(event);
  }

 private:
  std::string* lines_;
};

TCommand RunInputBox(const TRect& bounds, std::string_view title, std::string_view label, std::string& text,
                     int limit, std::string* lines) {
  TGroup* owner = BoxOwner();
  if (owner == nullptr) return cmCancel;
  auto dialog = std::make_unique<TInputBoxDialog>(bounds, title, lines);
  const int w = dialog->size.x;
  const int h = dialog->size.y;
  const int label_len = CStrLen(label);
  auto* input = dialog->Insert(
      std::make_unique<TInputLine>(TRect(4 + label_len, 2, std::max(5 + label_len, w - 3), 3), limit));
  dialog->Insert(std::make_unique<TLabel>(TRect(2, 2, 3 + label_len, 3), label, input));
  dialog->Insert(std::make_unique<TButton>(TRect(w - 24, h - 3, w - 14, h - 1), "~O~K", cmOK, bfDefault));
  dialog->Insert(
      std::make_unique<TButton>(TRect(w - 12, h - 3, w - 2, h - 1), "~C~ancel", cmCancel, bfNormal));
  input->SetText(text);
  input->Select();
  const TCommand result = owner->ExecView(dialog);
  if (result != cmCancel && dialog) text = input->Text();
  return result;
}

// The 60 x 8 rectangle of an input box centred on `owner`.
TRect InputBoxBounds(const TGroup& owner) {
  constexpr int kWidth = 60;
  constexpr int kHeight = 8;
  const int left = (owner.size.x - kWidth) / 2;
  const int top = std::max(0, (owner.size.y - kHeight) / 2);
  return TRect(left, top, left + kWidth, top + kHeight);
}

}  // namespace

std::string_view MessageBoxTitle(std::uint16_t flags) {
  switch (flags & mfKindMask) {
    case mfError:
      return "Error";
    case mfInformation:
      return "Information";
    case mfConfirmation:
      return "Confirm";
    default:
      return "Warning";
  }
}

namespace {

// The message box's dialog: it ends with the command of any of its buttons,
// not only with the framework's standard answers.
class TMessageBoxDialog : public TDialog {
 public:
  TMessageBoxDialog(const TRect& bounds, std::string_view box_title, std::vector<TCommand> answers)
      : TDialog(bounds, box_title), answers_(std::move(answers)) {}

  void HandleEvent(TEvent& event) override {
    if (event.what == evCommand && (state & sfModal) != 0 &&
        std::find(answers_.begin(), answers_.end(), event.message.command) != answers_.end()) {
      EndModal(event.message.command);
      ClearEvent(event);
      return;
    }
    TDialog::HandleEvent(event);
  }

 private:
  std::vector<TCommand> answers_;
};

// The buttons the flags ask for, in their order.
std::vector<MessageBoxButton> StandardButtons(std::uint16_t flags) {
  std::vector<MessageBoxButton> buttons;
  for (const ButtonSpec& entry : kButtons)
    if (flags & entry.flag) buttons.push_back({entry.title, entry.command});
  return buttons;
}

int ButtonWidth(const MessageBoxButton& button) { return std::max(kButtonWidth, CStrLen(button.title) + 4); }

int ButtonsWidth(std::span<const MessageBoxButton> buttons) {
  int total = 0;
  for (const MessageBoxButton& button : buttons) total += ButtonWidth(button);
  return total + std::max(0, static_cast<int>(buttons.size()) - 1) * kButtonGap;
}

TCommand RunMessageBox(const TRect& bounds, std::string_view text, std::uint16_t flags,
                       std::span<const MessageBoxButton> buttons, std::size_t default_index) {
  TGroup* owner = BoxOwner();
  if (owner == nullptr) return cmCancel;
  std::vector<TCommand> answers;
  for (const MessageBoxButton& button : buttons) answers.push_back(button.command);
  auto dialog = std::make_unique<TMessageBoxDialog>(bounds, MessageBoxTitle(flags), std::move(answers));
  const int w = dialog->size.x;
  const int h = dialog->size.y;
  auto* shown = dialog->Insert(std::make_unique<TStaticText>(
      TRect(kTextMargin, 2, std::max(kTextMargin, w - kTextMargin), std::max(2, h - 4)), CentredText(text)));

  int x = (w - ButtonsWidth(buttons)) / 2;
  TButton* chosen = nullptr;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const int width = ButtonWidth(buttons[i]);
    auto* b = dialog->Insert(std::make_unique<TButton>(TRect(x, h - 3, x + width, h - 1), buttons[i].title,
                                                       buttons[i].command,
                                                       i == default_index ? bfDefault : bfNormal));
    if (i == default_index) chosen = b;
    x += width + kButtonGap;
  }
  if (chosen != nullptr) chosen->Select();
  if ((flags & mfFreshInput) != 0 && Application != nullptr) Application->DropPendingInput();
  // The box opens with the cursor on its text, so that a screen reader
  // reads the message first; the cursor goes to a button once the focus
  // moves.
  dialog->SetCursorHolder(shown);
  return owner->ExecView(dialog);
}

TCommand CentredMessageBox(std::string_view text, std::uint16_t flags,
                           std::span<const MessageBoxButton> buttons, std::size_t default_index) {
  TGroup* owner = BoxOwner();
  if (owner == nullptr) return cmCancel;
  // Wide enough for the buttons, within the owner.
  const int needed = ButtonsWidth(buttons) + 4;
  const int w = std::min(std::max(kMessageBoxWidth, needed), std::max(kMessageBoxWidth, owner->size.x));
  const auto lines = static_cast<int>(WrapStaticText(CentredText(text), w - 2 * kTextMargin).size());
  // The frame, a blank row, the text, a blank row, the buttons and their
  // shadow, the frame.
  int h = std::max(lines, 1) + 6;
  h = std::min(h, std::max(7, owner->size.y));
  const int left = (owner->size.x - w) / 2;
  const int top = std::max(0, (owner->size.y - h) / 2);
  return RunMessageBox(TRect(left, top, left + w, top + h), text, flags, buttons, default_index);
}

}  // namespace

TCommand MessageBoxRect(const TRect& bounds, std::string_view text, std::uint16_t flags) {
  return RunMessageBox(bounds, text, flags, StandardButtons(flags), 0);
}

TCommand MessageBox(std::string_view text, std::uint16_t flags) {
  return CentredMessageBox(text, flags, StandardButtons(flags), 0);
}

TCommand MessageBoxWithButtons(std::string_view text, std::uint16_t flags,
                               std::span<const MessageBoxButton> buttons, std::size_t default_index) {
  return CentredMessageBox(text, flags, buttons, default_index);
}

TCommand InputBoxRect(const TRect& bounds, std::string_view title, std::string_view label, std::string& text,
                      int limit) {
  return RunInputBox(bounds, title, label, text, limit, nullptr);
}

TCommand InputBox(std::string_view title, std::string_view label, std::string& text, int limit) {
  TGroup* owner = BoxOwner();
  if (owner == nullptr) return cmCancel;
  return RunInputBox(InputBoxBounds(*owner), title, label, text, limit, nullptr);
}

TCommand InputBoxTakingLines(std::string_view title, std::string_view label, std::string& text, int limit,
                             std::string& lines) {
  lines.clear();
  TGroup* owner = BoxOwner();
  if (owner == nullptr) return cmCancel;
  return RunInputBox(InputBoxBounds(*owner), title, label, text, limit, &lines);
}
