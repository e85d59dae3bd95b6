/*
 * Builds, stores, loads and runs a framed window inside its owning group. Events go through the
 * group first, and the window then acts on close, zoom, Tab and select-by-number events still
 * uncleared. For placement it remembers a rectangle and the owner size that goes with it:
 * CalcBounds fits that rectangle to the owner's present size, while ChangeBounds replaces it
 * unless CalcBounds has just run. A one-shot flag links the two, so they belong together in that
 * order.
 */
#include "tv/window.h"

#include <algorithm>
#include <array>

#include "tv/frame.h"
#include "tv/program.h"
#include "tv/scroll_bar.h"
#include "tv/stream/stream.h"
#include "tv/stream/stream_registry.h"

TWindow::TWindow(const TRect& bounds, std::string_view window_title, std::int16_t window_number)
    : TGroup(bounds), title(window_title.substr(0, kMaxTitle)), number(window_number), zoomRect(GetBounds()) {
  state |= sfShadow;
  options |= ofSelectable | ofTopSelect;
  growMode = gfGrowAll | gfGrowRel;
  frame = Insert(InitFrame(GetExtent()));
}

// The base reads its part first and the fields follow in the order Store writes them; any other
// order would misread the values after it.
TWindow::TWindow(TStream& s) : TGroup(s), number(0) {
  flags = s.Read8();
  zoomRect.a.x = s.ReadInt16();
  zoomRect.a.y = s.ReadInt16();
  zoomRect.b.x = s.ReadInt16();
  zoomRect.b.y = s.ReadInt16();
  number = s.ReadInt16();
  const std::uint8_t p = s.Read8();
  palette = p == 1 ? TWindowPalette::Cyan : p == 2 ? TWindowPalette::Gray : TWindowPalette::Blue;
  title = s.ReadString().substr(0, kMaxTitle);
  // The frame was loaded as an ordinary subview, so its pointer is found again by type and stays
  // null if there is none.
  for (const auto& v : Subviews())
    if (auto* f = dynamic_cast<TFrame*>(v.get())) frame = f;
}

void TWindow::Store(TStream& s) const {
  TGroup::Store(s);
  s.Write8(flags);
  for (int v : {zoomRect.a.x, zoomRect.a.y, zoomRect.b.x, zoomRect.b.y})
    s.WriteInt16(static_cast<std::int16_t>(v));
  s.WriteInt16(number);
  s.Write8(palette == TWindowPalette::Cyan ? 1 : palette == TWindowPalette::Gray ? 2 : 0);
  s.WriteString(title);
}

TWindow::~TWindow() = default;

void RegisterViews() {
  RegisterType<TView>(TView::kStreamType);
  RegisterType<TFrame>(TFrame::kStreamType);
  RegisterType<TScrollBar>(TScrollBar::kStreamType);
  RegisterType<TGroup>(TGroup::kStreamType);
  RegisterType<TWindow>(TWindow::kStreamType);
}

std::unique_ptr<TFrame> TWindow::InitFrame(const TRect& bounds) { return std::make_unique<TFrame>(bounds); }

bool TWindow::Close() {
  if (!Valid(cmClose)) return false;
  // A modal window ends its loop; ExecView takes it out of the group and
  // gives it back to its caller.
  if (state & sfModal) {
    EndModal(cmCancel);
    return true;
  }
  TGroup* owner = Owner();
  if (owner == nullptr) return true;
  // Remove hands ownership to `self`. Letting it expire here would delete the window while its own
  // member functions are still running.
  std::unique_ptr<TView> self = owner->Remove(this);
  if (Application != nullptr)
    Application->DestroyLater(std::move(self));
  else
    (void)self.release();  // a window outside any program is owned by its creator
  return true;
}

std::string TWindow::GetTitle(int max_size) const {
  // Tested before the cast, which would turn a negative size into a huge one and return the whole
  // title.
  if (max_size <= 0) return {};
  return title.substr(0, static_cast<std::size_t>(max_size));
}

std::string TWindow::FrameNote() const { return {}; }

TPalette TWindow::GetPalette() const {
  static constexpr std::array<std::uint8_t, 8> kBlue = {8, 9, 10, 11, 12, 13, 14, 15};
  static constexpr std::array<std::uint8_t, 8> kCyan = {16, 17, 18, 19, 20, 21, 22, 23};
  static constexpr std::array<std::uint8_t, 8> kGray = {24, 25, 26, 27, 28, 29, 30, 31};
  switch (palette) {
    case TWindowPalette::Cyan:
      return kCyan;
    case TWindowPalette::Gray:
      return kGray;
    case TWindowPalette::Blue:
      break;
  }
  return kBlue;
}

