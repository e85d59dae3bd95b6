/*
 * Runs modal message and input boxes against an in-memory terminal and compares the rows they draw
 * and the command they return. A box call blocks until something ends it, so each test queues its
 * keys, clicks and screen captures on a DialogFixture first and then makes the call, which works
 * through that queue. A captured string is therefore empty until the call returns, and is compared
 * only afterwards. Click positions are zero-based screen cells that depend on the layouts drawn in
 * the expected screens, so moving a box or a button means changing both.
 */
#include "tv/message_box.h"

#include <gtest/gtest.h>

#include <functional>

#include "tv/dialog_fixture.h"

namespace {

// The box is 40 wide and six rows taller than its text, centred on a 44 by 12 screen with the odd
// row left below. One line gives 7 rows, starting at row (12 - 7) / 2 = 2; three lines give 9
// rows, starting at row 1.
TEST(MessageBoxTest, LayoutForTextsOfOneTwoAndThreeLinesAndEachButtonSet) {
  struct Case {
    std::string_view text;
    std::uint16_t flags;
    std::string_view screen;
  };
  const Case cases[] = {
      {"Delete Smith, John ?", mfConfirmation | mfYesButton | mfCancelButton,
       "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░\n"
       "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░\n"
       "░░╔═[■]══════════ Confirm ═══════════════╗░░\n"
       "░░║                                      ║░░\n"
       "░░║         Delete Smith, John ?         ║░░\n"
       "░░║                                      ║░░\n"
       "░░║           Yes   ▄    Cancel ▄        ║░░\n"
       "░░║         ▀▀▀▀▀▀▀▀▀   ▀▀▀▀▀▀▀▀▀        ║░░\n"
       "░░╚══════════════════════════════════════╝░░\n"
       "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░\n"
       "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░\n"
       "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░\n"},
      {"This does not appear to be the right file type forCLASSROLLKIT.", mfError | mfOKButton,
       "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░\n"
       "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░\n"
       "░░╔═[■]═══════════ Error ════════════════╗░░\n"
       "░░║                                      ║░░\n"
       "░░║    This does not appear to be the    ║░░\n"
       "░░║   right file type forCLASSROLLKIT.   ║░░\n"
       "░░║                                      ║░░\n"
       "░░║                  OK   ▄              ║░░\n"
       "░░║               ▀▀▀▀▀▀▀▀▀              ║░░\n"
       "░░╚══════════════════════════════════════╝░░\n"
       "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░\n"
       "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░\n"},
      {"Disk space is very low.\r3 KBytes free.\rSaving to THIS disk may fail.", mfWarning | mfOKCancel,
       "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░\n"
       "░░╔═[■]══════════ Warning ═══════════════╗░░\n"
       "░░║                                      ║░░\n"
       "░░║       Disk space is very low.        ║░░\n"
       "░░║            3 KBytes free.            ║░░\n"
       "░░║    Saving to THIS disk may fail.     ║░░\n"
       "░░║                                      ║░░\n"
       "░░║            OK   ▄    Cancel ▄        ║░░\n"
       "░░║         ▀▀▀▀▀▀▀▀▀   ▀▀▀▀▀▀▀▀▀        ║░░\n"
       "░░╚══════════════════════════════════════╝░░\n"
       "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░\n"
       "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░\n"},
      {"File modified, save?", mfConfirmation | mfYesNoCancel,
       "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░\n"
       "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░\n"
       "░░╔═[■]══════════ Confirm ═══════════════╗░░\n"
       "░░║                                      ║░░\n"
       "░░║         File modified, save?         ║░░\n"
       "░░║                                      ║░░\n"
       "░░║     Yes   ▄      No   ▄    Cancel ▄  ║░░\n"
       "░░║   ▀▀▀▀▀▀▀▀▀   ▀▀▀▀▀▀▀▀▀   ▀▀▀▀▀▀▀▀▀  ║░░\n"
       "░░╚══════════════════════════════════════╝░░\n"
       "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░\n"
       "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░\n"
       "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    DialogFixture f;
    std::string shown;
    // The capture has to be queued ahead of Esc, since Esc closes the box and would leave nothing
    // to capture.
    f.Snap(shown);
    f.terminal.PushKey(kbEsc);
    EXPECT_EQ(MessageBox(c.text, c.flags), cmCancel);
    EXPECT_EQ(shown, c.screen);
  }
}

// Buttons start 12 cells apart, so three need 36 cells and fit the usual 38 inside the frame. Four
// need 48, which makes the box 50 wide. The buttons stand in the order Yes, No, OK, Cancel,
// whatever the order of the flags.
TEST(MessageBoxTest, WidensForFourButtons) {
  DialogFixture f(54, 9);
  std::string shown;
  // On a 9-row screen the 7-row box starts at row (9 - 7) / 2 = 1, so these rows hold the whole
  // box and no empty desktop above or below it.
  f.SnapRows(shown, 1, 7);
  f.terminal.PushKey(kbEsc);
  EXPECT_EQ(MessageBox("All four", mfInformation | mfYesNoCancel | mfOKButton), cmCancel);
  EXPECT_EQ(shown,
            "░░╔═[■]═════════════ Information ══════════════════╗░░\n"
            "░░║                                                ║░░\n"
            "░░║                    All four                    ║░░\n"
            "░░║                                                ║░░\n"
            "░░║    Yes   ▄      No   ▄      OK   ▄    Cancel ▄ ║░░\n"
            "░░║  ▀▀▀▀▀▀▀▀▀   ▀▀▀▀▀▀▀▀▀   ▀▀▀▀▀▀▀▀▀   ▀▀▀▀▀▀▀▀▀ ║░░\n"
            "░░╚════════════════════════════════════════════════╝░░\n");
}

TEST(MessageBoxTest, AnswersWithTheCommandOfTheButtonPressed) {
  struct Case {
    const char* name;
    std::uint16_t flags;
    // A function instead of a list of keys, because the terminal it fills belongs to a fixture
    // built later, one for each case.
    std::function<void(MemoryTerminal&)> script;
    TCommand expected;
  };
  // "Question" is a single line, so the box has the 7-row layout of the first test with its
  // buttons on row 6. There, column 25 is the C of Cancel and column 14 is the button face just
  // left of the OK label. The close icon is at column 5 of row 2. Plain letters work as hot keys
  // here because no input field takes them.
  const Case cases[] = {
      {"Enter: the first button", mfYesNoCancel, [](MemoryTerminal& t) { t.PushKey(kbEnter); }, cmYes},
      {"Enter with OK first", mfOKCancel, [](MemoryTerminal& t) { t.PushKey(kbEnter); }, cmOK},
      {"Tab, Enter", mfYesNoCancel,
       [](MemoryTerminal& t) {
         t.PushKey(kbTab);
         t.PushKey(kbEnter);
       },
       cmNo},
      {"letter n", mfYesNoCancel, [](MemoryTerminal& t) { t.PushKey('n'); }, cmNo},
      {"Alt+C", mfYesNoCancel, [](MemoryTerminal& t) { t.PushKey(kbAltC); }, cmCancel},
      {"letter o", mfOKButton, [](MemoryTerminal& t) { t.PushKey('o'); }, cmOK},
      {"click Cancel", mfOKCancel, [](MemoryTerminal& t) { t.Click(25, 6); }, cmCancel},
      {"click OK", mfOKCancel, [](MemoryTerminal& t) { t.Click(14, 6); }, cmOK},
      {"Esc", mfYesNoCancel, [](MemoryTerminal& t) { t.PushKey(kbEsc); }, cmCancel},
      {"Esc without a Cancel button", mfOKButton, [](MemoryTerminal& t) { t.PushKey(kbEsc); }, cmCancel},
      {"close icon", mfYesNoCancel, [](MemoryTerminal& t) { t.Click(5, 2); }, cmCancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DialogFixture f;
    c.script(f.terminal);
    EXPECT_EQ(MessageBox("Question", mfConfirmation | c.flags), c.expected);
    // An empty queue shows that the box ended on the last scripted event. Had Tab closed it, the
    // Enter behind it would still be waiting.
    EXPECT_EQ(f.terminal.ScriptLeft(), 0u);
    // The box is gone from the desktop afterwards.
    EXPECT_EQ(Desktop->Subviews().size(), 1u);
  }
}

// Buttons of a box's own: their labels, their hot keys, the default one
// chosen by the caller, and Esc that still cancels.
TEST(MessageBoxTest, ButtonsOfItsOwnAnswerWithTheirCommands) {
  constexpr TCommand kMerge = 1001;
  constexpr TCommand kReplace = 1002;
  // The box returns the command stored with the pressed button, so values outside the standard set
  // come back unchanged.
  static constexpr MessageBoxButton kButtons[] = {
      {"~M~erge", kMerge}, {"~R~eplace", kReplace}, {"~C~ancel", cmCancel}};
  {
    // At 54 columns there is room for a wider box, yet it stays 40 wide with 7 cells on either
    // side. The seven letters of Replace make that button one cell wider than its neighbours, and
    // the three still fit.
    DialogFixture f(54, 9);
    std::string shown;
    f.SnapRows(shown, 1, 7);
    f.terminal.PushKey(kbEnter);
    // Without an index the first button is the default, so Enter answers kMerge.
    EXPECT_EQ(MessageBoxWithButtons("Changed elsewhere.", mfWarning, kButtons), kMerge);
    EXPECT_EQ(shown,
              "░░░░░░░╔═[■]══════════ Warning ═══════════════╗░░░░░░░\n"
              "░░░░░░░║                                      ║░░░░░░░\n"
              "░░░░░░░║          Changed elsewhere.          ║░░░░░░░\n"
              "░░░░░░░║                                      ║░░░░░░░\n"
              "░░░░░░░║   Merge  ▄    Replace ▄    Cancel ▄  ║░░░░░░░\n"
              "░░░░░░░║  ▀▀▀▀▀▀▀▀▀   ▀▀▀▀▀▀▀▀▀▀   ▀▀▀▀▀▀▀▀▀  ║░░░░░░░\n"
              "░░░░░░░╚══════════════════════════════════════╝░░░░░░░\n");
  }
  struct Case {
    const char* name;
    std::size_t default_index;
    std::function<void(MemoryTerminal&)> script;
    TCommand expected;
  };
  // The index decides both what Enter presses and where Tab starts: Enter with index 1 gives
  // kReplace, and so does Tab then Enter from index 0. Hot keys ignore it, as Alt+M with index 1
  // shows.
  const Case cases[] = {
      {"Enter: the default", 1, [](MemoryTerminal& t) { t.PushKey(kbEnter); }, kReplace},
      {"Alt+M", 1, [](MemoryTerminal& t) { t.PushKey(kbAltM); }, kMerge},
      {"letter r", 0, [](MemoryTerminal& t) { t.PushKey('r'); }, kReplace},
      {"Tab from the default, Enter", 0,
       [](MemoryTerminal& t) {
         t.PushKey(kbTab);
         t.PushKey(kbEnter);
       },
       kReplace},
      {"Esc", 0, [](MemoryTerminal& t) { t.PushKey(kbEsc); }, cmCancel},
      {"close icon", 0, [](MemoryTerminal& t) { t.Click(5, 2); }, cmCancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DialogFixture f;
    c.script(f.terminal);
    EXPECT_EQ(MessageBoxWithButtons("Question", mfConfirmation, kButtons, c.default_index), c.expected);
    EXPECT_EQ(f.terminal.ScriptLeft(), 0u);
    EXPECT_EQ(Desktop->Subviews().size(), 1u);
  }
}

// The capture holds characters only, so the selection itself shows in the next test, where typing
// replaces the whole start text.
TEST(InputBoxTest, LooksLikeA60By8DialogWithTheTextSelected) {
  DialogFixture f(64, 10);
  std::string shown;
  f.Snap(shown);
  f.terminal.PushKey(kbEsc);
  std::string text = "Smith, John";
  EXPECT_EQ(InputBox("Student Name", "Last, First", text, 30), cmCancel);
  EXPECT_EQ(shown,
            "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░\n"
            "░░╔═[■]══════════════════ Student Name ══════════════════════╗░░\n"
            "░░║                                                          ║░░\n"
            "░░║  Last, First  Smith, John                                ║░░\n"
            "░░║                                                          ║░░\n"
            "░░║                                                          ║░░\n"
            "░░║                                       OK   ▄    Cancel ▄ ║░░\n"
            "░░║                                    ▀▀▀▀▀▀▀▀▀   ▀▀▀▀▀▀▀▀▀ ║░░\n"
            "░░╚══════════════════════════════════════════════════════════╝░░\n"
            "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░\n");
  // InputBox edits the caller's string in place, and a cancelled box must leave it as it was.
  EXPECT_EQ(text, "Smith, John");
}

TEST(InputBoxTest, AnswersWithTheEditedTextOrCancels) {
  struct Case {
    const char* name;
    std::string_view start;
    int limit;
    std::function<void(MemoryTerminal&)> script;
    TCommand expected;
    std::string_view text;
  };
  // The start text is selected when the box opens. Typing X over "Doe" leaves "X", a single Del
  // empties the field, and End drops the selection first, so ", J" gives "Doe, J". The carriage
  // return inside a pushed text acts as Enter. Column 42 of row 6 is the O of OK.
  const Case cases[] = {
      {"typing replaces, Enter", "Old", 30, [](MemoryTerminal& t) { t.PushText("Doe, Jane\r"); }, cmOK,
       "Doe, Jane"},
      {"letters are text, not hot keys", "", 30,
       [](MemoryTerminal& t) {
         // These are the hot letters of OK and Cancel. With the input field focused they are typed
         // into it, and only their Alt forms press the buttons.
         t.PushText("oc");
         t.PushKey(kbEnter);
       },
       cmOK, "oc"},
      {"End and append, click OK", "Doe", 30,
       [](MemoryTerminal& t) {
         t.PushKey(kbEnd);
         t.PushText(", J");
         t.Click(42, 6);
       },
       cmOK, "Doe, J"},
      {"Alt+O", "Doe", 30,
       [](MemoryTerminal& t) {
         t.PushText("X");
         t.PushKey(kbAltO);
       },
       cmOK, "X"},
      {"empty text is an answer", "Doe", 30,
       [](MemoryTerminal& t) {
         t.PushKey(kbDel);
         t.PushKey(kbEnter);
       },
       cmOK, ""},
      {"Cancel keeps the text", "Doe", 30,
       [](MemoryTerminal& t) {
         t.PushText("X");
         t.PushKey(kbAltC);
       },
       cmCancel, "Doe"},
      {"Esc keeps the text", "Doe", 30,
       [](MemoryTerminal& t) {
         t.PushText("X");
         t.PushKey(kbEsc);
       },
       cmCancel, "Doe"},
      {"the limit", "", 5, [](MemoryTerminal& t) { t.PushText("abcdefgh\r"); }, cmOK, "abcde"},
      {"a start text over the limit is cut", "abcdefgh", 5, [](MemoryTerminal& t) { t.PushKey(kbEnter); },
       cmOK, "abcde"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DialogFixture f(64, 10);
    c.script(f.terminal);
    // A fresh copy for each case, since the call writes its result here and the table only holds
    // views of literals.
    std::string text(c.start);
    EXPECT_EQ(InputBox("Student Name", "Last, First", text, c.limit), c.expected);
    // The limit counts characters and cuts typed and start text alike: with 5, "abcdefgh" ends as
    // "abcde" either way.
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(f.terminal.ScriptLeft(), 0u);
  }
}

// No fixture is built here, so there is no event loop to run a box. Both calls must return at once
// with cmCancel, and the input text must stay untouched.
TEST(MessageBoxTest, WithoutAProgramAnswersCancel) {
  EXPECT_EQ(MessageBox("Nobody", mfOKButton), cmCancel);
  std::string text = "kept";
  EXPECT_EQ(InputBox("T", "L", text, 10), cmCancel);
  EXPECT_EQ(text, "kept");
}

}  // namespace
