// Groups and the program loop: focus and Tab order, the posted-event slot,
// nested modal loops, the command set and resizing.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tv/desktop.h"
#include "tv/dialog.h"
#include "tv/program.h"
#include "tv/terminal/memory_terminal.h"
#include "tv/window.h"

namespace {

// A selectable view that records the printable keys and the commands it
// receives, and runs `on_command` for each command.
class Probe : public TView {
 public:
  Probe(const TRect& r, std::string name, std::vector<std::string>* log)
      : TView(r), name_(std::move(name)), log_(log) {
    options |= ofSelectable;
    eventMask |= evBroadcast;
  }
  void HandleEvent(TEvent& event) override {
    TView::HandleEvent(event);
    if (event.what == evCommand) {
      log_->push_back(name_ + ":cmd" + std::to_string(event.message.command));
      if (on_command) on_command(event);
    } else if (event.what == evKeyDown && event.keyDown.charCode() >= 0x20) {
      log_->push_back(name_ + ":key" + std::string(1, static_cast<char>(event.keyDown.charCode())));
      ClearEvent(event);
    } else if (event.what == evBroadcast && event.message.command == cmCommandSetChanged && log_changes) {
      log_->push_back(name_ + ":changed");
    }
  }
  std::function<void(TEvent&)> on_command;
  bool log_changes = false;

