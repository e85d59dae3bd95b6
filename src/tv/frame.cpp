#include "tv/frame.h"

#include <array>
#include <string>

#include "tv/window.h"

namespace {

// Code page 437 line characters: corners, horizontal and vertical lines.
struct FrameChars {
  std::uint8_t top_left, top_right, bottom_left, bottom_right, horizontal, vertical;
};
constexpr FrameChars kDouble{0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};
constexpr FrameChars kSingle{0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};
constexpr std::uint8_t kSquare = 0xFE;
constexpr std::uint8_t kArrowUp = 0x18;
constexpr std::uint8_t kArrowUpDown = 0x12;

}  // namespace

TFrame::TFrame(const TRect& bounds) : TView(bounds) {
  growMode = gfGrowHiX | gfGrowHiY;
  eventMask |= evBroadcast | evMouseUp;
}

TPalette TFrame::GetPalette() const {
  // Passive frame, passive title, active frame, active title, icons.
  static constexpr std::array<std::uint8_t, 5> kPalette = {1, 1, 2, 2, 3};
  return kPalette;
}

void TFrame::Draw() {
  auto* window = dynamic_cast<TWindow*>(Owner());
  const bool active = Owner() != nullptr && (Owner()->state & sfActive);
  const bool dragging = Owner() != nullptr && (Owner()->state & sfDragging);
  const FrameChars& c = (active && !dragging) ? kDouble : kSingle;
  const std::uint8_t frame = MapColor(active ? 3 : 1);
  const std::uint8_t title_color = MapColor(active ? 4 : 2);
  const std::uint8_t icon = MapColor(5);
  const int w = size.x;

  TDrawBuffer b;
  // Top row: corners, the line, the title centred, the icons.
  b.MoveChar(0, c.horizontal, frame, w);
  b.PutChar(0, c.top_left);
  b.PutChar(w - 1, c.top_right);
  if (window != nullptr) {
    const int room = w - 10;
    std::string title = window->GetTitle(room > 0 ? room : 0);
    // The first column the note may not reach: past the title's closing
    // blank, or past the close icon when there is no title.
    int taken = (window->flags & wfClose) ? kCloseIconX + kCloseIconWidth : 1;
    if (!title.empty() && room > 0) {
      title = " " + title + " ";
      const int x = (w - static_cast<int>(title.size())) / 2;
      b.MoveStr(x, title, title_color);
      taken = x + static_cast<int>(title.size());
    }
    // The note ends two columns before the corner, or before the zoom icon,
    // and keeps a frame line between itself and the title; it gives way
    // first when the line is short.
    const std::string note_text = window->FrameNote();
    if (!note_text.empty()) {
      const std::string note = " " + note_text + " ";
      const int end = (window->flags & wfZoom) ? w - 6 : w - 2;
      const int x = end - static_cast<int>(note.size());
      if (x > taken) b.MoveStr(x, note, title_color);
    }
    if (active && (window->flags & wfClose)) {
      b.MoveStr(kCloseIconX, "[ ]", frame);
      b.PutChar(kCloseIconX + 1, kSquare);
      b.PutAttribute(kCloseIconX + 1, icon);
    }
    if (active && (window->flags & wfZoom) && w >= 10) {
      b.MoveStr(w - 5, "[ ]", frame);
      const bool zoomed = Owner()->Owner() != nullptr && Owner()->size == Owner()->Owner()->size;
      b.PutChar(w - 4, zoomed ? kArrowUpDown : kArrowUp);
      b.PutAttribute(w - 4, icon);
    }
  }
  WriteLine(0, 0, w, 1, b);

  // The rows between: the side lines and the interior.
  b.MoveChar(0, ' ', frame, w);
  b.PutChar(0, c.vertical);
  b.PutChar(w - 1, c.vertical);
  if (size.y > 2) WriteLine(0, 1, w, size.y - 2, b);

  // Bottom row, with the resize corner of a window that can grow.
  if (size.y > 1) {
    b.MoveChar(0, c.horizontal, frame, w);
    b.PutChar(0, c.bottom_left);
    b.PutChar(w - 1, c.bottom_right);
    if (active && window != nullptr && (window->flags & wfGrow) && w >= 2) {
      b.MoveChar(w - 2, 0, icon, 2);
    }
    WriteLine(0, size.y - 1, w, 1, b);
  }
}

void TFrame::HandleEvent(TEvent& event) {
  TView::HandleEvent(event);
  auto* window = dynamic_cast<TWindow*>(Owner());
  if (window == nullptr || event.what != evMouseDown) return;
  const TPoint p = MakeLocal(event.mouse.where);
  const bool active = (window->state & sfActive) != 0;
  if (p.y == 0) {
    if (active && (window->flags & wfClose) && p.x >= kCloseIconX && p.x < kCloseIconX + kCloseIconWidth) {
      // The icon acts when the button is released over it.
      TEvent e = event;
      while (MouseEvent(e, evMouseMove)) {
      }
      const TPoint up = MakeLocal(e.mouse.where);
      if (up.y == 0 && up.x >= kCloseIconX && up.x < kCloseIconX + kCloseIconWidth) {
        TEvent close = TEvent::Command(cmClose, window);
        PutEvent(close);
      }
      ClearEvent(event);
      return;
    }
    if (active && (window->flags & wfZoom) && p.x >= size.x - 5 && p.x < size.x - 2) {
      PutEvent(TEvent::Command(cmZoom, window));
      ClearEvent(event);
      return;
    }
    if (event.mouse.eventFlags & meDoubleClick) {
      if (window->flags & wfZoom) PutEvent(TEvent::Command(cmZoom, window));
      ClearEvent(event);
      return;
    }
    if (window->flags & wfMove) {
      window->Select();
      TRect limits = window->Owner() != nullptr ? window->Owner()->GetExtent() : GetExtent();
      TPoint min, max;
      window->SizeLimits(min, max);
      window->DragView(event, window->dragMode | dmDragMove, limits, min, max);
      ClearEvent(event);
    }
  } else if (active && (window->flags & wfGrow) && p.y == size.y - 1 && p.x >= size.x - 2) {
    TRect limits = window->Owner() != nullptr ? window->Owner()->GetExtent() : GetExtent();
    TPoint min, max;
    window->SizeLimits(min, max);
    window->DragView(event, window->dragMode | dmDragGrow, limits, min, max);
    ClearEvent(event);
  }
}

void TFrame::SetState(std::uint16_t state_flags, bool enable) {
  TView::SetState(state_flags, enable);
  if (state_flags & (sfActive | sfDragging)) DrawView();
}
