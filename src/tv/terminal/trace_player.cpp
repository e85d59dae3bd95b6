#include "tv/terminal/trace_player.h"

#include "tv/terminal/terminal_input.h"

namespace {

constexpr TKeyCode kCtrlL = kbCtrlA + ('L' - 'A');

class Player {
 public:
  explicit Player(MemoryTerminal& term) : term_(term), size_(term.Size()) { input_.UseManualClock(&now_); }

  void Play(const TTrace& trace) {
    for (const TTraceItem& item : trace.items) {
      now_ = item.ms;
      switch (item.kind) {
        case TTraceItem::Kind::Size:
          if (item.size != size_) {
            size_ = item.size;
            term_.PushResize(size_.x, size_.y);
          }
          break;
        case TTraceItem::Kind::Input:
          input_.Feed(item.bytes);
          break;
        case TTraceItem::Kind::Expire:
          input_.ExpireHeld();
          break;
        case TTraceItem::Kind::AutoRepeat: {
          Deliver();
          TEvent event;
          if (input_.RepeatHeld(event)) term_.PushTypeAheadEvent(event);
          break;
        }
        case TTraceItem::Kind::Drop:
          // What was waiting then is dropped by the program's own call; a
          // mark ends what that call drops.
          Deliver();
          input_.DropWith(item.bytes);
          term_.PushCall([] {});
          break;
      }
      Deliver();
    }
  }

 private:
  // Pushes the events decoded so far as the real terminal's Read returns
  // them: Ctrl+L and Ctrl+Z as a redraw of the whole screen.
  void Deliver() {
    TEvent event;
    while (input_.Take(event)) {
      const bool plain_ctrl = event.what == evKeyDown && event.keyDown.controlKeyState == kbCtrlShift;
      if (plain_ctrl && (event.keyDown.keyCode == kCtrlL || event.keyDown.keyCode == kbCtrlZ)) {
        term_.PushResize(size_.x, size_.y);
      } else {
        term_.PushTypeAheadEvent(event);
      }
    }
  }

  MemoryTerminal& term_;
  TPoint size_;
  std::int64_t now_ = 0;
  TTerminalInput input_{-1};
};

}  // namespace

TPoint TraceStartSize(const TTrace& trace) {
  for (const TTraceItem& item : trace.items) {
    if (item.kind == TTraceItem::Kind::Size) return item.size;
  }
  return {80, 25};
}

void PlayTrace(const TTrace& trace, MemoryTerminal& term) {
  Player player(term);
  player.Play(trace);
}