void TWindow::HandleEvent(TEvent& event) {
  TGroup::HandleEvent(event);
  if (event.what == evCommand) {
    switch (event.message.command) {
      case cmClose:
        // A null infoPtr addresses whichever window the command reaches; otherwise it must name
        // this one.
        if ((flags & wfClose) && (event.message.infoPtr == nullptr || event.message.infoPtr == this)) {
          ClearEvent(event);
          if (state & sfModal) {
            // A modal window's close icon answers like Cancel.
            PutEvent(TEvent::Command(cmCancel));
          } else {
            Close();
          }
        }
        break;
      case cmZoom:
        if ((flags & wfZoom) && (event.message.infoPtr == nullptr || event.message.infoPtr == this)) {
          Zoom();
          ClearEvent(event);
        }
        break;
      default:
        break;
    }
  } else if (event.what == evKeyDown) {
    switch (event.keyDown.keyCode) {
      case kbTab:
        FocusNext(true);
        ClearEvent(event);
        break;
      case kbShiftTab:
        FocusNext(false);
        ClearEvent(event);
        break;
      default:
        break;
    }
  } else if (event.what == evBroadcast && event.message.command == cmSelectWindowNum) {
    // The sender must point infoPtr at an int, not at a 16-bit number like the field it is
    // compared with.
    if (event.message.infoPtr != nullptr && *static_cast<int*>(event.message.infoPtr) == number &&
        (options & ofSelectable)) {
      Select();
      ClearEvent(event);
    }
  }
}

void TWindow::SetState(std::uint16_t state_flags, bool enable) {
  TGroup::SetState(state_flags, enable);
  if (state_flags & sfSelected) {
    // The nested call carries only sfActive, so it does not enter this branch again.
    SetState(sfActive, enable);
    TCommandSet window_commands;
    window_commands += cmNext;
    window_commands += cmPrev;
    if (flags & (wfGrow | wfMove)) window_commands += cmResize;
    if (flags & wfClose) window_commands += cmClose;
    if (flags & wfZoom) window_commands += cmZoom;
    if (enable)
      EnableCommands(window_commands);
    else
      DisableCommands(window_commands);
  }
}

void TWindow::SizeLimits(TPoint& min, TPoint& max) {
  TView::SizeLimits(min, max);
  min = {16, 6};
}

void TWindow::CalcBounds(TRect& bounds, TPoint delta) {
  if (Owner() == nullptr) {
    TGroup::CalcBounds(bounds, delta);
    return;
  }
  // The first resize of a window whose place was not yet recorded. The owner already has its new
  // size, so subtracting delta gives the old one: 60 - (-20) = 80.
  if (!placed_) {
    placed_ = true;
    placed_bounds_ = GetBounds();
    placed_owner_size_ = Owner()->size - delta;
  }
  TPoint min, max;
  SizeLimits(min, max);
  // Starting from the remembered bounds, not the current ones, lets the window return to its full
  // size after several resizes.
  bounds = placed_bounds_;
  // Each axis: what reaches past the owner, beyond any overhang the window
  // was given on purpose, is taken back by moving, then by shrinking.
  const auto fit = [](int& lo, int& hi, int owner_then, int owner_now, int min_size) {
    const int overhang = std::max(0, hi - owner_then);
    const int excess = hi - (owner_now + overhang);
    if (excess <= 0) return;
    const int shift = std::min(excess, std::max(lo, 0));
    lo -= shift;
    hi -= shift;
    const int shrink = std::min(excess - shift, hi - lo - min_size);
    if (shrink > 0) hi -= shrink;
  };
  fit(bounds.a.x, bounds.b.x, placed_owner_size_.x, Owner()->size.x, min.x);
  fit(bounds.a.y, bounds.b.y, placed_owner_size_.y, Owner()->size.y, min.y);
  resizing_with_owner_ = true;
}

void TWindow::PlaceFor(const TRect& bounds, TPoint owner_size) {
  if (Owner() == nullptr) {
    Locate(bounds);
    return;
  }
  placed_ = true;
  placed_bounds_ = bounds;
  placed_owner_size_ = owner_size;
  TRect fitted;
  CalcBounds(fitted, TPoint{0, 0});
  Locate(fitted);
  // Cleared here as well, so a flag left set cannot make the next ordinary move go unrecorded.
  resizing_with_owner_ = false;
}

void TWindow::ChangeBounds(const TRect& bounds) {
  if (!resizing_with_owner_ && Owner() != nullptr) {
    placed_ = true;
    placed_bounds_ = bounds;
    placed_owner_size_ = Owner()->size;
  }
  resizing_with_owner_ = false;
  TGroup::ChangeBounds(bounds);
}

void TWindow::Zoom() {
  if (Owner() == nullptr) return;
  const TPoint full = Owner()->size;
  // Only the size is compared, so a window as large as its owner counts as zoomed wherever it
  // stands, and goes back to zoomRect.
  if (size != full) {
    zoomRect = GetBounds();
    Locate(TRect(TPoint{0, 0}, full));
  } else {
    Locate(zoomRect);
  }
}

TScrollBar* TWindow::StandardScrollBar(std::uint16_t scroll_options) {
  const TRect r = GetExtent();
  // In a 40 by 15 window the vertical bar covers column 39, rows 1 to 13, and the horizontal one
  // row 14, columns 2 to 37, leaving the corners to the frame.
  TRect bar = (scroll_options & sbVertical) ? TRect(r.b.x - 1, r.a.y + 1, r.b.x, r.b.y - 1)
                                            : TRect(r.a.x + 2, r.b.y - 1, r.b.x - 2, r.b.y);
  auto* sb = Insert(std::make_unique<TScrollBar>(bar));
  if (scroll_options & sbHandleKeyboard) sb->options |= ofPostProcess;
  return sb;
}
