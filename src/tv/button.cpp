/*
 * Draws a push button with its shadow and turns a click on its face, a hot key, Space or Enter
 * while focused, or the default broadcast into a command. HandleEvent leads these triggers to
 * Press, which sends the command out. Draw takes its look from the state bits, amDefault and
 * pressed_, so code that changes one of them redraws afterwards. The default role moves between
 * buttons by broadcast: MakeDefault announces a change, and the button with bfDefault yields or
 * takes back the role.
 */
#include "tv/button.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "tv/group.h"
#include "tv/static_text.h"
#include "tv/text_stream.h"

namespace {

// Entries of the button palette.
constexpr std::uint8_t kNormalText = 1;
constexpr std::uint8_t kDefaultText = 2;
constexpr std::uint8_t kSelectedText = 3;
constexpr std::uint8_t kDisabledText = 4;
constexpr std::uint8_t kShortcut = 5;
constexpr std::uint8_t kShadow = 8;
constexpr std::uint8_t kDisabledFocusedText = 9;

// Code page 437 half blocks that draw the shadow.
constexpr std::uint8_t kLowerHalf = 0xDC;
constexpr std::uint8_t kUpperHalf = 0xDF;
constexpr std::uint8_t kFullBlock = 0xDB;

}  // namespace

TButton::TButton(const TRect& bounds, std::string_view button_title, TCommand button_command,
                 std::uint8_t button_flags)
    : TView(bounds),
      title(button_title),
      command(button_command),
      flags(button_flags),
      amDefault((button_flags & bfDefault) != 0) {
  // Pre- and post-processing let the hot keys reach the button while another view has the focus.
  // Without evBroadcast in the mask, cmDefault, the hand-over of the default role and
  // cmCommandSetChanged would not arrive.
  options |= ofSelectable | ofFirstClick | ofPreProcess | ofPostProcess;
  eventMask |= evBroadcast;
  if (!CommandEnabled(command)) state |= sfDisabled;
}

// The fields must be read in the order Store writes them, and members are initialised in the order
// the class declares them, not the order written here. The disabled bit is set or cleared afresh
// from the command, whatever the base constructor left in it.
TButton::TButton(TStream& s) : TView(s), title(text_stream::Read(s)), command(s.Read16()), flags(s.Read8()) {
  amDefault = (flags & bfDefault) != 0;
  if (CommandEnabled(command))
    state &= static_cast<std::uint16_t>(~sfDisabled);
  else
    state |= sfDisabled;
}

void TButton::Store(TStream& s) const {
  TView::Store(s);
  text_stream::Write(s, title);
  s.Write16(command);
  s.Write8(flags);
}

// The order is tied to the constants at the top, which count from 1: kShadow, 8, stands for the
// eighth entry.
TPalette TButton::GetPalette() const {
  using namespace dialog_palette;
  // Normal, default and focused title, greyed title, the hot letter (three
  // times: normal, default, focused), the shadow, the greyed title of a
  // button that has the focus.
  static constexpr std::array<std::uint8_t, 9> kPalette = {
      kButtonNormal,   kButtonDefault,  kButtonSelected, kButtonDisabled,       kButtonShortcut,
      kButtonShortcut, kButtonShortcut, kButtonShadow,   kButtonDisabledFocused};
  return kPalette;
}

// The last column and row are left to the shadow, but one row of face remains: 10 by 2 gives 9 by
// 1, and so does 10 by 1.
TRect TButton::FaceRect() const { return TRect(0, 0, std::max(0, size.x - 1), std::max(1, size.y - 1)); }

void TButton::Draw() {
  const bool greyed = (state & sfDisabled) != 0;
  std::uint8_t text_index = kNormalText;
  if (greyed)
    text_index = (state & sfFocused) ? kDisabledFocusedText : kDisabledText;
  else if (state & sfFocused)
    text_index = kSelectedText;
  else if (amDefault)
    text_index = kDefaultText;
  const std::uint8_t face = MapColor(text_index);
  const std::uint8_t hot = greyed ? face : MapColor(kShortcut);
  const std::uint8_t shadow = MapColor(kShadow);
  const TRect face_rect = FaceRect();
  const int face_w = face_rect.b.x;
  const int face_h = face_rect.b.y;
  // A button held down shows its face one cell to the right, over where the
  // shadow was, and no shadow.
  const int shift = pressed_ ? 1 : 0;
  const int text_len = CStrLen(title);
  // An odd spare cell goes to the left: a title of 4 on a face of 9 starts at (9 - 4 + 1) / 2 = 3.
  // A title too long gives a negative start, raised to 0 below.
  int x = (flags & bfLeftJust) ? 1 : (face_w - text_len + 1) / 2;
  x = std::max(0, x);
  const int title_row = (face_h - 1) / 2;
  // The cursor's place, for whoever follows it: the label's first letter.
  SetCursor(shift + x + CStrLead(title), title_row);

  for (int y = 0; y < size.y; ++y) {
    TDrawBuffer b;
    b.MoveChar(0, ' ', shadow, size.x);
    if (y < face_h) {
      b.MoveChar(shift, ' ', face, face_w);
      if (y == title_row) {
        // The low byte colours the plain letters, the high byte the hot letter.
        b.MoveCStr(shift + x, title, static_cast<std::uint16_t>(face | (hot << 8)));
      }
      if (!pressed_ && size.x >= 2) b.MoveChar(face_w, y == 0 ? kLowerHalf : kFullBlock, shadow, 1);
    } else if (!pressed_) {
      b.MoveChar(1, kUpperHalf, shadow, size.x - 1);
    }
    WriteLine(0, y, size.x, 1, b);
  }
}

