/*
 * Turns mouse presses, wheel turns and keys into a new value, and draws a thumb that shows where
 * the value lies in its range. The event paths all end in SetParams, which clamps and stores the
 * value, redraws, and broadcasts through ScrollDraw only when the value differs. ThumbPos maps the
 * value to a cell and ValueAt maps a cell back to a value. Drawing, hit testing and dragging rest
 * on that pair, so the two must keep the same geometry.
 */
#include "tv/scroll_bar.h"

#include <algorithm>
#include <array>

#include "tv/group.h"
#include "tv/stream/stream.h"

namespace {
constexpr std::uint8_t kUp = 0x1E, kDown = 0x1F, kLeft = 0x11, kRight = 0x10;
constexpr std::uint8_t kPage = 0xB1, kThumb = 0xFE;
}  // namespace

// The base constructor sets size first, which Vertical() needs. A vertical bar then keeps to its
// owner's right edge and stretches in height; a horizontal one keeps to the bottom edge and
// stretches in width.
TScrollBar::TScrollBar(const TRect& bounds) : TView(bounds) {
  if (Vertical())
    growMode = gfGrowLoX | gfGrowHiX | gfGrowHiY;
  else
    growMode = gfGrowLoY | gfGrowHiX | gfGrowHiY;
  eventMask |= evMouseWheel | evMouseMove | evMouseAuto;
}

// The fields are taken as stored, without the clamping of SetParams, and in the order in which
// Store writes them.
TScrollBar::TScrollBar(TStream& s) : TView(s) {
  value = s.ReadInt16();
  minVal = s.ReadInt16();
  maxVal = s.ReadInt16();
  pgStep = s.ReadInt16();
  arStep = s.ReadInt16();
}

void TScrollBar::Store(TStream& s) const {
  TView::Store(s);
  for (int v : {value, minVal, maxVal, pgStep, arStep}) s.WriteInt16(static_cast<std::int16_t>(v));
}

TPalette TScrollBar::GetPalette() const {
  // Page area, arrows, thumb.
  static constexpr std::array<std::uint8_t, 3> kPalette = {4, 5, 5};
  return kPalette;
}

int TScrollBar::BarLength() const { return std::max(0, (Vertical() ? size.y : size.x) - 2); }

// Scales the value to the cells between the arrows, rounding to the nearest by adding half the
// span. With a length of 12 there are 10 such cells; value 50 in 0 to 100 gives (50 * 9 + 50) /
// 100 = 5, so the thumb is at offset 6. An empty range or a single cell gives offset 1, which also
// avoids dividing by zero.
int TScrollBar::ThumbPos() const {
  const int len = BarLength();
  if (len <= 1 || maxVal <= minVal) return 1;
  const long span = static_cast<long>(maxVal) - minVal;
  return 1 + static_cast<int>(((static_cast<long>(value) - minVal) * (len - 1) + span / 2) / span);
}

void TScrollBar::Draw() {
  const int length = Vertical() ? size.y : size.x;
  if (length <= 0) return;
  TDrawBuffer b;
  const std::uint8_t page = MapColor(1), arrows = MapColor(2), thumb = MapColor(3);
  // The whole bar is filled as page area first; the arrows and the thumb then overwrite their own
  // cells.
  b.MoveChar(0, kPage, page, length);
  b.PutChar(0, Vertical() ? kUp : kLeft);
  b.PutAttribute(0, arrows);
  if (length > 1) {
    b.PutChar(length - 1, Vertical() ? kDown : kRight);
    b.PutAttribute(length - 1, arrows);
  }
  if (BarLength() > 0) {
    const int t = std::min(ThumbPos(), length - 2);
    b.PutChar(t, kThumb);
    b.PutAttribute(t, thumb);
  }
  // The buffer holds one row, so a vertical bar is composed lengthwise in it and then copied out
  // cell by cell, one row each.
  if (Vertical()) {
    for (int y = 0; y < length; ++y) {
      TDrawBuffer cell;
      cell.MoveChar(0, b[y].ch, b[y].attr, 1);
      WriteLine(0, y, 1, 1, cell);
    }
  } else {
    WriteLine(0, 0, length, 1, b);
  }
}

// The ends are tested before the thumb, so the arrows win on a bar too short to have cells between
// them.
TScrollBar::Part TScrollBar::PartAt(TPoint local) const {
  if (!GetExtent().Contains(local)) return Part::None;
  const int pos = Vertical() ? local.y : local.x;
  const int length = Vertical() ? size.y : size.x;
  if (pos == 0) return Part::UpArrow;
  if (pos == length - 1) return Part::DownArrow;
  const int t = ThumbPos();
  if (pos == t) return Part::Thumb;
  return pos < t ? Part::PageUp : Part::PageDown;
}

