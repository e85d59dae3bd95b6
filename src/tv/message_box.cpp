#include "tv/message_box.h"

#include <algorithm>
#include <array>
#include <memory>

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

TCommand MessageBoxRect(const TRect& bounds, std::string_view text, std::uint16_t flags) {
  TGroup* owner = BoxOwner();
  if (owner == nullptr) return cmCancel;
  auto dialog = std::make_unique<TDialog>(bounds, MessageBoxTitle(flags));
  const int w = dialog->size.x;
  const int h = dialog->size.y;
  auto* shown = dialog->Insert(std::make_unique<TStaticText>(
      TRect(kTextMargin, 2, std::max(kTextMargin, w - kTextMargin), std::max(2, h - 4)), CentredText(text)));

  int count = 0;
  for (const ButtonSpec& entry : kButtons)
    if (flags & entry.flag) ++count;
  const int total = count * kButtonWidth + std::max(0, count - 1) * kButtonGap;
  int x = (w - total) / 2;
  TButton* first = nullptr;
  for (const ButtonSpec& entry : kButtons) {
    if (!(flags & entry.flag)) continue;
    auto* b =
        dialog->Insert(std::make_unique<TButton>(TRect(x, h - 3, x + kButtonWidth, h - 1), entry.title,
                                                 entry.command, first == nullptr ? bfDefault : bfNormal));
    if (first == nullptr) first = b;
    x += kButtonWidth + kButtonGap;
  }
  if (first != nullptr) first->Select();
  if ((flags & mfFreshInput) != 0 && Application != nullptr) Application->DropPendingInput();
  // The box opens with the cursor on its text, so that a screen reader
  // reads the message first; the cursor goes to a button once the focus
  // moves.
  dialog->SetCursorHolder(shown);
  return owner->ExecView(dialog);
}

TCommand MessageBox(std::string_view text, std::uint16_t flags) {
  TGroup* owner = BoxOwner();
  if (owner == nullptr) return cmCancel;
  // Wide enough for the buttons, within the owner.
  int count = 0;
  for (const ButtonSpec& entry : kButtons)
    if (flags & entry.flag) ++count;
  const int buttons = count * kButtonWidth + std::max(0, count - 1) * kButtonGap + 4;
  const int w = std::min(std::max(kMessageBoxWidth, buttons), std::max(kMessageBoxWidth, owner->size.x));
  const auto lines = static_cast<int>(WrapStaticText(CentredText(text), w - 2 * kTextMargin).size());
  // The frame, a blank row, the text, a blank row, the buttons and their
  // shadow, the frame.
  int h = std::max(lines, 1) + 6;
  h = std::min(h, std::max(7, owner->size.y));
  const int left = (owner->size.x - w) / 2;
  const int top = std::max(0, (owner->size.y - h) / 2);
  return MessageBoxRect(TRect(left, top, left + w, top + h), text, flags);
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
