/*
 * Gives the base behaviour of a node in the view tree, which holds its place relative to its owner
 * and reaches the rest through owner_. Drawing turns local positions into global ones, is clipped
 * by the owners and lands in the root group's screen buffer, its colours mapped through the
 * palettes on the way up. Events are asked of the owner, and an owner is focused before the view
 * inside it. The set of enabled commands is shared by all views, with a flag that notes a change.
 */
#include "tv/view.h"

#include <algorithm>

#include "tv/desktop.h"
#include "tv/group.h"
#include "tv/program.h"
#include "tv/stream/stream.h"

namespace {

TCommandSet InitialCommands() {
  TCommandSet set;
  set.EnableAll();
  for (TCommand c : {cmZoom, cmClose, cmResize, cmNext, cmPrev}) set.DisableCmd(c);
  return set;
}

// A local static is built at its first use, so the set is ready even while other globals are still
// being initialised.
TCommandSet& CurrentCommands() {
  static TCommandSet commands = InitialCommands();
  return commands;
}

bool command_set_changed = false;

}  // namespace

TView::TView(const TRect& bounds) : origin(bounds.a), size(bounds.b - bounds.a) {}

namespace {
// States that hold only while the program runs: Store leaves them out and the loading constructor
// masks them again, so no view is loaded as focused or modal.
constexpr std::uint16_t kPassingStates = sfActive | sfSelected | sfFocused | sfModal | sfDragging | sfExposed;
}  // namespace

// Reads the fields in the order and widths Store writes them; change both together, or the later
// fields are read from the wrong bytes.
TView::TView(TStream& s) {
  origin.x = s.ReadInt16();
  origin.y = s.ReadInt16();
  size.x = s.ReadInt16();
  size.y = s.ReadInt16();
  cursor.x = s.ReadInt16();
  cursor.y = s.ReadInt16();
  growMode = s.Read8();
  dragMode = s.Read8();
  helpCtx = s.Read16();
  state = static_cast<std::uint16_t>(s.Read16() & ~kPassingStates);
  options = s.Read16();
  eventMask = s.Read16();
}

std::unique_ptr<TView> TView::Load(TStream& s) { return std::make_unique<TView>(s); }

void TView::Store(TStream& s) const {
  for (int v : {origin.x, origin.y, size.x, size.y, cursor.x, cursor.y})
    s.WriteInt16(static_cast<std::int16_t>(v));
  s.Write8(growMode);
  s.Write8(dragMode);
  s.Write16(helpCtx);
  s.Write16(static_cast<std::uint16_t>(state & ~kPassingStates));
  s.Write16(options);
  s.Write16(eventMask);
}

void TView::ResolveLinks(TGroup&) {}

// The view's place in its own owner's list, or -1 for no view or one without an owner.
std::int16_t TView::SiblingIndex(const TView* view) {
  if (view == nullptr || view->owner_ == nullptr) return -1;
  return static_cast<std::int16_t>(view->owner_->IndexOf(view));
}

TView::~TView() {
  // Views never outlive their owner's list; clearing the program-wide
  // pointers keeps them from pointing at a destroyed view.
  if (StatusLine == this) StatusLine = nullptr;
  if (MenuBar == this) MenuBar = nullptr;
  if (static_cast<TView*>(Desktop) == this) Desktop = nullptr;
}

// --- Geometry -------------------------------------------------------------

TRect TView::GetBounds() const { return TRect(origin, origin + size); }

TRect TView::GetExtent() const { return TRect(0, 0, size.x, size.y); }

// Fits the size to SizeLimits and keeps the top left corner. std::clamp needs a lower bound no
// greater than the upper, so the least size wins a conflict: with min 16 and max 10, a width of 12
// becomes 16.
void TView::Locate(TRect bounds) {
  TPoint min, max;
  SizeLimits(min, max);
  bounds.b.x = bounds.a.x + std::clamp(bounds.Width(), min.x, std::max(min.x, max.x));
  bounds.b.y = bounds.a.y + std::clamp(bounds.Height(), min.y, std::max(min.y, max.y));
  if (!bounds.Equals(GetBounds())) ChangeBounds(bounds);
}

void TView::ChangeBounds(const TRect& bounds) {
  origin = bounds.a;
  size = bounds.b - bounds.a;
  DrawView();
}

