// What a mouse report means: a press (and whether it makes a double click),
// a release, a drag, a wheel step; the decoder keeps the buttons held.

#include "tv/terminal/key_decoder.h"

bool TKeyDecoder::MouseEvent(int b, int x, int y, bool release, bool x10, std::int64_t now_ms,
                             TEvent& event) {
  if (x < 1 || y < 1) return false;
  const TPoint where{x - 1, y - 1};
  event = TEvent{};
  event.mouse.where = where;
  const int button = b & 3;
  if (b & 64) {
    if (release || button > 1) return false;  // wheel releases and sideways wheels
    event.what = evMouseWheel;
    event.mouse.wheel = button == 0 ? mwUp : mwDown;
    event.mouse.buttons = buttons_;
    return true;
  }
  static constexpr std::uint8_t kButtons[4] = {mbLeftButton, mbMiddleButton, mbRightButton, 0};
  const std::uint8_t mask = kButtons[button];
  if (b & 32) {
    // Motion: with a button down it is a drag.
    if (mask != 0) buttons_ |= mask;
    event.what = evMouseMove;
    event.mouse.buttons = buttons_;
    event.mouse.eventFlags = meMouseMoved;
    return true;
  }
  if (release || (x10 && mask == 0)) {
    // X10 reports do not tell which button went up: all of them did.
    buttons_ = x10 ? 0 : static_cast<std::uint8_t>(buttons_ & ~mask);
    event.what = evMouseUp;
    event.mouse.buttons = buttons_;
    return true;
  }
  if (mask == 0) return false;
  const bool is_double = !last_press_was_double_ && mask == last_press_button_ &&
                         where == last_press_where_ && now_ms - last_press_ms_ <= kDoubleClickMs &&
                         now_ms >= last_press_ms_;
  buttons_ |= mask;
  last_press_button_ = mask;
  last_press_where_ = where;
  last_press_ms_ = now_ms;
  last_press_was_double_ = is_double;
  event.what = evMouseDown;
  event.mouse.buttons = buttons_;
  event.mouse.eventFlags = is_double ? meDoubleClick : 0;
  return true;
}
