/*
 * Keeps an ordered list of owned subviews and turns calls on the group into calls on them: drawing
 * runs from bottom to top, a mouse event goes to the topmost view under it, and keys, pastes and
 * commands pass through three phases around the current view. Insertion and removal keep owner
 * pointers, active state and the current view in step with the list. A modal run inserts a view,
 * loops until its end command is accepted, then brings back the former current view. Event
 * delivery and validation walk a copy of the list and test membership by pointer, because handlers
 * may change it.
 */
#include "tv/group.h"

#include <algorithm>
#include <cstdint>

#include "tv/program.h"
#include "tv/stream/stream.h"

namespace {

// The depth of nested ExecView loops (ExecViewDepth).
int exec_depth = 0;

// ExecView clears ofSelectable on the view it runs, so while it runs this test also keeps that
// view out of Insert's automatic selection, ResetCurrent and FindNext.
bool IsSelectableTarget(const TView* v) {
  return (v->state & sfVisible) && !(v->state & sfDisabled) && (v->options & ofSelectable);
}

}  // namespace

int ExecViewDepth() { return exec_depth; }

TGroup::TGroup(const TRect& bounds) : TView(bounds) {
  options |= ofSelectable | ofBuffered;
  eventMask = 0xFFFF;
}

TGroup::TGroup(TStream& s) : TView(s) {
  const int count = s.ReadInt16();
  std::vector<TView*> loaded;
  for (int i = 0; i < count && s.Status() == stOk; ++i) {
    std::unique_ptr<TStreamable> object = s.Get();
    auto* view = dynamic_cast<TView*>(object.get());
    // Ownership stays with `object` until the cast has succeeded, so an object of another type is
    // freed when the loop breaks.
    if (view == nullptr) {
      // Anything but a view here means the stream is not what it claims.
      s.Error(stGetError);
      break;
    }
    (void)object.release();
    loaded.push_back(Insert(std::unique_ptr<TView>(view)));
  }
  const int current = s.ReadInt16();
  // Links are resolved only after the last insertion, so a view can refer to one stored after it.
  for (TView* v : loaded) v->ResolveLinks(*this);
  // Insert has already made the last selectable view current; a stored index in range replaces
  // that choice, while -1 (no current view when stored) leaves it.
  if (current >= 0 && current < static_cast<int>(subviews_.size())) {
    TView* v = subviews_[static_cast<std::size_t>(current)].get();
    if (IsSelectableTarget(v)) SetCurrent(v, TSelectMode::Normal);
  }
}

std::unique_ptr<TGroup> TGroup::Load(TStream& s) { return std::make_unique<TGroup>(s); }

void TGroup::Store(TStream& s) const {
  TView::Store(s);
  s.WriteInt16(static_cast<std::int16_t>(subviews_.size()));
  for (const auto& v : subviews_) s.Put(v.get());
  s.WriteInt16(static_cast<std::int16_t>(IndexOf(current_)));
}

TGroup::~TGroup() {
  current_ = nullptr;
  cursor_holder_ = nullptr;
  // The view on top goes first.
  while (!subviews_.empty()) {
    // The view leaves the list and loses its owner before it is destroyed, so its destructor finds
    // neither itself in the group nor a group to call back.
    std::unique_ptr<TView> v = std::move(subviews_.back());
    subviews_.pop_back();
    v->owner_ = nullptr;
    v.reset();
  }
}

int TGroup::IndexOf(const TView* view) const {
  for (std::size_t i = 0; i < subviews_.size(); ++i)
    if (subviews_[i].get() == view) return static_cast<int>(i);
  return -1;
}

TView* TGroup::Insert(std::unique_ptr<TView> view) { return InsertBefore(std::move(view), nullptr); }

TView* TGroup::InsertBefore(std::unique_ptr<TView> view, TView* target) {
  if (!view) return nullptr;
  TView* v = view.get();
  // Centring uses the group's size at this moment: a view 30 wide in a group 80 wide gets x = 25.
  // It also overrides the origin of a view loaded from a stream.
  if (v->options & ofCenterX) v->origin.x = (size.x - v->size.x) / 2;
  if (v->options & ofCenterY) v->origin.y = (size.y - v->size.y) / 2;
  v->owner_ = this;
  // A target that is not in this group gives -1, as null does, and the view goes on top.
  const int at = target == nullptr ? -1 : IndexOf(target);
  if (at < 0)
    subviews_.push_back(std::move(view));
  else
    subviews_.insert(subviews_.begin() + at, std::move(view));
  if (state & sfActive) v->SetState(sfActive, true);
  if (IsSelectableTarget(v)) SetCurrent(v, TSelectMode::Normal);
  return v;
}