 private:
  std::string name_;
  std::vector<std::string>* log_;
};

struct Fixture {
  MemoryTerminal term{40, 12};
  TApplication app{term};
  std::vector<std::string> log;
  Fixture() { app.InitViews(); }
};

TEST(Group, InsertionOrderIsTabOrderAndTheLastSelectableIsCurrent) {
  Fixture f;
  auto window = std::make_unique<TWindow>(TRect(0, 0, 30, 10), "W", 1);
  auto* a = window->Insert(std::make_unique<Probe>(TRect(1, 1, 5, 2), "a", &f.log));
  auto* b = window->Insert(std::make_unique<Probe>(TRect(1, 2, 5, 3), "b", &f.log));
  auto* c = window->Insert(std::make_unique<Probe>(TRect(1, 3, 5, 4), "c", &f.log));
  auto* w = f.app.InsertWindow(std::move(window));
  EXPECT_EQ(w->Current(), c);
  EXPECT_TRUE(c->GetState(sfFocused));
  w->SelectNext(true);
  EXPECT_EQ(w->Current(), a);  // wraps to the first
  EXPECT_TRUE(a->GetState(sfFocused));
  EXPECT_FALSE(c->GetState(sfFocused));
  w->SelectNext(false);
  EXPECT_EQ(w->Current(), c);
  b->state |= sfDisabled;
  w->SelectNext(false);
  EXPECT_EQ(w->Current(), a);  // the disabled view is passed over

  // Tab and Shift+Tab through the event loop, then a key reaches the focus.
  f.term.PushKey(kbTab);
  f.term.PushKey(kbShiftTab);
  f.term.PushKey(kbShiftTab);
  f.term.PushKey('z');
  f.term.PushEvent(TEvent::Command(cmQuit));
  f.app.Run();
  EXPECT_EQ(w->Current(), c);
  EXPECT_EQ(f.log, std::vector<std::string>({"c:keyz", "c:cmd1"}));
}

TEST(Group, APostedEventComesFirstAndASecondPostReplacesIt) {
  Fixture f;
  auto* p = Desktop->Insert(std::make_unique<Probe>(TRect(0, 0, 5, 1), "p", &f.log));
  p->on_command = [&](TEvent& e) {
    if (e.message.command == 400) {
      f.app.PutEvent(TEvent::Command(500));
      f.app.PutEvent(TEvent::Command(501));  // replaces 500
    }
  };
  f.term.PushEvent(TEvent::Command(400));
  f.term.PushKey('k');
  f.term.PushEvent(TEvent::Command(cmQuit));
  f.app.PutEvent(TEvent::Command(300));  // comes before the queued input
  f.app.Run();
  EXPECT_EQ(f.log, std::vector<std::string>({"p:cmd300", "p:cmd400", "p:cmd501", "p:keyk", "p:cmd1"}));
}

TEST(Group, NestedModalLoopsEndInnermostFirst) {
  Fixture f;
  auto held_outer = std::make_unique<TWindow>(TRect(0, 0, 30, 10), "Outer", 0);
  TWindow& outer = *held_outer;
  auto* op = outer.Insert(std::make_unique<Probe>(TRect(1, 1, 5, 2), "outer", &f.log));
  auto held_inner = std::make_unique<TWindow>(TRect(2, 2, 20, 8), "Inner", 0);
  TWindow& inner = *held_inner;
  auto* ip = inner.Insert(std::make_unique<Probe>(TRect(1, 1, 5, 2), "inner", &f.log));
  TCommand inner_result = 0;
  op->on_command = [&](TEvent& e) {
    if (e.message.command == 200) inner_result = Desktop->ExecView(held_inner);
    if (e.message.command == 201) e.message.command = 0, op->EndModal(66);
  };
  ip->on_command = [&](TEvent& e) {
    if (e.message.command == 201) ip->EndModal(77), ip->ClearEvent(e);
  };
  f.term.PushEvent(TEvent::Command(200));
  f.term.PushEvent(TEvent::Command(201));  // reaches the inner loop only
  f.term.PushEvent(TEvent::Command(201));  // then ends the outer one
  const TCommand outer_result = Desktop->ExecView(held_outer);
  EXPECT_EQ(inner_result, 77);
  EXPECT_EQ(outer_result, 66);
  EXPECT_EQ(f.log, std::vector<std::string>({"outer:cmd200", "inner:cmd201", "outer:cmd201"}));
  // Both views are back with their caller and out of the desktop.
  EXPECT_EQ(outer.Owner(), nullptr);
  EXPECT_EQ(inner.Owner(), nullptr);
  EXPECT_FALSE(outer.GetState(sfModal));
}

// A dialog run modally that, at command 300, does what a test asks to end
// its run. Should its loop go on reading events with nothing to read them
// from, it ends itself with 999 after 100 of them instead of spinning.
class EndingDialog : public TDialog {
 public:
  EndingDialog() : TDialog(TRect(2, 1, 30, 8), "Modal") {}
  ~EndingDialog() override {
    if (destroyed != nullptr) *destroyed = true;
  }
  void HandleEvent(TEvent& event) override {
    TDialog::HandleEvent(event);
    if (event.what == evCommand && event.message.command == 300) {
      ending(*this);
      ended = true;
    } else if (ended && ++events_after_end > 100) {
      EndModal(999);
    }
  }
  std::function<void(EndingDialog&)> ending;
  bool ended = false;
  int events_after_end = 0;
  bool* destroyed = nullptr;
};

TEST(Group, AModalViewClosedOrTakenAwayEndsItsLoopWithCancel) {
  std::unique_ptr<TView> removed;
  struct Case {
    const char* what;
    std::function<void(EndingDialog&)> ending;
    TCommand command;
    bool given_back;
  };
  const Case cases[] = {
      {"EndModal", [](EndingDialog& d) { d.EndModal(cmOK); }, cmOK, true},
      {"Close", [](EndingDialog& d) { EXPECT_TRUE(d.Close()); }, cmCancel, true},
      {"Remove", [&](EndingDialog& d) { removed = Desktop->Remove(&d); }, cmCancel, false},
      {"Delete", [](EndingDialog& d) { Desktop->Delete(&d); }, cmCancel, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    bool destroyed = false;
    auto dialog = std::make_unique<EndingDialog>();
    EndingDialog* const run = dialog.get();
    dialog->ending = c.ending;
    dialog->destroyed = &destroyed;
    f.term.PushEvent(TEvent::Command(300));
    EXPECT_EQ(Desktop->ExecView(dialog), c.command);
    EXPECT_LE(run->events_after_end, 1);
    EXPECT_EQ(dialog != nullptr, c.given_back);
    EXPECT_EQ(Desktop->IndexOf(run), -1);
    EXPECT_FALSE(destroyed) << "the view lives until the program is back in its main loop";
    if (dialog) {
      EXPECT_EQ(dialog->Owner(), nullptr);
      EXPECT_FALSE(dialog->GetState(sfModal));
    }
    // The main loop runs on, and a deleted view goes at its next wait.
    f.term.PushEvent(TEvent::Command(cmQuit));
    f.app.Run();
    EXPECT_EQ(destroyed, std::string(c.what) == "Delete");
    removed.reset();
  }
}

TEST(Group, AModalViewComesBackWhenASignalEndsItsRun) {
  Fixture f;
  auto dialog = std::make_unique<EndingDialog>();
  f.term.PushTerminate(1);
  EXPECT_THROW(Desktop->ExecView(dialog), TTerminateRequest);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->Owner(), nullptr);
  EXPECT_FALSE(dialog->GetState(sfModal));
  EXPECT_EQ(ExecViewDepth(), 0);
}

TEST(Group, CommandSetChangesAreBroadcastOnceBeforeTheNextWait) {
  Fixture f;
  auto* p = Desktop->Insert(std::make_unique<Probe>(TRect(0, 0, 5, 1), "p", &f.log));
  p->log_changes = true;
  p->on_command = [&](TEvent& e) {
    if (e.message.command == 300) {
      TCommandSet s;
      s += 300;
      s += 301;
      TView::DisableCommands(s);
      TView::DisableCommand(300);  // no change: still one broadcast
    } else if (e.message.command == 302) {
      TView::EnableCommand(301);
    } else if (e.message.command == 303) {
      TView::EnableCommand(301);  // already enabled: no broadcast
    }
  };
  TView::TakeCommandSetChanged();
  f.term.PushEvent(TEvent::Command(300));
  f.term.PushEvent(TEvent::Command(302));
  f.term.PushEvent(TEvent::Command(303));
  f.term.PushEvent(TEvent::Command(cmQuit));
  f.app.Run();
  EXPECT_FALSE(TView::CommandEnabled(300));
  EXPECT_TRUE(TView::CommandEnabled(301));
  EXPECT_EQ(f.log, std::vector<std::string>(
                       {"p:cmd300", "p:changed", "p:cmd302", "p:changed", "p:cmd303", "p:cmd1"}));
}

TEST(Group, WindowCommandsFollowTheSelectedWindow) {
  Fixture f;
  EXPECT_FALSE(TView::CommandEnabled(cmClose));
  auto* w = f.app.InsertWindow(std::make_unique<TWindow>(TRect(0, 0, 20, 6), "W", 1));
  EXPECT_TRUE(TView::CommandEnabled(cmClose));
  EXPECT_TRUE(w->Close());
  EXPECT_FALSE(TView::CommandEnabled(cmClose));
}

TEST(Program, ASmallTerminalShrinksAWindowAndALargerOneGivesItBack) {
  Fixture f;
  auto* w = f.app.InsertWindow(std::make_unique<TWindow>(TRect(5, 2, 35, 10), "W", 1));
  f.term.PushResize(25, 8);
  TRect small;
  f.term.PushCall([&] { small = w->GetBounds(); });
  f.term.PushResize(40, 12);
  f.term.PushEvent(TEvent::Command(cmQuit));
  f.app.Run();
  // Moved to the corner, then shrunk by what was still missing.
  EXPECT_EQ(small, TRect(0, 0, 25, 8));
  EXPECT_EQ(w->GetBounds(), TRect(5, 2, 35, 10));
}

// A control that does not grow with its window (a text, a list) is only
// clipped while the window is smaller than it: back at full size the window
// shows it whole again.
TEST(Program, ControlsComeBackWholeWhenTheirShrunkenWindowRegainsItsSize) {
  Fixture f;
  auto* w = f.app.InsertWindow(std::make_unique<TWindow>(TRect(5, 2, 35, 10), "W", 1));
  TView* fixed = w->Insert(std::make_unique<TView>(TRect(2, 1, 28, 7)));
  TView* growing = w->Insert(std::make_unique<TView>(TRect(1, 1, 29, 7)));
  growing->growMode = gfGrowHiX | gfGrowHiY;
  for (const TPoint small : {TPoint{25, 8}, TPoint{10, 4}}) {
    SCOPED_TRACE(small.x);
    f.term.PushResize(small.x, small.y);
    f.term.PushResize(40, 12);
  }
  f.term.PushEvent(TEvent::Command(cmQuit));
  f.app.Run();
  EXPECT_EQ(w->GetBounds(), TRect(5, 2, 35, 10));
  EXPECT_EQ(fixed->GetBounds(), TRect(2, 1, 28, 7));
  EXPECT_EQ(growing->GetBounds(), TRect(1, 1, 29, 7));
}

TEST(Program, AWindowPlacedForALargerScreenIsFittedAndTakesItsSizeWhenThereIsRoom) {
  Fixture f;
  f.term.PushResize(25, 8);
  TWindow* w = nullptr;
  TRect small;
  f.term.PushCall([&] {
    w = f.app.InsertWindow(std::make_unique<TWindow>(TRect(5, 2, 35, 10), "W", 1));
    w->PlaceFor(TRect(5, 2, 35, 10), TPoint{40, 12});
    small = w->GetBounds();
  });
  f.term.PushResize(40, 12);
  f.term.PushEvent(TEvent::Command(cmQuit));
  f.app.Run();
  EXPECT_EQ(small, TRect(0, 0, 25, 8));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->GetBounds(), TRect(5, 2, 35, 10));
}

TEST(Program, ResizeLaysTheScreenOutAgainAndSurvivesOneByOne) {
  Fixture f;
  f.app.InsertWindow(std::make_unique<TWindow>(TRect(2, 1, 30, 9), "W", 1));
  f.term.PushResize(1, 1);
  f.term.PushResize(60, 20);
  f.term.PushEvent(TEvent::Command(cmQuit));
  f.app.Run();
  EXPECT_EQ(f.app.size, (TPoint{60, 20}));
  EXPECT_EQ(Desktop->size, (TPoint{60, 20}));
  // Back at a size that holds it, the window is where it was and whole.
  const TWindow* w = dynamic_cast<TWindow*>(Desktop->Last());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->GetBounds(), TRect(2, 1, 30, 9));
  EXPECT_EQ(f.term.Row(1), "░░╔═[■]═══════ W ════════[↑]═╗░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░");
  EXPECT_EQ(f.term.Row(19), std::string("░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░"));
}

}  // namespace