void TView::CalcBounds(TRect& bounds, TPoint delta) {
  bounds = GetBounds();
  if (growMode & gfGrowRel) {
    // Relative windows keep their place but never leave the owner.
    if (owner_ != nullptr) {
      const TPoint s = owner_->size;
      // The move left stops at the owner's left edge. In an owner 80 wide, 70 to 90 moves by -10
      // to 60 to 80, but 5 to 95 moves only by -5 and still sticks out.
      if (bounds.b.x > s.x && s.x > 0) bounds.Move(std::max(-bounds.a.x, s.x - bounds.b.x), 0);
      if (bounds.b.y > s.y && s.y > 0) bounds.Move(0, std::max(-bounds.a.y, s.y - bounds.b.y));
    }
  } else {
    // The high flag alone stretches the view, both flags shift it: with delta.x 10, 2 to 12
    // becomes 2 to 22 or 12 to 22.
    if (growMode & gfGrowLoX) bounds.a.x += delta.x;
    if (growMode & gfGrowHiX) bounds.b.x += delta.x;
    if (growMode & gfGrowLoY) bounds.a.y += delta.y;
    if (growMode & gfGrowHiY) bounds.b.y += delta.y;
  }
  // Only the least size is kept here. A view is not cut to an owner that
  // has shrunk below it: the owner clips its drawing, and the view is whole
  // again once the owner regains its size.
  TPoint min, max;
  SizeLimits(min, max);
  bounds.b.x = bounds.a.x + std::max(bounds.Width(), min.x);
  bounds.b.y = bounds.a.y + std::max(bounds.Height(), min.y);
}

// An owned view may grow to its owner's size; with gfGrowRel or without an owner the limit is
// 32767, the largest coordinate Store can write.
void TView::SizeLimits(TPoint& min, TPoint& max) {
  min = {0, 0};
  if (owner_ != nullptr && !(growMode & gfGrowRel))
    max = owner_->size;
  else
    max = {32767, 32767};
  max.x = std::max(max.x, 0);
  max.y = std::max(max.y, 0);
}

void TView::GrowTo(int x, int y) { Locate(TRect(origin.x, origin.y, origin.x + x, origin.y + y)); }

void TView::MoveTo(int x, int y) { Locate(TRect(x, y, x + size.x, y + size.y)); }

// Adds the origins up to and including the root's: (2, 2) in a view at (10, 5) whose owner is a
// root at (0, 1) gives (12, 8).
TPoint TView::MakeGlobal(TPoint local) const {
  for (const TView* v = this; v != nullptr; v = v->owner_) local += v->origin;
  return local;
}

TPoint TView::MakeLocal(TPoint global) const {
  for (const TView* v = this; v != nullptr; v = v->owner_) global -= v->origin;
  return global;
}

bool TView::MouseInView(TPoint global) const { return GetExtent().Contains(MakeLocal(global)); }

bool TView::ContainsMouse(const TEvent& event) const {
  return GetState(sfVisible) && MouseInView(event.mouse.where);
}

// --- Drawing ----------------------------------------------------------------

void TView::Draw() {
  TDrawBuffer b;
  b.MoveChar(0, ' ', MapColor(1), size.x);
  WriteLine(0, 0, size.x, size.y, b);
}

void TView::DrawView() {
  // The application composes the whole screen after every event, so a view
  // only needs to be part of the tree to be shown; nothing is drawn here.
}

bool TView::Exposed() const {
  const TView* v = this;
  for (; v->owner_ != nullptr; v = v->owner_)
    if (!(v->state & sfVisible)) return false;
  return v == Application && (v->state & sfVisible);
}

// The buffer belongs to the root, if that is a group. In a tree with another root the result is
// null, and WriteLine draws nothing.
TScreenBuffer* TView::Screen() const {
  const TView* v = this;
  while (v->owner_ != nullptr) v = v->owner_;
  auto* root = dynamic_cast<const TGroup*>(v);
  return root == nullptr ? nullptr : const_cast<TGroup*>(root)->ScreenBuffer();
}

TRect TView::ClipRect() const {
  const TPoint g = MakeGlobal({0, 0});
  TRect r(g, g + size);
  if (owner_ != nullptr) r.Intersect(owner_->ClipRect());
  return r;
}

