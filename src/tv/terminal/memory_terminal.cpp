/*
 * Turns scripted input into a queue and keeps the last shown screen as a cell buffer, so that an
 * event loop can run without a device. The push functions append items at the back; Read takes
 * them from the front, runs the callbacks itself and returns the rest. Show copies changed cells
 * into the buffer, which Row, Dump and DumpAttributes turn into strings. A resize acts on that
 * buffer only when Read reaches it, so the order of the pushes decides which size each Show meets.
 */
#include "tv/terminal/memory_terminal.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "text/cp437.h"
#include "text/transliterate.h"
#include "tv/terminal/key_decoder.h"

namespace {

// Polls on an empty script allowed before it counts as dry: enough for a
// loop that drains pending input before it waits, few enough to end a loop
// that only polls.
constexpr int kMaxEmptyPolls = 16;

void ThrowDry() {
  throw std::runtime_error("MemoryTerminal: the script ran dry while the program waited for input");
}

}  // namespace

MemoryTerminal::MemoryTerminal(int width, int height) : on_dry_(ThrowDry), shown_(width, height) {}

void MemoryTerminal::PushInput(const TInput& input) {
  Item item;
  item.input = input;
  script_.push_back(std::move(item));
}

void MemoryTerminal::PushEvent(const TEvent& event) {
  TInput input;
  input.kind = TInput::Kind::Event;
  input.event = event;
  PushInput(input);
}

void MemoryTerminal::PushKey(TKeyCode code, std::uint16_t shift) { PushEvent(TEvent::Key(code, shift)); }

// A byte that does not decode is skipped alone, with neither key nor beep, and decoding goes on at
// the next byte. "\r\n" gives two Enter keys.
void MemoryTerminal::PushText(std::string_view utf8) {
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const text::Utf8Step step = text::DecodeUtf8(utf8.substr(pos));
    pos += step.status == text::Utf8Step::Status::Ok ? step.length : 1;
    if (step.status != text::Utf8Step::Status::Ok) continue;
    const char32_t ch = step.ch;
    if (ch == '\n' || ch == '\r') {
      PushKey(kbEnter);
    } else if (ch == '\t') {
      PushKey(kbTab);
    } else if (ch == 0x1B) {
      PushKey(kbEsc);
    } else if (ch == 0x08 || ch == 0x7F) {
      PushKey(kbBack);
    } else if (ch == ' ') {
      PushKey(kbSpace);
    } else if (ch < 0x20) {
      // Tab, Enter, Esc and Backspace also lie below 0x20 and so must be tested earlier. Here 0x03
      // becomes key code 3 with kbCtrlShift, and NUL is dropped silently.
      if (ch != 0) PushKey(static_cast<TKeyCode>(ch), kbCtrlShift);
    } else if (std::optional<std::string> form = text::TransliterateToCp437(ch);
               form && !form->empty() && std::all_of(form->begin(), form->end(), [](char c) {
                 // Where char is signed, a byte such as 0xE1 is negative and would fail the range
                 // test without the cast. One control byte refuses the whole form, so no partial
                 // keys are pushed.
                 const auto byte = static_cast<std::uint8_t>(c);
                 return byte >= 0x20 && byte != 0x7F;
               })) {
      for (const char c : *form) PushKey(c == ' ' ? kbSpace : static_cast<std::uint8_t>(c));
    } else {
      ++beeps_;  // the real terminal refuses it with its bell
    }
  }
}

// Each call has its own decoder: a sequence split over two calls is not joined.
void MemoryTerminal::PushBytes(std::string_view bytes) {
  TKeyDecoder decoder;
  std::vector<TEvent> events;
  decoder.Feed(bytes, 0, events);
  decoder.Expire(0, events);
  beeps_ += decoder.TakeRefused();
  for (const TEvent& e : events) PushEvent(e);
}

void MemoryTerminal::PushTypeAhead(std::string_view bytes) {
  const std::size_t before = script_.size();
  PushBytes(bytes);
  // Pushes only append, so the items from the old size onwards are exactly those of this call,
  // possibly none.
  for (std::size_t i = before; i < script_.size(); ++i) script_[i].type_ahead = true;
}

void MemoryTerminal::PushTypeAheadEvent(const TEvent& event) {
  PushEvent(event);
  script_.back().type_ahead = true;
}

// Stops at the first item not marked: of marked, plain, marked, the last two stay. The call counts
// even if nothing is removed.
void MemoryTerminal::DropPendingInput() {
  ++drops_;
  while (!script_.empty() && script_.front().type_ahead) script_.pop_front();
}

void MemoryTerminal::PushMouse(std::uint16_t what, TPoint where, std::uint8_t buttons, std::uint8_t flags) {
  TEvent e;
  e.what = what;
  e.mouse.where = where;
  e.mouse.buttons = buttons;
  e.mouse.eventFlags = flags;
  PushEvent(e);
}

