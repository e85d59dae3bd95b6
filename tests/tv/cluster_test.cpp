/*
 * Runs radio buttons and check boxes inside a dialog, driven by scripted keys and mouse events. A
 * test loads the starting value with SetData, queues its input and its At callbacks, and then
 * calls ExecView, which plays them in order. What the callbacks captured, and what GetData
 * returns, is therefore checked after ExecView. The data is one 16-bit word: the index of the
 * marked item for radio buttons, one bit per item for check boxes.
 */
#include "tv/cluster.h"

#include <gtest/gtest.h>

#include <memory>

#include "tv/button.h"
#include "tv/dialog.h"
#include "tv/dialog_fixture.h"
#include "tv/label.h"

namespace {

// A dialog laid out like the program's printing options: a label linked to
// nothing, three radio items, Cancel and OK (default, inserted last, so it
// has the focus).
struct Options {
  Options() {
    // The order of insertion is also the order of Tab: from OK to the radio items, to Cancel and
    // back to OK, never stopping at the label. The tests count on a single Tab from the start
    // reaching the radio items.
    dialog.Insert(std::make_unique<TLabel>(TRect(4, 2, 36, 3), " Choose your Printing Options", nullptr));
    radio = dialog.Insert(std::make_unique<TRadioButtons>(
        TRect(4, 4, 36, 7),
        std::vector<std::string>{"~P~lain Roster", "~D~ata Entry Sheet", "~A~ttendance Sheet"}));
    dialog.Insert(std::make_unique<TButton>(TRect(24, 9, 34, 11), "~C~ancel", cmCancel, bfNormal));
    dialog.Insert(std::make_unique<TButton>(TRect(8, 9, 18, 11), "~O~k", cmOK, bfDefault));
  }
  // Declared before the reference below, which is bound to the object it owns; members are
  // initialised in this order, ahead of the constructor's body.
  std::unique_ptr<TDialog> owned = std::make_unique<TDialog>(TRect(0, 0, 40, 12), "");
  TDialog& dialog = *owned;
  TRadioButtons* radio;
};

TEST(ClusterTest, RadioButtonsLookWithTheMarkAndTheCursorItem) {
  DialogFixture f(40, 12);
  Options o;
  std::uint16_t option = 1;
  o.dialog.SetData(&option);
  std::string rows, unfocused, focused;
  TPoint cursor;
  f.At([&] {
    rows = f.Rows(2, 6);
    // Eight cells from column 4 on the row of item 1: a blank, the three of the mark, a blank and
    // "Dat". The sixth is the hot letter D, which stays 3E with or without the focus.
    unfocused = f.Attrs(4, 5, 8);
  });
  f.terminal.PushKey(kbTab);
  f.At([&] {
    focused = f.Attrs(4, 5, 8);
    cursor = f.terminal.Cursor();
  });
  f.terminal.PushKey(kbEsc);
  EXPECT_EQ(Desktop->ExecView(o.owned), cmCancel);
  EXPECT_EQ(rows,
            "║     Choose your Printing Options     ║\n"
            "║                                      ║\n"
            "║    ( ) Plain Roster                  ║\n"
            "║    (•) Data Entry Sheet              ║\n"
            "║    ( ) Attendance Sheet              ║\n");
  // Black on cyan, hot letters yellow; the cursor item white while the
  // cluster has the focus, with the terminal cursor on its mark.
  EXPECT_EQ(unfocused, "30 30 30 30 30 3E 30 30");
  EXPECT_EQ(focused, "3F 3F 3F 3F 3F 3E 3F 3F");
  // The cluster starts at column 4, row 4; the mark is 2 cells in and item 1 is one row down,
  // which gives 6, 5.
  EXPECT_EQ(cursor, (TPoint{6, 5}));
}

TEST(ClusterTest, RadioKeysAndMouse) {
  // The value is the index GetData returns after the script, and sel is the item the cursor is on.
  // With radio buttons the two move together, so they are equal in every case.
  struct Case {
    const char* name;
    std::uint16_t start;
    std::function<void(MemoryTerminal&)> script;
    std::uint16_t value;
    int sel;
  };
  const Case cases[] = {
      {"Down marks the next", 1,
       [](MemoryTerminal& t) {
         t.PushKey(kbTab);
         t.PushKey(kbDown);
       },
       2, 2},
      {"Down from the last wraps", 2,
       [](MemoryTerminal& t) {
         t.PushKey(kbTab);
         t.PushKey(kbDown);
       },
       0, 0},
      {"Up from the first wraps", 0,
       [](MemoryTerminal& t) {
         t.PushKey(kbTab);
         t.PushKey(kbUp);
       },
       2, 2},
      {"arrows do nothing without the focus", 1, [](MemoryTerminal& t) { t.PushKey(kbDown); }, 1, 1},
      {"Alt+letter from the OK button", 1, [](MemoryTerminal& t) { t.PushKey(kbAltA); }, 2, 2},
      {"plain letter from the OK button", 1, [](MemoryTerminal& t) { t.PushText("p"); }, 0, 0},
      {"plain letter in the cluster", 0,
       [](MemoryTerminal& t) {
         t.PushKey(kbTab);
         t.PushText("a");
       },
       2, 2},
      {"click on an item's text", 0, [](MemoryTerminal& t) { t.Click(15, 6); }, 2, 2},
      {"click on an item's mark", 2, [](MemoryTerminal& t) { t.Click(6, 4); }, 0, 0},
      {"click beside the items", 0, [](MemoryTerminal& t) { t.Click(34, 6); }, 0, 0},
      {"released on another item", 0,
       [](MemoryTerminal& t) {
         // Pressed on item 2 (row 6 - 4) and released on item 1: neither is marked, and item 0
         // keeps the mark.
         t.Drag({8, 6}, {8, 5});
       },
       0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DialogFixture f(40, 12);
    Options o;
    std::uint16_t data = c.start;
    o.dialog.SetData(&data);
    c.script(f.terminal);
    f.terminal.PushKey(kbEnter);
    // Enter presses OK also when the cluster has the focus.
    EXPECT_EQ(Desktop->ExecView(o.owned), cmOK);
    // No item has this value, so a GetData that wrote nothing would fail even in the cases that
    // end where they started.
    data = 0xFFFF;
    o.dialog.GetData(&data);
    EXPECT_EQ(data, c.value);
    EXPECT_EQ(o.radio->sel, c.sel);
  }
}

TEST(ClusterTest, TabOrderOfTheOptionsDialog) {
  DialogFixture f(40, 12);
  Options o;
  std::vector<std::string> focus;
  // Queues a reading instead of taking one now, so each name is recorded after the Tab pushed
  // before it. The cast relies on the radio items being the only stop that is not a button.
  const auto who = [&] {
    f.At([&] {
      TView* v = o.dialog.Current();
      focus.push_back(v == o.radio ? "radio" : static_cast<TButton*>(v)->title);
    });
  };
  who();
  for (int i = 0; i < 3; ++i) {
    f.terminal.PushKey(kbTab);
    who();
  }
  f.terminal.PushKey(kbEsc);
  Desktop->ExecView(o.owned);
  EXPECT_EQ(focus, (std::vector<std::string>{"~O~k", "radio", "~C~ancel", "~O~k"}));
}

TEST(ClusterTest, CheckBoxesInColumnsToggleAndKeepBits) {
  DialogFixture f(40, 6);
  auto held_d = std::make_unique<TDialog>(TRect(0, 0, 40, 6), "");
  TDialog& d = *held_d;
  // Two rows for five items, filled column by column: One and Two, Three and Four, then Five.
  // Right therefore moves the cursor by two items, from 0 to 2 to 4.
  auto* boxes = d.Insert(std::make_unique<TCheckBoxes>(
      TRect(2, 2, 38, 4), std::vector<std::string>{"~O~ne", "~T~wo", "T~h~ree", "~F~our", "F~i~ve"}));
  // One and Four start checked. Space clears bit 0 and later sets bit 2, and the letter sets bit
  // 4, while Four's bit 3 is never touched: 0x09 becomes 0x1C.
  std::uint16_t bits = 0x0001 | 0x0008;
  d.SetData(&bits);
  std::string rows;
  f.At([&] { rows = f.Rows(2, 3); });
  f.terminal.PushKey(kbSpace);  // One off
  f.terminal.PushKey(kbRight);  // Three
  f.terminal.PushKey(kbSpace);  // Three on
  f.terminal.PushKey(kbRight);  // Five
  f.terminal.PushKey(kbRight);  // the next row of the first column: Two
  f.terminal.PushText("i");     // Five on, by its letter
  TPoint cursor;
  f.At([&] { cursor = f.terminal.Cursor(); });
  f.terminal.PushKey(kbEsc);
  Desktop->ExecView(held_d);
  EXPECT_EQ(rows,
            "║  [X] One  [ ] Three  [ ] Five        ║\n"
            "║  [ ] Two  [X] Four                   ║\n");
  d.GetData(&bits);
  EXPECT_EQ(bits, 0x0004 | 0x0008 | 0x0010);
  EXPECT_EQ(boxes->sel, 4);
  // Five's mark: its column starts at 9 + 5 + 6 = 20 in the cluster.
  EXPECT_EQ(cursor, (TPoint{2 + 20 + 2, 2}));
}

TEST(ClusterTest, SetDataMarksAndPutsTheCursorOnTheItem) {
  TRadioButtons radio(TRect(0, 0, 20, 3), {"a", "b", "c"});
  EXPECT_EQ(radio.DataSize(), 2u);
  const std::uint16_t two = 2;
  radio.SetData(&two);
  // The value is an index: taken as bits, 2 would mark item 1 instead.
  EXPECT_TRUE(radio.Mark(2));
  EXPECT_FALSE(radio.Mark(0));
  EXPECT_EQ(radio.sel, 2);
  std::uint16_t out = 0;
  radio.GetData(&out);
  EXPECT_EQ(out, 2);
}

}  // namespace