void TView::WriteLine(int x, int y, int w, int h, const TDrawBuffer& buf) {
  TScreenBuffer* screen = Screen();
  if (screen == nullptr) return;
  TRect clip = ClipRect();
  clip.Intersect(TRect(0, 0, screen->Width(), screen->Height()));
  if (clip.Empty()) return;
  const TPoint g = MakeGlobal({x, y});
  w = std::min(w, TDrawBuffer::kMaxWidth);
  for (int row = 0; row < h; ++row) {
    const int gy = g.y + row;
    if (gy < clip.a.y || gy >= clip.b.y) continue;
    // Columns of `buf` inside the clip. With g.x -3, w 10 and a clip from 0 to 80, columns 3 to 9
    // go to cells 0 to 6, so the index into `line` never falls below 0.
    const int from = std::max(0, clip.a.x - g.x);
    const int to = std::min(w, clip.b.x - g.x);
    TScreenCell* line = screen->Row(gy);
    for (int col = from; col < to; ++col) line[g.x + col] = buf[col];
  }
}

void TView::WriteBuf(int x, int y, int w, int h, const TDrawBuffer& buf) { WriteLine(x, y, w, h, buf); }

void TView::WriteChar(int x, int y, std::uint8_t ch, std::uint8_t color_index, int count) {
  if (count <= 0) return;
  TDrawBuffer b;
  b.MoveChar(0, ch, MapColor(color_index), count);
  WriteLine(x, y, count, 1, b);
}

void TView::WriteStr(int x, int y, std::string_view text, std::uint8_t color_index) {
  TDrawBuffer b;
  const int n = b.MoveStr(0, text, MapColor(color_index));
  WriteLine(x, y, n, 1, b);
}

// --- Colour -------------------------------------------------------------------

TPalette TView::GetPalette() const { return {}; }

// Each palette on the way up turns the index into one for the next owner; the value left at the
// root is the attribute. If entry 1 here is 6 and entry 6 of the owner's palette is 0x1F, index 1
// gives 0x1F. Entries count from 1, and an empty palette passes the index on.
std::uint8_t TView::MapColor(std::uint8_t index) const {
  for (const TView* v = this; v != nullptr; v = v->owner_) {
    const TPalette palette = v->GetPalette();
    if (palette.empty()) continue;
    if (index == 0 || index > palette.size()) return kErrorAttribute;
    index = palette[index - 1];
  }
  return index;
}

std::uint16_t TView::GetColor(std::uint16_t pair) const {
  const auto lo = MapColor(static_cast<std::uint8_t>(pair & 0xFF));
  // A high byte of 0 means no second colour and stays 0; a palette would map it to
  // kErrorAttribute.
  const auto hi = (pair >> 8) ? MapColor(static_cast<std::uint8_t>(pair >> 8)) : 0;
  return static_cast<std::uint16_t>(lo | (hi << 8));
}

// --- Events -------------------------------------------------------------------

void TView::HandleEvent(TEvent& event) {
  // A click on an unselected view focuses it and is used up by that, unless ofFirstClick lets it
  // through for further handling. When the focus is refused, the click is cleared either way.
  if (event.what == evMouseDown) {
    if (!(state & (sfSelected | sfDisabled)) && (options & ofSelectable)) {
      if (!Focus() || !(options & ofFirstClick)) ClearEvent(event);
    }
  }
}

void TView::ClearEvent(TEvent& event) {
  event.what = evNothing;
  // Message returns this pointer, so the sender learns which view took the event.
  event.message.infoPtr = this;
}

void TView::GetEvent(TEvent& event) {
  if (owner_ != nullptr)
    owner_->GetEvent(event);
  else
    event.what = evNothing;
}

void TView::PutEvent(const TEvent& event) {
  if (owner_ != nullptr) owner_->PutEvent(event);
}

// Waits for an event in `mask`, dropping others, and gives false once the button is released. It
// needs an owner that delivers events: without one GetEvent yields only evNothing.
bool TView::MouseEvent(TEvent& event, std::uint16_t mask) {
  do {
    GetEvent(event);
  } while (!(event.what & (mask | evMouseUp)));
  return event.what != evMouseUp;
}

bool TView::EventAvail() { return false; }

// --- State --------------------------------------------------------------------