void MemoryTerminal::Click(int x, int y, std::uint8_t button) {
  PushMouse(evMouseDown, {x, y}, button);
  // The buttons of a release are those still held afterwards, here none.
  PushMouse(evMouseUp, {x, y}, 0);
}

void MemoryTerminal::DoubleClick(int x, int y, std::uint8_t button) {
  Click(x, y, button);
  PushMouse(evMouseDown, {x, y}, button, meDoubleClick);
  PushMouse(evMouseUp, {x, y}, 0);
}

void MemoryTerminal::Drag(TPoint from, TPoint to, std::uint8_t button) {
  PushMouse(evMouseDown, from, button);
  PushMouse(evMouseMove, to, button, meMouseMoved);
  PushMouse(evMouseUp, to, 0);
}

void MemoryTerminal::Wheel(int x, int y, std::uint8_t direction) {
  TEvent e;
  e.what = evMouseWheel;
  e.mouse.where = {x, y};
  e.mouse.wheel = direction;
  PushEvent(e);
}

void MemoryTerminal::PushResize(int width, int height) {
  Item item;
  item.input.kind = TInput::Kind::Resize;
  // The size travels with the item; until Read takes it, Size still gives the old one.
  item.resize_to = {width, height};
  script_.push_back(std::move(item));
}

void MemoryTerminal::PushTerminate(int signal) {
  TInput input;
  input.kind = TInput::Kind::Terminate;
  input.signal = signal;
  PushInput(input);
}

void MemoryTerminal::PushCall(std::function<void()> action) {
  Item item;
  item.call = std::move(action);
  script_.push_back(std::move(item));
}

void MemoryTerminal::SetOnDry(std::function<void()> on_dry) { on_dry_ = std::move(on_dry); }

TInput MemoryTerminal::Read(int timeout_ms) {
  for (;;) {
    if (script_.empty()) {
      // Sixteen polls in a row return None; the seventeenth calls the hook.
      if (timeout_ms == 0 && empty_polls_ < kMaxEmptyPolls) {
        ++empty_polls_;
        return TInput{};
      }
      // Reset before the hook, because the hook may throw and leave Read here.
      empty_polls_ = 0;
      if (on_dry_) on_dry_();
      if (script_.empty()) return TInput{};
    }
    empty_polls_ = 0;
    // The item leaves the queue before its action runs, so an action that pushes items or calls
    // Read itself does not disturb or meet it again.
    Item item = std::move(script_.front());
    script_.pop_front();
    if (item.call) {
      // The action runs before the next item, which it may have pushed.
      item.call();
      continue;
    }
    // Resized before returning, so the program already sees the new Size when it handles the
    // event.
    if (item.input.kind == TInput::Kind::Resize) shown_.Resize(item.resize_to.x, item.resize_to.y);
    return item.input;
  }
}

void MemoryTerminal::Show(const TScreenBuffer& screen, TPoint cursor, TCursorShape shape) {
  ++shows_;
  last_changed_ = 0;
  // Only the area common to both sizes is compared; cells of the shown screen beyond it keep their
  // content.
  const int w = std::min(screen.Width(), shown_.Width());
  const int h = std::min(screen.Height(), shown_.Height());
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (shown_.At(x, y) != screen.At(x, y)) {
        shown_.At(x, y) = screen.At(x, y);
        ++last_changed_;
      }
    }
  }
  total_changed_ += last_changed_;
  // As on a real terminal, a cursor place off the screen hides the cursor
  // and leaves it where it was.
  const bool inside =
      cursor.x >= 0 && cursor.y >= 0 && cursor.x < shown_.Width() && cursor.y < shown_.Height();
  if (inside) cursor_ = cursor;
  shape_ = inside ? shape : TCursorShape::Hidden;
}

// A row outside the screen gives an empty string.
std::string MemoryTerminal::Row(int y) const {
  std::string out;
  if (y < 0 || y >= shown_.Height()) return out;
  for (int x = 0; x < shown_.Width(); ++x) text::AppendUtf8(out, text::Cp437ToUnicode(shown_.At(x, y).ch));
  return out;
}

std::string MemoryTerminal::Dump() const {
  std::string out;
  for (int y = 0; y < shown_.Height(); ++y) {
    out += Row(y);
    out += '\n';
  }
  return out;
}

std::string MemoryTerminal::DumpAttributes() const {
  std::string out;
  // The longest run fits: a blank, two hex digits, a star, ten digits and the final NUL make 15.
  char run[16];
  for (int y = 0; y < shown_.Height(); ++y) {
    int x = 0;
    while (x < shown_.Width()) {
      const std::uint8_t attr = shown_.At(x, y).attr;
      int n = 1;
      while (x + n < shown_.Width() && shown_.At(x + n, y).attr == attr) ++n;
      std::snprintf(run, sizeof run, "%s%02X*%d", x == 0 ? "" : " ", attr, n);
      out += run;
      x += n;
    }
    out += '\n';
  }
  return out;
}