void TButton::HandleEvent(TEvent& event) {
  if (event.what == evMouseDown) {
    const TPoint p = MakeLocal(event.mouse.where);
    // A click on the shadow is used up here, before the base handler can act on it.
    if (!FaceRect().Contains(p)) {
      ClearEvent(event);
      return;
    }
  }
  if (flags & bfGrabFocus) TView::HandleEvent(event);

  switch (event.what) {
    case evMouseDown: {
      if (state & sfDisabled) {
        ClearEvent(event);
        break;
      }
      // The button looks pressed while the mouse holds it down over its face
      // and acts when the button is released there.
      bool inside = true;
      pressed_ = true;
      DrawView();
      // Tracking overwrites its event, so it works on a copy.
      TEvent e = event;
      while (MouseEvent(e, evMouseMove | evMouseAuto)) {
        const bool now = FaceRect().Contains(MakeLocal(e.mouse.where));
        if (now != inside) {
          inside = now;
          pressed_ = now;
          DrawView();
        }
      }
      // The event that ends the loop was not examined inside it, so the place of release is tested
      // again.
      inside = FaceRect().Contains(MakeLocal(e.mouse.where));
      pressed_ = false;
      DrawView();
      if (inside) Press();
      ClearEvent(event);
      break;
    }
    case evKeyDown: {
      const char c = HotKeyChar(title);
      const TKeyCode key = event.keyDown.keyCode;
      const auto ch = event.keyDown.charCode();
      // Without the test for 0, a title with no hot letter would match a key that has no
      // character, since both are 0. The plain letter counts only in the post-process phase, after
      // the focused view has had its chance to take it as typing.
      const bool hot_alt = c != 0 && key == GetAltCode(c);
      const bool hot_plain = c != 0 && Owner() != nullptr && Owner()->phase == TGroup::Phase::PostProcess &&
                             ch < 0x80 && std::toupper(ch) == static_cast<unsigned char>(c);
      const bool own_key = (state & sfFocused) && (key == kbSpace || key == kbEnter);
      if (hot_alt || hot_plain || own_key) {
        if (!(state & sfDisabled)) Press();
        // A disabled button uses up its key too, so it goes no further.
        ClearEvent(event);
      }
      break;
    }
    case evBroadcast:
      switch (event.message.command) {
        case cmDefault:
          if (amDefault && !(state & sfDisabled)) {
            Press();
            ClearEvent(event);
          }
          break;
        case cmGrabDefault:
        case cmReleaseDefault:
          if (flags & bfDefault) {
            amDefault = event.message.command == cmReleaseDefault;
            DrawView();
          }
          break;
        case cmCommandSetChanged: {
          const bool enabled = CommandEnabled(command);
          // Equal values mean the bit is out of date: enabled yet marked disabled, or the reverse.
          if (enabled == ((state & sfDisabled) != 0)) {
            SetState(sfDisabled, !enabled);
            // A greyed button that has the focus leaves Enter to the
            // dialog's default button until its command comes back.
            if (state & sfFocused) MakeDefault(enabled);
            DrawView();
          }
          break;
        }
        default:
          break;
      }
      break;
    default:
      break;
  }
}

void TButton::SetState(std::uint16_t state_flags, bool enable) {
  TView::SetState(state_flags, enable);
  if (state_flags & sfFocused) MakeDefault(enable);
  if (state_flags & (sfSelected | sfActive | sfFocused | sfDisabled)) DrawView();
}

void TButton::MakeDefault(bool enable) {
  if (flags & bfDefault) return;
  // Repeated calls stop here, so one grab is not announced twice.
  if (enable == amDefault) return;
  Message(Owner(), evBroadcast, enable ? cmGrabDefault : cmReleaseDefault, this);
  amDefault = enable;
  DrawView();
}

void TButton::Press() {
  if (!CommandEnabled(command)) return;
  // This goes out before the command, so receivers can record their contents before it is acted
  // on.
  Message(Owner(), evBroadcast, cmRecordHistory, nullptr);
  if (flags & bfBroadcast) {
    Message(Owner(), evBroadcast, command, this);
  } else {
    PutEvent(TEvent::Command(command, this));
  }
}
