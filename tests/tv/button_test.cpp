#include "tv/button.h"

#include <gtest/gtest.h>

#include <memory>

#include "tv/dialog.h"
#include "tv/dialog_fixture.h"

namespace {

// A selectable view that takes no keys, standing in for a control that does
// not use letters.
std::unique_ptr<TView> FocusHolder() {
  auto v = std::make_unique<TView>(TRect(1, 1, 2, 2));
  v->options |= ofSelectable;
  return v;
}

constexpr TCommand cmGone = 41;

// Three buttons in a 40 x 6 dialog at the top left of the screen: "~O~k"
// (default, cmOK) at 2, "~S~kip" (cmNo) at 14, "~G~one" (cmGone, disabled) at
// 26, all on rows 2 and 3, and a focus holder inserted last, so it has the
// focus.
struct ThreeButtons {
  explicit ThreeButtons(bool holder = true) {
    TView::DisableCommand(cmGone);
    ok = dialog.Insert(std::make_unique<TButton>(TRect(2, 2, 12, 4), "~O~k", cmOK, bfDefault));
    skip = dialog.Insert(std::make_unique<TButton>(TRect(14, 2, 24, 4), "~S~kip", cmNo, bfNormal));
    gone = dialog.Insert(std::make_unique<TButton>(TRect(26, 2, 36, 4), "~G~one", cmGone, bfNormal));
    if (holder) dialog.Insert(FocusHolder());
  }
  std::unique_ptr<TDialog> owned = std::make_unique<TDialog>(TRect(0, 0, 40, 6), "");
  TDialog& dialog = *owned;
  TButton* ok;
  TButton* skip;
  TButton* gone;
};

TEST(ButtonTest, FacesShadowsAndColours) {
  DialogFixture f(40, 6);
  ThreeButtons b;
  std::string rows, face_ok, face_skip, face_gone, shadow;
  f.SnapRows(rows, 2, 3);
  f.At([&] {
    face_ok = f.Attrs(2, 2, 10);
    face_skip = f.Attrs(14, 2, 10);
    face_gone = f.Attrs(26, 2, 10);
    shadow = f.Attrs(2, 3, 10);
  });
  f.terminal.PushKey(kbEsc);
  Desktop->ExecView(b.owned);
  EXPECT_EQ(rows,
            "║     Ok   ▄     Skip  ▄     Gone  ▄   ║\n"
            "║  ▀▀▀▀▀▀▀▀▀   ▀▀▀▀▀▀▀▀▀   ▀▀▀▀▀▀▀▀▀   ║\n");
  // Green faces: the default title bright cyan, the normal one black, hot
  // letters yellow; the greyed face dark grey on grey with no hot letter;
  // the shadow black half blocks on the dialog's grey.
  EXPECT_EQ(face_ok, "2B 2B 2B 2B 2E 2B 2B 2B 2B 70");
  EXPECT_EQ(face_skip, "20 20 20 2E 20 20 20 20 20 70");
  EXPECT_EQ(face_gone, "78 78 78 78 78 78 78 78 78 70");
  EXPECT_EQ(shadow, "70 70 70 70 70 70 70 70 70 70");
}

TEST(ButtonTest, PressedByClickSpaceEnterAndHotKeysUnlessGreyed) {
  struct Case {
    const char* name;
    std::function<void(MemoryTerminal&)> script;
    TCommand expected;
  };
  // The focus holder has the focus unless a case moves it; Esc ends the
  // dialog with cmCancel when nothing was pressed.
  const Case cases[] = {
      {"click on the face", [](MemoryTerminal& t) { t.Click(18, 2); }, cmNo},
      {"click on the shadow row",
       [](MemoryTerminal& t) {
         t.Click(18, 3);
         t.PushKey(kbEsc);
       },
       cmCancel},
      {"click on the shadow column",
       [](MemoryTerminal& t) {
         t.Click(23, 2);
         t.PushKey(kbEsc);
       },
       cmCancel},
      {"released off the face",
       [](MemoryTerminal& t) {
         t.Drag({18, 2}, {18, 4});
         t.PushKey(kbEsc);
       },
       cmCancel},
      {"dragged off and back",
       [](MemoryTerminal& t) {
         t.PushMouse(evMouseDown, {18, 2});
         t.PushMouse(evMouseMove, {30, 2});
         t.PushMouse(evMouseMove, {16, 2});
         t.PushMouse(evMouseUp, {16, 2}, 0);
       },
       cmNo},
      {"Alt+letter", [](MemoryTerminal& t) { t.PushKey(kbAltS); }, cmNo},
      {"plain letter", [](MemoryTerminal& t) { t.PushKey('s'); }, cmNo},
      {"upper-case letter", [](MemoryTerminal& t) { t.PushKey('S'); }, cmNo},
      {"Space on the focused button",
       [](MemoryTerminal& t) {
         t.PushKey(kbTab);
         t.PushKey(kbTab);
         t.PushKey(kbSpace);
       },
       cmNo},
      {"Space elsewhere",
       [](MemoryTerminal& t) {
         t.PushKey(kbSpace);
         t.PushKey(kbEsc);
       },
       cmCancel},
      {"Enter presses the default", [](MemoryTerminal& t) { t.PushKey(kbEnter); }, cmOK},
      {"Enter on the focused button",
       [](MemoryTerminal& t) {
         t.PushKey(kbShiftTab);
         t.PushKey(kbEnter);
       },
       cmNo},
      {"greyed: click",
       [](MemoryTerminal& t) {
         t.Click(30, 2);
         t.PushKey(kbEsc);
       },
       cmCancel},
      {"greyed: Alt+letter",
       [](MemoryTerminal& t) {
         t.PushKey(kbAltG);
         t.PushKey(kbEsc);
       },
       cmCancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DialogFixture f(40, 6);
    ThreeButtons b;
    TCommand pressed = 0;
    // A greyed button's command never arrives.
    b.gone->command = cmYes;
    TView::DisableCommand(cmYes);
    c.script(f.terminal);
    pressed = Desktop->ExecView(b.owned);
    EXPECT_EQ(pressed, c.expected);
    EXPECT_EQ(f.terminal.ScriptLeft(), 0u);
  }
}

TEST(ButtonTest, SendsItsCommandWithItselfAsInfo) {
  DialogFixture f(40, 6);
  ThreeButtons b;
  Desktop->Insert(std::unique_ptr<TView>(&b.dialog));
  b.skip->Press();
  TEvent e;
  f.app.GetEvent(e);
  EXPECT_EQ(e.what, evCommand);
  EXPECT_EQ(e.message.command, cmNo);
  EXPECT_EQ(e.message.infoPtr, b.skip);
  (void)Desktop->Remove(&b.dialog).release();
}

TEST(ButtonTest, GreysWhenItsCommandIsDisabledAndComesBack) {
  constexpr TCommand cmPrint = 45;
  DialogFixture f(40, 6);
  auto held_d = std::make_unique<TDialog>(TRect(0, 0, 40, 6), "");
  TDialog& d = *held_d;
  auto* print = d.Insert(std::make_unique<TButton>(TRect(2, 2, 12, 4), "~P~rint", cmPrint, bfNormal));
  auto* ok = d.Insert(std::make_unique<TButton>(TRect(14, 2, 24, 4), "~O~k", cmOK, bfDefault));
  std::string before, greyed, back;
  f.At([&] { before = f.Attrs(2, 2, 9); });
  f.At([] { TView::DisableCommand(cmPrint); });
  f.Tick();
  f.At([&] { greyed = f.Attrs(2, 2, 9); });
  // Tab skips a greyed button, and its hot key does nothing.
  f.terminal.PushKey(kbTab);
  f.terminal.PushKey(kbAltP);
  f.At([&] { EXPECT_EQ(d.Current(), ok); });
  f.At([] { TView::EnableCommand(cmPrint); });
  f.Tick();
  f.At([&] { back = f.Attrs(2, 2, 9); });
  f.terminal.PushKey(kbTab);
  f.At([&] { EXPECT_EQ(d.Current(), print); });
  f.terminal.PushKey(kbEsc);
  Desktop->ExecView(held_d);
  EXPECT_EQ(before, "20 20 2E 20 20 20 20 20 20");
  EXPECT_EQ(greyed, "78 78 78 78 78 78 78 78 78");
  EXPECT_EQ(back, before);
  EXPECT_FALSE(print->GetState(sfDisabled));
}

TEST(ButtonTest, DefaultLookMovesToTheFocusedButtonAndBack) {
  DialogFixture f(40, 6);
  ThreeButtons b;
  TView::EnableCommand(cmGone);
  struct Step {
    std::string ok, skip, gone;
  };
  std::vector<Step> steps;
  const auto snap = [&] {
    f.At([&] { steps.push_back({f.Attrs(7, 2, 1), f.Attrs(19, 2, 1), f.Attrs(31, 2, 1)}); });
  };
  snap();                     // the holder has the focus
  f.terminal.PushKey(kbTab);  // Ok
  snap();
  f.terminal.PushKey(kbTab);  // Skip
  snap();
  f.terminal.PushKey(kbTab);  // Gone
  snap();
  f.terminal.PushKey(kbTab);  // the holder again
  snap();
  f.terminal.PushKey(kbEsc);
  Desktop->ExecView(b.owned);
  // 2B: the default look; 2F: focused; 20: normal.
  const std::vector<std::vector<std::string>> expected = {
      {"2B", "20", "20"}, {"2F", "20", "20"}, {"20", "2F", "20"}, {"20", "20", "2F"}, {"2B", "20", "20"}};
  ASSERT_EQ(steps.size(), expected.size());
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(steps[i].ok, expected[i][0]);
    EXPECT_EQ(steps[i].skip, expected[i][1]);
    EXPECT_EQ(steps[i].gone, expected[i][2]);
  }
}

TEST(ButtonTest, LooksPressedWhileHeldDown) {
  DialogFixture f(40, 6);
  ThreeButtons b;
  std::string held;
  f.terminal.PushMouse(evMouseDown, {18, 2});
  f.SnapRows(held, 2, 3);
  f.terminal.PushMouse(evMouseUp, {40, 5}, 0);
  f.terminal.PushKey(kbEsc);
  EXPECT_EQ(Desktop->ExecView(b.owned), cmCancel);
  EXPECT_EQ(held,
            "║     Ok   ▄      Skip       Gone  ▄   ║\n"
            "║  ▀▀▀▀▀▀▀▀▀               ▀▀▀▀▀▀▀▀▀   ║\n");
}

}  // namespace
