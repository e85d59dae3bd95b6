/*
 * Runs dialogs on a memory terminal and checks how they are drawn, placed, moved and ended. Most
 * tests queue keys, mouse events and checks as a script, then call ExecView, which plays it until
 * the dialog closes; the queueing must therefore come first, and the script must hold something
 * that closes the dialog. A queued check sees the screen or the bounds as they are at that point.
 * One test inserts a dialog without running it and hands it an event directly.
 */
#include "tv/dialog.h"

#include <gtest/gtest.h>

#include <memory>

#include "tv/button.h"
#include "tv/dialog_fixture.h"

namespace {

TEST(DialogTest, GreyFramedWithCloseIconShadowAndOptionalTitle) {
  DialogFixture f(24, 6);
  auto titled = std::make_unique<TDialog>(TRect(1, 0, 21, 4), "Hi");
  auto plain = std::make_unique<TDialog>(TRect(1, 0, 21, 4), "");
  std::string with_title, without_title, attrs_top, attrs_inside, attrs_below;
  f.SnapRows(with_title, 0, 4);
  f.terminal.PushKey(kbEsc);
  Desktop->ExecView(titled);
  f.SnapRows(without_title, 0, 4);
  f.At([&] {
    // The dialog covers columns 1 to 20. Column 20 of row 1 is thus its right frame, 21 and 22 the
    // shadow and 23 bare desktop; in row 4 the shadow starts two columns in, at 3, and runs 20
    // cells to 22.
    attrs_top = f.Attrs(1, 0, 5);
    attrs_inside = f.Attrs(20, 1, 4);
    attrs_below = f.Attrs(1, 4, 24 - 1);
  });
  f.terminal.PushKey(kbEsc);
  Desktop->ExecView(plain);
  EXPECT_EQ(with_title,
            "░╔═[■]═══ Hi ═══════╗░░░\n"
            "░║                  ║░░░\n"
            "░║                  ║░░░\n"
            "░╚══════════════════╝░░░\n"
            "░░░░░░░░░░░░░░░░░░░░░░░░\n");
  EXPECT_EQ(without_title,
            "░╔═[■]══════════════╗░░░\n"
            "░║                  ║░░░\n"
            "░║                  ║░░░\n"
            "░╚══════════════════╝░░░\n"
            "░░░░░░░░░░░░░░░░░░░░░░░░\n");
  // The active frame is white on grey with its icon in green; the inside is
  // black on grey; the shadow darkens two columns right and the row below.
  EXPECT_EQ(attrs_top, "7F 7F 7F 7A 7F");
  EXPECT_EQ(attrs_inside, "7F 08 08 17");
  EXPECT_EQ(attrs_below, "17 17 08 08 08 08 08 08 08 08 08 08 08 08 08 08 08 08 08 08 08 08 17");
}

TEST(DialogTest, CentredInItsOwner) {
  DialogFixture f(44, 12);
  auto held_d = std::make_unique<TDialog>(TRect(0, 0, 20, 6), "");
  TDialog& d = *held_d;
  d.options |= ofCentered;
  // (44 - 20) / 2 = 12 and (12 - 6) / 2 = 3, the desktop being the whole screen.
  f.At([&] { EXPECT_EQ(d.origin, (TPoint{12, 3})); });
  f.terminal.PushKey(kbEsc);
  Desktop->ExecView(held_d);
}

// A dialog with an OK default button and a "~N~ope" button for cmNo.
struct TwoButtons {
  // Declared first because members are initialised in order: the reference and both buttons need
  // the dialog to exist.
  std::unique_ptr<TDialog> owned = std::make_unique<TDialog>(TRect(2, 1, 32, 9), "Two");
  TDialog& dialog = *owned;
  TButton* ok = dialog.Insert(std::make_unique<TButton>(TRect(3, 5, 13, 7), "~O~K", cmOK, bfDefault));
  // Inserted last, this button has the focus at the start, so Enter alone gives cmNo.
  TButton* nope = dialog.Insert(std::make_unique<TButton>(TRect(15, 5, 25, 7), "~N~ope", cmNo, bfNormal));
};

TEST(DialogTest, EndsWithTheCommandOfItsKeysButtonsAndCloseIcon) {
  struct Case {
    const char* name;
    std::function<void(MemoryTerminal&)> script;
    TCommand expected;
  };
  // With the dialog at (2, 1), its close icon, three columns into the frame, is at (5, 1), and OK
  // covers columns 5 to 14 from row 6.
  const Case cases[] = {
      {"Esc", [](MemoryTerminal& t) { t.PushKey(kbEsc); }, cmCancel},
      {"close icon", [](MemoryTerminal& t) { t.Click(5, 1); }, cmCancel},
      // The focused "Nope" holds the default look, so Enter presses it.
      {"Enter on a focused button", [](MemoryTerminal& t) { t.PushKey(kbEnter); }, cmNo},
      {"Enter after Tab to OK",
       [](MemoryTerminal& t) {
         t.PushKey(kbTab);
         t.PushKey(kbEnter);
       },
       cmOK},
      {"click OK", [](MemoryTerminal& t) { t.Click(7, 6); }, cmOK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DialogFixture f;
    TwoButtons d;
    c.script(f.terminal);
    EXPECT_EQ(Desktop->ExecView(d.owned), c.expected);
    EXPECT_EQ(f.terminal.ScriptLeft(), 0u);
  }
}

TEST(DialogTest, CommandsEndOnlyAModalDialog) {
  DialogFixture f;
  auto* d = Desktop->Insert(std::make_unique<TDialog>(TRect(0, 0, 20, 6), "Free"));
  TEvent e = TEvent::Command(cmOK);
  d->HandleEvent(e);
  EXPECT_EQ(e.what, evCommand);  // left for the program to handle
  EXPECT_EQ(d->endState, 0);
  EXPECT_TRUE(d->Valid(cmCancel));
}

TEST(DialogTest, MovesByItsTitleBarButDoesNotResize) {
  DialogFixture f(44, 12);
  auto held_d = std::make_unique<TDialog>(TRect(2, 1, 22, 7), "Move");
  TDialog& d = *held_d;
  // A drag by 5 columns and 2 rows moves both corners alike. Bounds exclude their end, so the
  // corner cell is then (26, 8), where the second drag starts.
  f.terminal.Drag({10, 1}, {15, 3});
  f.At([&] { EXPECT_EQ(d.GetBounds(), TRect(7, 3, 27, 9)); });
  // The lower right corner is only frame: dragging it changes nothing.
  f.terminal.Drag({26, 8}, {35, 11});
  f.At([&] { EXPECT_EQ(d.GetBounds(), TRect(7, 3, 27, 9)); });
  f.terminal.PushKey(kbEsc);
  Desktop->ExecView(held_d);
}

}  // namespace