void TView::SetState(std::uint16_t state_flags, bool enable) {
  if (enable)
    state |= state_flags;
  else
    state &= static_cast<std::uint16_t>(~state_flags);
  if (owner_ == nullptr) return;
  // The bit has already changed, so ResetCurrent sees the new state. A view being shown asks for a
  // reset only when the owner has no current view.
  if (state_flags & sfVisible) {
    if (!enable && owner_->Current() == this) owner_->ResetCurrent();
    if (enable && owner_->Current() == nullptr && (options & ofSelectable)) owner_->ResetCurrent();
  }
  if (state_flags & sfFocused) {
    Message(owner_, evBroadcast, enable ? cmReceivedFocus : cmReleasedFocus, this);
  }
}

void TView::Show() {
  if (!(state & sfVisible)) SetState(sfVisible, true);
}

void TView::Hide() {
  if (state & sfVisible) SetState(sfVisible, false);
}

void TView::Select() {
  if (!(options & ofSelectable)) return;
  if (options & ofTopSelect) MakeFirst();
  if (owner_ != nullptr) owner_->SetCurrent(this, TSelectMode::Normal);
}

// The owner must get the focus first, and its refusal ends the attempt. Then the owner's current
// view, if it has ofValidate, may keep the focus by failing Valid(cmReleasedFocus). A view already
// selected or modal answers true at once.
bool TView::Focus() {
  bool result = true;
  if (!(state & (sfSelected | sfModal))) {
    if (owner_ != nullptr) {
      result = owner_->Focus();
      if (result) {
        TView* current = owner_->Current();
        if (current == nullptr || !(current->options & ofValidate) || current->Valid(cmReleasedFocus))
          Select();
        else
          result = false;
      }
    }
  }
  return result;
}

void TView::MakeFirst() { PutInFrontOf(nullptr); }

void TView::PutInFrontOf(TView* target) {
  if (owner_ == nullptr || target == this) return;
  auto& list = owner_->subviews_;
  const int from = owner_->IndexOf(this);
  if (from < 0) return;
  std::unique_ptr<TView> self = std::move(list[static_cast<std::size_t>(from)]);
  list.erase(list.begin() + from);
  // Looked up after the erase, which shifts later entries down: moving A before D in A B C D
  // leaves B C D, finds D at 2 and gives B C A D.
  const int to = target == nullptr ? static_cast<int>(list.size()) : owner_->IndexOf(target);
  list.insert(list.begin() + (to < 0 ? static_cast<int>(list.size()) : to), std::move(self));
}

void TView::BlockCursor() { SetState(sfCursorIns, true); }
void TView::NormalCursor() { SetState(sfCursorIns, false); }
void TView::ShowCursor() { SetState(sfCursorVis, true); }
void TView::HideCursor() { SetState(sfCursorVis, false); }
void TView::SetCursor(int x, int y) { cursor = {x, y}; }

void TView::DragView(TEvent& event, std::uint8_t mode, TRect limits, TPoint min_size, TPoint max_size) {
  if (owner_ == nullptr || event.what != evMouseDown) return;
  SetState(sfDragging, true);
  // The high limits come after the low ones and win when the view is too large: with both x limits
  // set, a view 100 wide in 0 to 80 ends at -20.
  const auto clamp_origin = [&](TPoint o) {
    if (mode & dmLimitLoX) o.x = std::max(o.x, limits.a.x);
    if (mode & dmLimitLoY) o.y = std::max(o.y, limits.a.y);
    if (mode & dmLimitHiX) o.x = std::min(o.x, limits.b.x - size.x);
    if (mode & dmLimitHiY) o.y = std::min(o.y, limits.b.y - size.y);
    // The top row must stay reachable so the view can be dragged back.
    o.x = std::clamp(o.x, limits.a.x - size.x + 1, std::max(limits.a.x, limits.b.x - 1));
    o.y = std::clamp(o.y, limits.a.y, std::max(limits.a.y, limits.b.y - 1));
    return o;
  };
  if (mode & dmDragMove) {
    // The distance from the mouse to the origin stays fixed, in the owner's coordinates because
    // the view's own move with it. Gripped at (14, 5) with origin (10, 5) it is (-4, 0), so a
    // mouse at (20, 8) asks for origin (16, 8).
    const TPoint grip = origin - owner_->MakeLocal(event.mouse.where);
    while (MouseEvent(event, evMouseMove)) {
      const TPoint o = clamp_origin(owner_->MakeLocal(event.mouse.where) + grip);
      Locate(TRect(o, o + size));
    }
  } else if (mode & dmDragGrow) {
    const TPoint grip = size - owner_->MakeLocal(event.mouse.where);
    while (MouseEvent(event, evMouseMove)) {
      TPoint s = owner_->MakeLocal(event.mouse.where) + grip;
      s.x = std::clamp(s.x, min_size.x, std::max(min_size.x, max_size.x));
      s.y = std::clamp(s.y, min_size.y, std::max(min_size.y, max_size.y));
      Locate(TRect(origin, origin + s));
    }
  }
  SetState(sfDragging, false);
}