std::unique_ptr<TView> TGroup::Remove(TView* view) {
  const int i = view == nullptr ? -1 : IndexOf(view);
  if (i < 0) return nullptr;
  // A modal loop that runs on the view ends: it has nothing left to read
  // its events from.
  if (view->state & sfModal) view->EndModal(cmCancel);
  if (cursor_holder_ == view) cursor_holder_ = nullptr;
  const bool was_current = current_ == view;
  // Done while the view is still in the list, so that it loses its focused and selected flags. A
  // successor is sought only after the erase, or ResetCurrent could pick the same view again.
  if (was_current) SetCurrent(nullptr, TSelectMode::Normal);
  std::unique_ptr<TView> taken = std::move(subviews_[static_cast<std::size_t>(i)]);
  subviews_.erase(subviews_.begin() + i);
  taken->owner_ = nullptr;
  if (taken->state & sfActive) taken->SetState(sfActive, false);
  if (was_current) ResetCurrent();
  return taken;
}

void TGroup::Delete(TView* view) {
  // Must be worked out before Remove, after which IndexOf no longer finds the view.
  const bool running = (view != nullptr) && (view->state & sfModal) && IndexOf(view) >= 0;
  std::unique_ptr<TView> taken = Remove(view);
  // Its loop is still on the stack: it goes when the program is back in its
  // main loop.
  if (running && taken && Application != nullptr) Application->DestroyLater(std::move(taken));
}

TCommand TGroup::ExecView(std::unique_ptr<TView>& view) {
  if (!view) return cmCancel;
  TView* const run = view.get();
  const std::uint16_t save_options = run->options;
  TView* const save_current = current_;
  // Without this, Insert would select the view in Normal mode and clear sfSelected on the former
  // current view. Enter mode below leaves that flag set, and Leave mode relies on it at the end.
  run->options &= static_cast<std::uint16_t>(~ofSelectable);
  run->SetState(sfModal, true);
  Insert(std::move(view));
  SetCurrent(run, TSelectMode::Enter);

  // Whatever ends the loop (a return or an exception), the view is taken out
  // of the group again and given back, unless it left the group meanwhile.
  struct Restore {
    TGroup* group;
    TView* run;
    std::unique_ptr<TView>& view;
    std::uint16_t options;
    TView* current;
    ~Restore() {
      --exec_depth;
      // IndexOf only compares addresses, so this is valid even if `run` has been destroyed. When
      // the view has left the group, `view` stays null.
      if (group->IndexOf(run) >= 0) {
        // Cleared before Remove, which would otherwise end the modal state a second time with
        // cmCancel.
        run->SetState(sfModal, false);
        view = group->Remove(run);
        run->options = options;
      }
      // Remove may have made another view current through ResetCurrent; this puts the saved one
      // back, provided it is still in the group.
      if (current != nullptr && group->IndexOf(current) >= 0) group->SetCurrent(current, TSelectMode::Leave);
    }
  } restore{this, run, view, save_options, save_current};
  ++exec_depth;
  return run->Execute();
}

// A command that Valid refuses does not end the run: endState returns to 0 and events are read
// again.
TCommand TGroup::Execute() {
  do {
    endState = 0;
    do {
      TEvent event;
      GetEvent(event);
      HandleEvent(event);
    } while (endState == 0);
  } while (!Valid(endState));
  return endState;
}

void TGroup::EndModal(TCommand command) {
  if (state & sfModal)
    endState = command;
  else
    TView::EndModal(command);
}

bool TGroup::Valid(TCommand command) {
  // Losing the focus concerns the current view alone, and only if it asks for validation; other
  // commands need the consent of every subview still present.
  if (command == cmReleasedFocus) {
    if (current_ != nullptr && (current_->options & ofValidate)) return current_->Valid(command);
    return true;
  }
  // A snapshot: a view's Valid may show a dialog, which inserts into groups.
  std::vector<TView*> views;
  for (auto& v : subviews_) views.push_back(v.get());
  for (TView* v : views)
    if (IndexOf(v) >= 0 && !v->Valid(command)) return false;
  return true;
}