// The inverse of ThumbPos, used while dragging. Positions on or beyond the arrows are clamped to
// the nearest inner cell, so the ends give exactly minVal and maxVal. With 10 inner cells and 0 to
// 100, offset 6 gives (5 * 100 + 4) / 9 = 56, which ThumbPos maps back to offset 6.
int TScrollBar::ValueAt(int pos) const {
  const int len = BarLength();
  if (len <= 1) return minVal;
  const long span = static_cast<long>(maxVal) - minVal;
  const int p = std::clamp(pos - 1, 0, len - 1);
  return minVal + static_cast<int>((p * span + (len - 1) / 2) / (len - 1));
}

void TScrollBar::Step(Part part) {
  switch (part) {
    case Part::UpArrow:
      SetValue(value - arStep);
      break;
    case Part::DownArrow:
      SetValue(value + arStep);
      break;
    case Part::PageUp:
      SetValue(value - pgStep);
      break;
    case Part::PageDown:
      SetValue(value + pgStep);
      break;
    case Part::Thumb:
    case Part::None:
      break;
  }
}

void TScrollBar::HandleEvent(TEvent& event) {
  TView::HandleEvent(event);
  switch (event.what) {
    case evMouseDown: {
      // The owner hears of the click before the value moves, so this message comes ahead of any
      // cmScrollBarChanged.
      Message(Owner(), evBroadcast, cmScrollBarClicked, this);
      const Part part = PartAt(MakeLocal(event.mouse.where));
      // Only the coordinate along the bar counts in a drag, so the pointer may stray sideways off
      // the bar.
      if (part == Part::Thumb) {
        while (MouseEvent(event, evMouseMove)) {
          const TPoint p = MakeLocal(event.mouse.where);
          SetValue(ValueAt(Vertical() ? p.y : p.x));
        }
      } else {
        Step(part);
        // Holding the button repeats the step.
        while (MouseEvent(event, evMouseAuto)) {
          // The part is looked up again each time, because the thumb moves. Paging stops once the
          // thumb reaches the pointer, and pauses while the pointer is elsewhere.
          if (PartAt(MakeLocal(event.mouse.where)) == part) Step(part);
        }
      }
      ClearEvent(event);
      break;
    }
    case evMouseWheel:
      if (event.mouse.wheel == mwUp)
        SetValue(value - 3 * arStep);
      else if (event.mouse.wheel == mwDown)
        SetValue(value + 3 * arStep);
      ClearEvent(event);
      break;
    case evKeyDown: {
      // A hidden bar leaves keys untouched for other views.
      if (!(state & sfVisible)) break;
      int next = value;
      bool handled = true;
      const TKeyCode key = event.keyDown.keyCode;
      if (Vertical()) {
        switch (key) {
          case kbUp:
            next = value - arStep;
            break;
          case kbDown:
            next = value + arStep;
            break;
          case kbPgUp:
            next = value - pgStep;
            break;
          case kbPgDn:
            next = value + pgStep;
            break;
          case kbCtrlPgUp:
            next = minVal;
            break;
          case kbCtrlPgDn:
            next = maxVal;
            break;
          default:
            handled = false;
            break;
        }
      } else {
        switch (key) {
          case kbLeft:
            next = value - arStep;
            break;
          case kbRight:
            next = value + arStep;
            break;
          case kbCtrlLeft:
            next = value - pgStep;
            break;
          case kbCtrlRight:
            next = value + pgStep;
            break;
          case kbHome:
            next = minVal;
            break;
          case kbEnd:
            next = maxVal;
            break;
          default:
            handled = false;
            break;
        }
      }
      // A key the bar does not know stays uncleared. A known one is consumed even when the value
      // is already at its limit.
      if (handled) {
        Message(Owner(), evBroadcast, cmScrollBarClicked, this);
        SetValue(next);
        ClearEvent(event);
      }
      break;
    }
    default:
      break;
  }
}

void TScrollBar::SetParams(int new_value, int min, int max, int page_step, int arrow_step) {
  // The maximum is raised to the minimum if it lies below, since std::clamp needs an ordered
  // range.
  max = std::max(max, min);
  new_value = std::clamp(new_value, min, max);
  const bool changed = new_value != value;
  value = new_value;
  minVal = min;
  maxVal = max;
  pgStep = page_step;
  arStep = arrow_step;
  DrawView();
  // Sent last, so that a receiver reading the bar finds the new value, range and steps. A new
  // range alone sends nothing unless it forces the value to move: value 80 with a new maximum of
  // 50 becomes 50 and is broadcast.
  if (changed) ScrollDraw();
}

void TScrollBar::SetRange(int min, int max) { SetParams(value, min, max, pgStep, arStep); }

void TScrollBar::SetStep(int page_step, int arrow_step) {
  SetParams(value, minVal, maxVal, page_step, arrow_step);
}

void TScrollBar::SetValue(int new_value) { SetParams(new_value, minVal, maxVal, pgStep, arStep); }

void TScrollBar::ScrollDraw() { Message(Owner(), evBroadcast, cmScrollBarChanged, this); }