// --- Modal work -----------------------------------------------------------------

TCommand TView::Execute() { return cmCancel; }

// Hands the command to the nearest modal view up the chain. The test against `this` stops a modal
// view that has no EndModal of its own from calling itself without end.
void TView::EndModal(TCommand command) {
  TView* top = TopView();
  if (top != nullptr && top != this) top->EndModal(command);
}

bool TView::Valid(TCommand) { return true; }

TView* TView::TopView() {
  TView* v = this;
  while (v != nullptr && !(v->state & sfModal)) v = v->owner_;
  return v;
}

// --- Data -------------------------------------------------------------------------

std::size_t TView::DataSize() { return 0; }
void TView::GetData(void*) {}
void TView::SetData(const void*) {}

// --- Commands -------------------------------------------------------------------

bool TView::CommandEnabled(TCommand command) { return CurrentCommands().Has(command); }

void TView::EnableCommand(TCommand command) {
  if (!CurrentCommands().Has(command)) {
    CurrentCommands().EnableCmd(command);
    command_set_changed = true;
  }
}

void TView::DisableCommand(TCommand command) {
  if (CurrentCommands().Has(command)) {
    CurrentCommands().DisableCmd(command);
    command_set_changed = true;
  }
}

void TView::EnableCommands(const TCommandSet& commands) {
  // Works on a copy, so that SetCommands can compare old and new and raises the flag only for a
  // real difference.
  TCommandSet next = CurrentCommands();
  next.EnableCmd(commands);
  SetCommands(next);
}

void TView::DisableCommands(const TCommandSet& commands) {
  TCommandSet next = CurrentCommands();
  next.DisableCmd(commands);
  SetCommands(next);
}

void TView::GetCommands(TCommandSet& commands) { commands = CurrentCommands(); }

void TView::SetCommands(const TCommandSet& commands) {
  if (!(CurrentCommands() == commands)) {
    CurrentCommands() = commands;
    command_set_changed = true;
  }
}

bool TView::TakeCommandSetChanged() {
  const bool changed = command_set_changed;
  command_set_changed = false;
  return changed;
}

// Raises the flag even if the set was already the initial one.
void TView::ResetCommands() {
  CurrentCommands() = InitialCommands();
  command_set_changed = true;
}

// --- Owner chain ----------------------------------------------------------------

TView* TView::NextView() const {
  if (owner_ == nullptr) return nullptr;
  const int i = owner_->IndexOf(this);
  const auto& list = owner_->Subviews();
  return (i >= 0 && i + 1 < static_cast<int>(list.size())) ? list[static_cast<std::size_t>(i) + 1].get()
                                                           : nullptr;
}

TView* TView::PrevView() const {
  if (owner_ == nullptr) return nullptr;
  const int i = owner_->IndexOf(this);
  return i > 0 ? owner_->Subviews()[static_cast<std::size_t>(i - 1)].get() : nullptr;
}

std::uint16_t TView::GetHelpCtx() { return helpCtx; }

// Delivers the event directly, not through a queue, so the answer is ready on return: the infoPtr
// left by ClearEvent, or null when nobody cleared the event. A broadcast that handlers leave
// uncleared therefore gives null.
void* Message(TView* receiver, std::uint16_t what, TCommand command, void* info) {
  if (receiver == nullptr) return nullptr;
  TEvent event;
  event.what = what;
  event.message.command = command;
  event.message.infoPtr = info;
  receiver->HandleEvent(event);
  return event.what == evNothing ? event.message.infoPtr : nullptr;
}