void TGroup::DrawSubview(TView* v) {
  v->Draw();
  if (!(v->state & sfShadow)) return;
  // The shadow: two columns to the right and one row below, offset by one
  // row and two columns, darkening what lies there.
  TScreenBuffer* screen = ScreenBuffer();
  if (screen == nullptr) return;
  TRect clip = ClipRect();
  // The cells are written directly through At, so the area must also be cut to the screen itself.
  clip.Intersect(TRect(0, 0, screen->Width(), screen->Height()));
  const TPoint g = v->MakeGlobal({0, 0});
  // The right and lower bounds are exclusive. A view at (10, 5) of 20 by 6 cells gets the strips x
  // 30 to 31, y 6 to 11, and x 12 to 29, y 11; they do not overlap.
  const TRect right(g.x + v->size.x, g.y + 1, g.x + v->size.x + 2, g.y + v->size.y + 1);
  const TRect below(g.x + 2, g.y + v->size.y, g.x + v->size.x, g.y + v->size.y + 1);
  for (TRect r : {right, below}) {
    r.Intersect(clip);
    for (int y = r.a.y; y < r.b.y; ++y)
      for (int x = r.a.x; x < r.b.x; ++x) screen->At(x, y).attr = kShadowAttribute;
  }
}

void TGroup::Draw() {
  for (auto& v : subviews_)
    if (v->state & sfVisible) DrawSubview(v.get());
}

void TGroup::Redraw() { DrawView(); }

// The request climbs the owners until one overrides this; a chain without such an owner gives
// null, and DrawSubview then skips the shadow.
TScreenBuffer* TGroup::ScreenBuffer() { return owner_ != nullptr ? owner_->ScreenBuffer() : nullptr; }

void TGroup::HandleEvent(TEvent& event) {
  TView::HandleEvent(event);
  if (event.what == evNothing) return;

  const auto deliver = [&](TView* v) {
    if (v == nullptr || event.what == evNothing) return;
    // Disabled views are still offered the remaining kinds of event, such as broadcasts.
    if ((v->state & sfDisabled) && (event.what & (evMouse | evKeyboard | evPaste | evCommand))) return;
    switch (phase) {
      case Phase::PreProcess:
        if (!(v->options & ofPreProcess)) return;
        break;
      case Phase::PostProcess:
        if (!(v->options & ofPostProcess)) return;
        break;
      case Phase::Focused:
        break;
    }
    if (event.what & v->eventMask) v->HandleEvent(event);
  };
  // Subviews can come and go while an event is handled; work on a snapshot
  // and skip the views that have left meanwhile.
  const auto each = [&](auto&& fn) {
    std::vector<TView*> views;
    views.reserve(subviews_.size());
    for (auto& v : subviews_) views.push_back(v.get());
    for (TView* v : views) {
      if (event.what == evNothing) return;
      if (IndexOf(v) >= 0) fn(v);
    }
  };

  // A current view that also has ofPreProcess or ofPostProcess can see the same event more than
  // once, unless a handler clears it first.
  if (event.what & (evKeyboard | evPaste | evCommand)) {
    phase = Phase::PreProcess;
    each(deliver);
    phase = Phase::Focused;
    deliver(current_);
    phase = Phase::PostProcess;
    each(deliver);
    phase = Phase::Focused;
  } else if (event.what & evMouse) {
    phase = Phase::Focused;
    deliver(ViewAt(MakeLocal(event.mouse.where)));
  } else {
    phase = Phase::Focused;
    each(deliver);
  }
}

TView* TGroup::ViewAt(TPoint local) {
  // The search runs from the top down. A disabled view is found too, so it swallows a click
  // instead of passing it to the view beneath.
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
    TView* v = it->get();
    if ((v->state & sfVisible) && v->GetBounds().Contains(local)) return v;
  }
  return nullptr;
}

void TGroup::ChangeBounds(const TRect& bounds) {
  // The change in size, not in position: growing from 80 by 25 to 100 by 30 gives (20, 5), from
  // which CalcBounds derives the new place of a subview. A plain move leaves the subviews' bounds
  // alone, as they are relative to the group.
  const TPoint delta = (bounds.b - bounds.a) - size;
  if (delta.x == 0 && delta.y == 0) {
    TView::ChangeBounds(bounds);
    return;
  }
  origin = bounds.a;
  size = bounds.b - bounds.a;
  for (auto& v : subviews_) {
    TRect r;
    v->CalcBounds(r, delta);
    v->ChangeBounds(r);
  }
  DrawView();
}

