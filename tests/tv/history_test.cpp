/*
 * Checks the remembered-text lists behind input fields, first through the plain list functions and
 * then through a dialog driven by scripted input. The lists are global and outlive a dialog, so
 * each test clears them before adding its own entries. The dialog tests queue keys, clicks and
 * snapshots first; nothing is processed until ExecView runs the modal loop, so results are
 * compared after it returns. A script therefore has to end with something that closes the dialog.
 */
#include "tv/history.h"

#include <gtest/gtest.h>

#include <memory>

#include "tv/button.h"
#include "tv/dialog.h"
#include "tv/dialog_fixture.h"
#include "tv/input_line.h"

namespace {

// Differs from 7 and 8, which the first test uses as a separate list and an empty one.
constexpr std::uint8_t kList = 100;

TEST(HistoryListTest, MostRecentFirstWithoutDuplicatesAndBounded) {
  ClearHistory();
  HistoryAdd(kList, "A.RST");
  HistoryAdd(kList, "B.RST");
  HistoryAdd(kList, "");
  // Adding A again moves it to the front, and the empty string before it is not stored, so the
  // count stays 2.
  HistoryAdd(kList, "A.RST");
  HistoryAdd(7, "other list");
  ASSERT_EQ(HistoryCount(kList), 2);
  EXPECT_EQ(HistoryStr(kList, 0), "A.RST");
  EXPECT_EQ(HistoryStr(kList, 1), "B.RST");
  // An index outside the list, past the end or negative, gives an empty string.
  EXPECT_EQ(HistoryStr(kList, 2), "");
  EXPECT_EQ(HistoryStr(kList, -1), "");
  EXPECT_EQ(HistoryCount(7), 1);
  EXPECT_EQ(HistoryCount(8), 0);
  const auto name = [](int i) { return std::string("F").append(std::to_string(i)); };
  for (int i = 0; i < kHistoryLimit + 5; ++i) HistoryAdd(kList, name(i));
  EXPECT_EQ(HistoryCount(kList), kHistoryLimit);
  EXPECT_EQ(HistoryStr(kList, 0), name(kHistoryLimit + 4));
  // Names F0 to F(limit + 4) were added, so the oldest five are dropped along with A and B, and F5
  // is the last one kept.
  EXPECT_EQ(HistoryStr(kList, kHistoryLimit - 1), "F5");
  ClearHistory();
  EXPECT_EQ(HistoryCount(kList), 0);
}

// A 40 x 12 dialog: a name field at row 2 with its history button, a second
// field at row 4, an OK button; the name field has the focus.
struct Form {
  Form() {
    name = dialog.Insert(std::make_unique<TInputLine>(TRect(3, 2, 20, 3), 30));
    history = dialog.Insert(std::make_unique<THistory>(TRect(20, 2, 23, 3), name, kList));
    other = dialog.Insert(std::make_unique<TInputLine>(TRect(3, 4, 20, 5), 30));
    dialog.Insert(std::make_unique<TButton>(TRect(26, 9, 36, 11), "~O~K", cmOK, bfDefault));
    // Needed because inserting a selectable view makes it current, which would leave the focus on
    // a later control.
    name->Select();
  }
  // Declared before the reference because members are initialized in order. ExecView borrows the
  // pointer and hands it back, so the reference and the control pointers stay usable afterwards.
  std::unique_ptr<TDialog> owned = std::make_unique<TDialog>(TRect(0, 0, 40, 12), "");
  TDialog& dialog = *owned;
  TInputLine* name;
  THistory* history;
  TInputLine* other;
};

TEST(HistoryTest, DownOpensTheListAndEnterPicksAnEntry) {
  ClearHistory();
  HistoryAdd(kList, "OLDEST.RST");
  HistoryAdd(kList, "MIDDLE.RST");
  HistoryAdd(kList, "NEWEST.RST");
  DialogFixture f(40, 12);
  Form form;
  form.name->SetText("TYPED.RST");
  std::string closed, open;
  f.SnapRows(closed, 2, 2);
  f.terminal.PushKey(kbDown);
  f.SnapRows(open, 1, 9);
  // The list opens on the typed text, so two steps down pass NEWEST and land on MIDDLE. Enter
  // closes only the list; the Esc after it ends the dialog.
  f.terminal.PushKey(kbDown);
  f.terminal.PushKey(kbDown);
  f.terminal.PushKey(kbEnter);
  f.terminal.PushKey(kbEsc);
  Desktop->ExecView(form.owned);
  EXPECT_EQ(closed, "║   TYPED.RST       ▐↓▌                ║\n");
  // The text being edited comes first; the list covers the field.
  EXPECT_EQ(open,
            "║ ╔═[■]════════════════╗               ║\n"
            "║ ║ TYPED.RST          ▲               ║\n"
            "║ ║ NEWEST.RST         ■               ║\n"
            "║ ║ MIDDLE.RST         ▒               ║\n"
            "║ ║ OLDEST.RST         ▒               ║\n"
            "║ ║                    ▒               ║\n"
            "║ ║                    ▒               ║\n"
            "║ ║                    ▼               ║\n"
            "║ ╚════════════════════╝      OK   ▄   ║\n");
  EXPECT_EQ(form.name->Text(), "MIDDLE.RST");
  // The picked text was recorded when the field lost the focus at the end.
  EXPECT_EQ(HistoryStr(kList, 0), "MIDDLE.RST");
  // Opening the list recorded the typed text, so it survives in second place although the pick
  // replaced it in the field.
  EXPECT_EQ(HistoryStr(kList, 1), "TYPED.RST");
}

TEST(HistoryTest, WaysToOpenAndToLeaveTheList) {
  struct Case {
    const char* name;
    std::function<void(MemoryTerminal&)> script;
    std::string_view text;
  };
  const Case cases[] = {
      {"Esc keeps the text",
       [](MemoryTerminal& t) {
         t.PushKey(kbDown);
         t.PushKey(kbDown);
         t.PushKey(kbEsc);
       },
       "TYPED"},
      {"a click on the button, a double click on an entry",
       [](MemoryTerminal& t) {
         t.Click(21, 2);
         // The list's frame is on row 1, so TYPED is on row 2, SECOND on row 3 and FIRST on row 4.
         t.DoubleClick(6, 4);
       },
       "FIRST"},
      {"a click outside closes it",
       [](MemoryTerminal& t) {
         t.Click(21, 2);
         t.Click(35, 10);
       },
       "TYPED"},
      {"Down from the other field does not open it",
       [](MemoryTerminal& t) {
         t.PushKey(kbTab);
         t.PushKey(kbDown);
         t.PushKey(kbShiftTab);
       },
       "TYPED"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearHistory();
    HistoryAdd(kList, "FIRST");
    HistoryAdd(kList, "SECOND");
    DialogFixture f(40, 12);
    Form form;
    form.name->SetText("TYPED");
    c.script(f.terminal);
    f.terminal.PushKey(kbEsc);
    EXPECT_NO_THROW(Desktop->ExecView(form.owned));
    EXPECT_EQ(form.name->Text(), c.text);
    // An empty script shows that the dialog lasted until the final Esc and was not ended by an
    // earlier event.
    EXPECT_EQ(f.terminal.ScriptLeft(), 0u);
  }
}

TEST(HistoryTest, RecordsTheTextWhenTheFieldLosesTheFocusOrAButtonIsPressed) {
  ClearHistory();
  DialogFixture f(40, 12);
  Form form;
  f.terminal.PushText("FIRST.RST");
  f.terminal.PushKey(kbTab);
  f.At([] { EXPECT_EQ(HistoryStr(kList, 0), "FIRST.RST"); });
  f.terminal.PushKey(kbShiftTab);
  // Coming back to the field selects its text, so typing replaces FIRST.RST instead of extending
  // it.
  f.terminal.PushText("SECOND.RST");
  // Enter presses the default button while the focus is still in the field, so the text is
  // recorded without a Tab.
  f.terminal.PushKey(kbEnter);
  EXPECT_EQ(Desktop->ExecView(form.owned), cmOK);
  ASSERT_EQ(HistoryCount(kList), 2);
  EXPECT_EQ(HistoryStr(kList, 0), "SECOND.RST");
  EXPECT_EQ(HistoryStr(kList, 1), "FIRST.RST");
}

}  // namespace
