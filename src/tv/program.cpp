#include "tv/program.h"

#include <algorithm>
#include <chrono>

#include "tv/desktop.h"
#include "tv/status_line.h"
#include "tv/window.h"

TProgram* Application = nullptr;
TDeskTop* Desktop = nullptr;
TView* StatusLine = nullptr;
TView* MenuBar = nullptr;

TProgram::TProgram(Terminal& terminal) : TGroup(TRect(TPoint{0, 0}, terminal.Size())), terminal_(terminal) {
  Application = this;
  state = sfVisible | sfSelected | sfFocused | sfModal | sfExposed | sfActive;
  options = 0;
  screen_.Resize(size.x, size.y);
  ResetCommands();
}

TProgram::~TProgram() {
  // The views go before the globals that point at them.
  while (!Subviews().empty()) Delete(Last());
  doomed_.clear();
  Desktop = nullptr;
  StatusLine = nullptr;
  MenuBar = nullptr;
  if (Application == this) Application = nullptr;
}

void TProgram::InitViews() {
  if (views_initialised_) return;
  views_initialised_ = true;
  std::unique_ptr<TView> status = InitStatusLine(GetExtent());
  std::unique_ptr<TView> menu = InitMenuBar(GetExtent());
  TRect r = GetExtent();
  if (menu) r.a.y = std::min(r.b.y, r.a.y + 1);
  if (status) r.b.y = std::max(r.a.y, r.b.y - 1);
  std::unique_ptr<TDeskTop> desk = InitDeskTop(r);
  if (desk) Desktop = Insert(std::move(desk));
  if (status) StatusLine = Insert(std::move(status));
  if (menu) MenuBar = Insert(std::move(menu));
  if (Desktop != nullptr) SetCurrent(Desktop, TSelectMode::Normal);
}

std::unique_ptr<TView> TProgram::InitStatusLine(TRect) { return nullptr; }

std::unique_ptr<TView> TProgram::InitMenuBar(TRect) { return nullptr; }

std::unique_ptr<TDeskTop> TProgram::InitDeskTop(TRect bounds) { return std::make_unique<TDeskTop>(bounds); }

void TProgram::Run() {
  InitViews();
  Execute();
}

void TProgram::DeliverCommandSetChange() {
  if (TakeCommandSetChanged()) Message(this, evBroadcast, cmCommandSetChanged, nullptr);
}

void TProgram::DestroyDoomed() { doomed_.clear(); }

void TProgram::DestroyLater(std::unique_ptr<TView> view) {
  if (view) doomed_.push_back(std::move(view));
}

void TProgram::GetEvent(TEvent& event) {
  if (pending_) {
    event = *pending_;
    pending_.reset();
  } else {
    if (ExecViewDepth() == 0) DestroyDoomed();
    DeliverCommandSetChange();
    // Input that has come already is handled before a frame is shown: keys
    // that arrive together get one frame, not one each (288 Page Down in
    // one read would otherwise send 288 screens). A flood of input still
    // shows a frame every kLongestWithoutFrame.
    const auto now = std::chrono::steady_clock::now();
    if ((held_.empty() && !terminal_.InputPending()) || now - last_frame_ >= kLongestWithoutFrame) {
      Idle();
      Flush();
      last_frame_ = now;
    }
    TInput input;
    if (held_.empty()) {
      input = terminal_.Read(-1);
    } else {
      input.kind = TInput::Kind::Event;
      input.event = held_.front();
      held_.pop_front();
    }
    event = TEvent{};
    switch (input.kind) {
      case TInput::Kind::None:
        break;
      case TInput::Kind::Resize:
        SetScreenSize(terminal_.Size());
        break;
      case TInput::Kind::Terminate:
        OnTerminate(input.signal);
        throw TTerminateRequest(input.signal);
      case TInput::Kind::Event:
        event = input.event;
        break;
    }
  }
  // The status line turns its keys into commands before any other view sees
  // them, also while a modal view runs.
  if (StatusLine != nullptr) {
    // A hint tells what the last key did; the next press is something new.
    if (event.what & (evKeyDown | evMouseDown))
      if (auto* line = dynamic_cast<TStatusLine*>(StatusLine)) line->SetHint(std::string());
    if (event.what == evKeyDown ||
        (event.what == evMouseDown && ViewAt(MakeLocal(event.mouse.where)) == StatusLine))
      StatusLine->HandleEvent(event);
  }
}

void TProgram::PutEvent(const TEvent& event) { pending_ = event; }