void TGroup::SetState(std::uint16_t state_flags, bool enable) {
  TView::SetState(state_flags, enable);
  if (state_flags & (sfActive | sfDragging)) {
    for (auto& v : subviews_) v->SetState(state_flags & (sfActive | sfDragging), enable);
  }
  // Focus follows a single chain, so only the current view receives it, whereas the active and
  // dragging states go to all subviews.
  if ((state_flags & sfFocused) && current_ != nullptr) current_->SetState(sfFocused, enable);
}

void TGroup::GetEvent(TEvent& event) { TView::GetEvent(event); }

void TGroup::PutEvent(const TEvent& event) { TView::PutEvent(event); }

std::size_t TGroup::DataSize() {
  std::size_t n = 0;
  for (auto& v : subviews_) n += v->DataSize();
  return n;
}

// The record is the subviews' data packed in insertion order without padding: sizes 2, 4 and 1 lie
// at offsets 0, 2 and 6. `rec` must hold DataSize() bytes, and reordering the subviews changes the
// layout.
void TGroup::GetData(void* rec) {
  auto* p = static_cast<unsigned char*>(rec);
  for (auto& v : subviews_) {
    v->GetData(p);
    p += v->DataSize();
  }
}

void TGroup::SetData(const void* rec) {
  const auto* p = static_cast<const unsigned char*>(rec);
  for (auto& v : subviews_) {
    v->SetData(p);
    p += v->DataSize();
  }
}

void TGroup::ForEach(const std::function<void(TView*)>& fn) {
  for (auto& v : subviews_) fn(v.get());
}

TView* TGroup::FirstThat(const std::function<bool(TView*)>& pred) {
  for (auto& v : subviews_)
    if (pred(v.get())) return v.get();
  return nullptr;
}

// The old view gives up the focus before the new one gets it, and neither changes focus unless the
// group itself is focused. `view` may be null, but is not checked for being in the group.
void TGroup::SetCurrent(TView* view, TSelectMode mode) {
  if (current_ == view) return;
  // The focus moves: the cursor follows it from now on.
  cursor_holder_ = nullptr;
  const bool focused = (state & sfFocused) != 0;
  if (current_ != nullptr) {
    if (focused) current_->SetState(sfFocused, false);
    if (mode != TSelectMode::Enter) current_->SetState(sfSelected, false);
  }
  TView* const previous = current_;
  current_ = view;
  (void)previous;
  if (view != nullptr) {
    if (mode != TSelectMode::Leave) view->SetState(sfSelected, true);
    if (focused) view->SetState(sfFocused, true);
  }
}

void TGroup::ResetCurrent() {
  TView* top = nullptr;
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it)
    if (IsSelectableTarget(it->get())) {
      top = it->get();
      break;
    }
  SetCurrent(top, TSelectMode::Normal);
}

TView* TGroup::FindNext(bool forwards) const {
  const int n = static_cast<int>(subviews_.size());
  if (n == 0) return nullptr;
  int start = IndexOf(current_);
  // With no current view the start is chosen so that the first step lands on index 0 forwards, or
  // on n - 1 backwards.
  if (start < 0) start = forwards ? n - 1 : 0;
  for (int step = 1; step <= n; ++step) {
    // The second modulo keeps the index from going negative: with n = 4, one step back from 0
    // gives -1, then 3. The last step returns to the start, so a sole selectable view that is
    // already current yields null.
    const int i = ((start + (forwards ? step : -step)) % n + n) % n;
    TView* v = subviews_[static_cast<std::size_t>(i)].get();
    if (IsSelectableTarget(v)) return v == current_ ? nullptr : v;
  }
  return nullptr;
}

void TGroup::SelectNext(bool forwards) {
  if (TView* v = FindNext(forwards)) v->Select();
}

bool TGroup::FocusNext(bool forwards) {
  TView* v = FindNext(forwards);
  // Having nowhere to go counts as success; false means that the view found did not take the
  // focus.
  return v == nullptr || v->Focus();
}

std::uint16_t TGroup::GetHelpCtx() {
  std::uint16_t h = hcNoContext;
  if (current_ != nullptr) h = current_->GetHelpCtx();
  // The current view's context wins, and the group's own serves only when that one has none.
  return h == hcNoContext ? TView::GetHelpCtx() : h;
}