bool TProgram::KeyPressedMeanwhile(TKeyCode key) {
  for (;;) {
    const TInput input = terminal_.Read(0);
    switch (input.kind) {
      case TInput::Kind::None:
        return false;
      case TInput::Kind::Resize:
        SetScreenSize(terminal_.Size());
        break;
      case TInput::Kind::Terminate:
        OnTerminate(input.signal);
        throw TTerminateRequest(input.signal);
      case TInput::Kind::Event:
        if (input.event.what == evKeyDown && input.event.keyDown.keyCode == key) {
          // What was typed before the key belongs to what it stops.
          held_.clear();
          return true;
        }
        held_.push_back(input.event);
        break;
    }
  }
}

void TProgram::DropPendingInput() {
  if (pending_ && (pending_->what & (evKeyDown | evMouse | evPaste)) != 0) pending_.reset();
  held_.clear();
  terminal_.DropPendingInput();
}

void TProgram::HandleEvent(TEvent& event) {
  TGroup::HandleEvent(event);
  if (event.what == evCommand && event.message.command == cmQuit) {
    QuitRequested();
    ClearEvent(event);
  }
}

void TProgram::QuitRequested() { EndModal(cmQuit); }

TPalette TProgram::GetPalette() const { return ApplicationPalette(terminal_.ColorMode()); }

void TProgram::Idle() {}

void TProgram::OnTerminate(int) {}

TWindow* TProgram::InsertWindow(std::unique_ptr<TWindow> window) {
  window = ValidView(std::move(window));
  if (!window || Desktop == nullptr) return nullptr;
  return Desktop->Insert(std::move(window));
}

TCommand TProgram::ExecuteDialog(std::unique_ptr<TView> dialog, void* data) {
  std::unique_ptr<TView> view = ValidView(std::move(dialog));
  if (!view || Desktop == nullptr) return cmCancel;
  if (data != nullptr) view->SetData(data);
  const TCommand result = Desktop->ExecView(view);
  if (result != cmCancel && data != nullptr && view) view->GetData(data);
  return result;
}

void TProgram::SetScreenSize(TPoint new_size) {
  new_size.x = std::max(new_size.x, 0);
  new_size.y = std::max(new_size.y, 0);
  screen_.Resize(new_size.x, new_size.y);
  origin = {0, 0};
  size = new_size;
  const int w = new_size.x;
  const int h = new_size.y;
  if (MenuBar != nullptr) MenuBar->ChangeBounds(TRect(0, 0, w, std::min(1, h)));
  if (StatusLine != nullptr) StatusLine->ChangeBounds(TRect(0, std::max(0, h - 1), w, h));
  if (Desktop != nullptr) {
    const int top = MenuBar != nullptr ? std::min(1, h) : 0;
    const int bottom = std::max(top, StatusLine != nullptr ? h - 1 : h);
    Desktop->ChangeBounds(TRect(0, top, w, bottom));
  }
}

void TProgram::Compose() {
  if (screen_.Width() != size.x || screen_.Height() != size.y) screen_.Resize(size.x, size.y);
  for (int y = 0; y < screen_.Height(); ++y) {
    TScreenCell* row = screen_.Row(y);
    std::fill(row, row + screen_.Width(), TScreenCell{' ', 0x07});
  }
  Draw();
}

void TProgram::Flush() {
  Compose();
  const TCursorPlace place = CursorPlace();
  terminal_.Show(screen_, place.where, place.shape);
  ++frames_shown_;
}

TProgram::TCursorPlace TProgram::CursorPlace() const {
  // The cursor stands where the focus is, so that a screen reader or a
  // braille display following it reads the focused thing: at the cursor
  // place of the innermost view of the focused chain whose place is on the
  // screen. It shows only where that view is the focused one and shows a
  // cursor (a field being typed in); elsewhere it is hidden there.
  TCursorPlace place;
  const TView* placed = nullptr;
  const TView* v = this;
  for (auto* g = dynamic_cast<const TGroup*>(v); g != nullptr && g->CursorChild() != nullptr;
       g = dynamic_cast<const TGroup*>(v)) {
    v = g->CursorChild();
    if (!v->Exposed()) break;
    const TPoint where = v->MakeGlobal(v->cursor);
    if (v->ClipRect().Contains(where)) {
      place.where = where;
      placed = v;
    }
  }
  if (placed == v && v != this && (v->state & sfCursorVis) && (v->state & sfFocused))
    place.shape = (v->state & sfCursorIns) ? TCursorShape::Block : TCursorShape::Underline;
  return place;
}

TApplication::TApplication(Terminal& terminal) : TProgram(terminal) {}

TApplication::~TApplication() = default;
