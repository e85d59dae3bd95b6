/*
 * Runs a three-column list box in a dialog on the application's event loop and checks its focused
 * name, first visible name, scroll bar and screen cells against each other. Scripts are queued
 * through f.term, f.At and f.Shot; nothing happens until f.Run, and the expectations follow it.
 * List and bar share one position: moving the focused name sets the bar's value, and changing the
 * bar's value moves the focused name. Positions count from 0 while the names count from 01, and a
 * column holds 19 names, so a cell shows name topItem + 19 * column + row.
 */
#include "tv/list_box.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "menu_fixture.h"
#include "tv/desktop.h"
#include "tv/dialog.h"
#include "tv/scroll_bar.h"
#include "tv/stream/string_collection.h"

namespace {

using menu_test::Fixture;

// A selectable control that draws nothing: somewhere else for the focus.
class Other : public TView {
 public:
  explicit Other(const TRect& r) : TView(r) { options |= ofSelectable; }
  void Draw() override {}
};

// Records the list's cmListItemSelected broadcasts.
class Listener : public TView {
 public:
  // The empty rectangle keeps it off the screen, and the mask lets only broadcasts through.
  Listener() : TView(TRect(0, 0, 0, 0)) { eventMask = evBroadcast; }
  // Leaves the event uncleared, so other views can still receive the broadcast.
  void HandleEvent(TEvent& event) override {
    // The cast relies on the sender passing the list box itself as infoPtr. The position is read
    // at once, so later moves do not alter the record.
    if (event.what == evBroadcast && event.message.command == cmListItemSelected)
      selected.push_back(static_cast<TListBox*>(event.message.infoPtr)->focused);
  }
  std::vector<int> selected;
};

// 60 names "Student 01" .. "Student 60"; number 5 is 30 characters long.
std::unique_ptr<TStringCollection> Names(int count) {
  auto list = std::make_unique<TStringCollection>(45, 15);
  // The two-digit numbers make text order agree with number order, which puts name i at index i -
  // 1.
  for (int i = 1; i <= count; ++i) {
    char name[40];
    std::snprintf(name, sizeof name, i == 5 ? "Student %02d has a long name" : "Student %02d", i);
    list->Insert(name);
  }
  return list;
}

// The roster window's list: 76 x 19 cells, three columns, the window's
// standard scroll bar on its right edge, and a second control (drawing
// nothing) on the bottom edge.
struct ListFixture : Fixture {
  // The Fixture base is built first, so the application and its desktop exist before the body
  // inserts the dialog.
  explicit ListFixture(int count = 60) : Fixture(78, 21, nullptr, nullptr), names(Names(count)) {
    auto d = std::make_unique<TDialog>(TRect(0, 0, 78, 21), "");
    // Created before the list because the list's constructor takes it. sbHandleKeyboard lets the
    // bar answer keys while another control has the focus.
    bar = d->StandardScrollBar(sbVertical | sbHandleKeyboard);
    box = d->Insert(std::make_unique<TListBox>(TRect(1, 1, 77, 20), 3, bar));
    other = d->Insert(std::make_unique<Other>(TRect(70, 20, 72, 21)));
    listener = d->Insert(std::make_unique<Listener>());
    box->NewList(names.get());
    // `other` is selectable too, so the list is given the focus explicitly.
    box->Select();
    // Only ownership moves here; the dialog stays where it is in memory, so the pointers stored
    // above remain valid.
    dialog = Desktop->Insert(std::move(d));
  }

  // Lent to the list box as a plain pointer, so it has to stay alive while the box can still draw
  // from it.
  std::unique_ptr<TStringCollection> names;
  TDialog* dialog = nullptr;
  TScrollBar* bar = nullptr;
  TListBox* box = nullptr;
  Other* other = nullptr;
  Listener* listener = nullptr;
};

TEST(ListBoxTest, ThreeColumnsOfNineteenRowsShowFiftySevenNames) {
  ListFixture f;
  // Queued ahead of the quit command that Run adds, so the dialog is still on the screen when this
  // is taken.
  f.Shot();
  f.Run();
  ASSERT_EQ(f.shots.size(), 1u);
  const std::string& s = f.shots[0];
  // Top to bottom, then left to right; a name too wide for its column is
  // cut on the screen; a divider ends each column but the last.
  EXPECT_EQ(Fixture::Rows(s, 1, 3),
            "║ Student 01             │ Student 20             │ Student 39               ▲\n"
            "║ Student 02             │ Student 21             │ Student 40               ■\n");
  // Rows 5 and 6 only, the end being exclusive. Row 0 is the frame, so row 5 shows indexes 4, 23
  // and 42. Its first column has 24 cells: a blank and 23 characters of the long name.
  EXPECT_EQ(Fixture::Rows(s, 5, 7),
            "║ Student 05 has a long n│ Student 24             │ Student 43               ▒\n"
            "║ Student 06             │ Student 25             │ Student 44               ▒\n");
  EXPECT_EQ(Fixture::Rows(s, 19, 20),
            "║ Student 19             │ Student 38             │ Student 57               ▼\n");
  EXPECT_EQ(f.names->At(4), "Student 05 has a long name");
  // The focused first name on green while the list has the focus.
  EXPECT_EQ(Fixture::Rows(f.attrs[0], 1, 3),
            "7F*1 2F*24 31*1 30*24 31*1 30*26 13*1\n"
            "7F*1 30*24 31*1 30*24 31*1 30*26 13*1\n");
}

TEST(ListBoxTest, KeysMoveTheFocusAndScrollByColumns) {
  struct Case {
    const char* name;
    std::vector<TKeyCode> keys;
    int focused;
    // Index of the name in the top left cell.
    int top;
  };
  // Down adds 1, Right 19 and PgDn 57, held within 0 to 59. The top moves by whole columns: three
  // Rights reach 57, beyond the 57 names shown from 0, so the top becomes 19. End and three Lefts
  // give 59, 40, 21 and 2, which needs the top back at 0.
  const Case cases[] = {
      {"Down", {kbDown}, 1, 0},
      {"Up at the first name stays", {kbUp}, 0, 0},
      {"Down past a column's end wraps to the next column", std::vector<TKeyCode>(19, kbDown), 19, 0},
      {"Right moves a column", {kbRight, kbRight}, 38, 0},
      {"Right past the last column scrolls one column", {kbRight, kbRight, kbRight}, 57, 19},
      {"Left in the first column goes to the first name", {kbDown, kbLeft}, 0, 0},
      {"Left scrolls back a column", {kbEnd, kbLeft, kbLeft, kbLeft}, 2, 0},
      {"PgDn one screenful", {kbPgDn}, 57, 19},
      {"PgDn stops at the last name", {kbPgDn, kbPgDn}, 59, 19},
      {"PgUp one screenful", {kbEnd, kbPgUp}, 2, 0},
      {"End", {kbEnd}, 59, 19},
      {"Home", {kbEnd, kbHome}, 0, 0},
      {"Ctrl+PgDn", {kbCtrlPgDn}, 59, 19},
      {"Ctrl+PgUp", {kbCtrlPgDn, kbCtrlPgUp}, 0, 0},
  };
  // A fresh fixture for each case, so no position carries over from the one before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListFixture f;
    for (TKeyCode k : c.keys) f.term.PushKey(k);
    f.Run();
    EXPECT_EQ(f.box->focused, c.focused);
    EXPECT_EQ(f.box->topItem, c.top);
    EXPECT_EQ(f.bar->value, c.focused);
  }
}

// With the top at 19 the columns start at indexes 19, 38 and 57. Three names are left for the last
// column, so index 59 is on its third row and the cells below are blank.
TEST(ListBoxTest, ScrolledScreenShowsTheLastColumns) {
  ListFixture f;
  f.term.PushKey(kbEnd);
  f.Shot();
  f.Run();
  const std::string& s = f.shots[0];
  EXPECT_EQ(Fixture::Rows(s, 1, 5),
            "║ Student 20             │ Student 39             │ Student 58               ▲\n"
            "║ Student 21             │ Student 40             │ Student 59               ▒\n"
            "║ Student 22             │ Student 41             │ Student 60               ▒\n"
            "║ Student 23             │ Student 42             │                          ▒\n");
  EXPECT_EQ(Fixture::Rows(s, 19, 20),
            "║ Student 38             │ Student 57             │                          ▼\n");
  EXPECT_EQ(Fixture::Rows(f.attrs[0], 3, 5),
            "7F*1 30*24 31*1 30*24 31*1 2F*26 13*1\n"
            "7F*1 30*24 31*1 30*24 31*1 30*26 13*1\n");
}

TEST(ListBoxTest, ScrollBarMovesTheFocusAndTheFocusMovesTheBar) {
  struct Case {
    const char* name;
    std::function<void(ListFixture&)> script;
    int focused;
    // Whether the list has the keyboard focus, as distinct from `focused`, the position within it.
    bool list_focused;
  };
  // An arrow click moves by 1 and a click in the page area by 57. With the focus elsewhere Down
  // and PgDn still reach the bar, giving 0 + 1 + 57 = 58.
  const Case cases[] = {
      {"down arrow", [](ListFixture& f) { f.term.Click(77, 19); }, 1, true},
      {"page area", [](ListFixture& f) { f.term.Click(77, 12); }, 57, true},
      {"clicking the bar leaves the focus with the other control",
       [](ListFixture& f) {
         // Queued rather than called directly, so the focus changes in step with the clicks and
         // keys around it.
         f.At([&f] { f.other->Select(); });
         f.term.Click(77, 19);
       },
       1, false},
      {"bar keys while another control has the focus",
       [](ListFixture& f) {
         f.At([&f] { f.other->Select(); });
         f.term.PushKey(kbDown);
         f.term.PushKey(kbPgDn);
       },
       58, false},
      {"the bar's value set by the program", [](ListFixture& f) { f.At([&f] { f.bar->SetValue(42); }); }, 42,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListFixture f;
    c.script(f);
    f.Run();
    EXPECT_EQ(f.box->focused, c.focused);
    EXPECT_EQ(f.bar->value, c.focused);
    EXPECT_EQ(f.box->GetState(sfFocused), c.list_focused);
  }
}

TEST(ListBoxTest, FocusedNameShowsSelectedWhenTheListLosesTheFocus) {
  ListFixture f;
  f.term.PushKey(kbDown);
  f.At([&f] { f.other->Select(); });
  f.Shot();
  f.Run();
  // Name 2 in the selected colour (yellow on cyan), the rest normal.
  EXPECT_EQ(Fixture::Rows(f.attrs[0], 1, 4),
            "7F*1 30*24 31*1 30*24 31*1 30*26 13*1\n"
            "7F*1 3E*24 31*1 30*24 31*1 30*26 13*1\n"
            "7F*1 30*24 31*1 30*24 31*1 30*26 13*1\n");
}

TEST(ListBoxTest, MouseFocusesSelectsAndWheels) {
  struct Case {
    const char* name;
    std::function<void(ListFixture&)> script;
    int focused;
    std::vector<int> selected;
  };
  // Columns are 25 cells wide including the divider, the last one 26. A click at (30, 3) is in the
  // second column, third row: 19 + 2 = 21. At (60, 10) after End it would be 19 + 38 + 9 = 66,
  // past the last name, so the focus stays at 59.
  const Case cases[] = {
      {"click", [](ListFixture& f) { f.term.Click(30, 3); }, 21, {}},
      {"click on the last column", [](ListFixture& f) { f.term.Click(70, 1); }, 38, {}},
      {"click below the last name does nothing",
       [](ListFixture& f) {
         f.term.PushKey(kbEnd);
         f.term.Click(60, 10);
       },
       59,
       {}},
      {"drag follows the mouse",
       [](ListFixture& f) {
         f.term.Drag({5, 1}, {5, 8});
       },
       7,
       {}},
      {"double click selects", [](ListFixture& f) { f.term.DoubleClick(5, 4); }, 3, {3}},
      {"Space selects", [](ListFixture& f) { f.term.PushKey(kbSpace); }, 0, {0}},
      {"wheel down a column", [](ListFixture& f) { f.term.Wheel(5, 4, mwDown); }, 19, {}},
      {"wheel up stops at the first name",
       [](ListFixture& f) {
         f.term.PushKey(kbDown);
         f.term.Wheel(5, 4, mwUp);
       },
       0,
       {}},
      {"a click from another control focuses list and name",
       [](ListFixture& f) {
         f.At([&f] { f.other->Select(); });
         f.term.Click(5, 3);
       },
       2,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListFixture f;
    c.script(f);
    f.Run();
    EXPECT_EQ(f.box->focused, c.focused);
    EXPECT_EQ(f.listener->selected, c.selected);
    // Holds for the last case too, where `other` had the focus before the click.
    EXPECT_TRUE(f.box->GetState(sfFocused));
  }
}

// The list's scroll bar: column 77, its arrows on rows 1 and 19, the 17 cells
// between them standing for the names 0 to 59.
TEST(ListBoxTest, DraggingTheScrollBarThumbMovesTheListAndItsThumb) {
  ListFixture f;
  std::vector<int> focus_while_dragging;
  std::vector<std::string> column;
  // Queues one snapshot between two mouse events. The vectors are captured by reference because
  // they are filled later, during Run.
  const auto note = [&f, &focus_while_dragging, &column] {
    f.At([&] {
      focus_while_dragging.push_back(f.box->focused);
      // The bar's column from arrow to arrow, '#' where the thumb shows.
      std::string cells;
      for (int y = 1; y <= 19; ++y) {
        // The bar is the rightmost column of the 78-cell screen, so the end of the row is enough
        // to find the thumb.
        const std::string row = f.term.Row(y);
        cells += row.ends_with("■") ? '#' : '.';
      }
      column.push_back(cells);
    });
  };
  f.term.PushMouse(evMouseDown, {77, 2});  // the thumb, at the top of the bar
  note();
  f.term.PushMouse(evMouseMove, {77, 10}, mbLeftButton, meMouseMoved);  // the middle
  note();
  f.term.PushMouse(evMouseMove, {77, 18}, mbLeftButton, meMouseMoved);  // the bar's last cell
  note();
  // The thumb is held at its last cell, and the sideways distance does not matter.
  f.term.PushMouse(evMouseMove, {60, 20}, mbLeftButton, meMouseMoved);  // beyond the bar and to the side
  note();
  f.term.PushMouse(evMouseMove, {77, 5}, mbLeftButton, meMouseMoved);  // and back up
  f.term.PushMouse(evMouseUp, {77, 5}, 0);
  f.Run();
  // The 17 cells are offsets 0 to 16 over values 0 to 59: offset 8 gives 8 * 59 / 16 = 29.5,
  // rounded to 30, and offset 16 gives 59. The final move to row 5 is offset 3, 11.06, hence the
  // 11 below.
  EXPECT_EQ(focus_while_dragging, (std::vector<int>{0, 30, 59, 59}));
  EXPECT_EQ(column, (std::vector<std::string>{".#.................", ".........#.........",
                                              ".................#.", ".................#."}));
  EXPECT_EQ(f.bar->value, 11);
  EXPECT_EQ(f.box->focused, 11);
}

TEST(ListBoxTest, TheWheelOnTheScrollBarMovesThreeNames) {
  struct Case {
    const char* name;
    std::function<void(ListFixture&)> script;
    int focused;
  };
  // Three names per step and held at both ends: from 58 a step down would give 61 and stops at 59.
  // Over the list itself the wheel moves a whole column of 19 instead.
  const Case cases[] = {
      {"down", [](ListFixture& f) { f.term.Wheel(77, 10, mwDown); }, 3},
      {"down twice, up once",
       [](ListFixture& f) {
         f.term.Wheel(77, 10, mwDown);
         f.term.Wheel(77, 4, mwDown);
         f.term.Wheel(77, 1, mwUp);  // on the arrow: the bar still takes it
       },
       3},
      {"up at the first name stays", [](ListFixture& f) { f.term.Wheel(77, 10, mwUp); }, 0},
      {"down near the last name stops there",
       [](ListFixture& f) {
         f.term.PushKey(kbEnd);
         f.term.PushKey(kbUp);
         f.term.Wheel(77, 10, mwDown);
       },
       59},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListFixture f;
    c.script(f);
    f.Run();
    EXPECT_EQ(f.bar->value, c.focused);
    EXPECT_EQ(f.box->focused, c.focused);
  }
}

TEST(ListBoxTest, SetRangeAfterDeletingTheLastNameFocusesTheNewLast) {
  ListFixture f;
  f.term.PushKey(kbEnd);
  // Both calls share one callback, so the loop does not go round while the box still counts 60
  // names and the collection holds 59.
  f.At([&f] {
    f.names->AtFree(59);
    f.box->SetRange(f.names->Count());
  });
  f.Shot();
  f.Run();
  EXPECT_EQ(f.box->focused, 58);
  EXPECT_EQ(f.bar->value, 58);
  // The bar runs from 0 to the count less one: 59 names give 58.
  EXPECT_EQ(f.bar->maxVal, 58);
  // Student 59 is focused, in the last column's second row.
  EXPECT_EQ(Fixture::Rows(f.attrs[0], 2, 3), "7F*1 30*24 31*1 30*24 31*1 2F*26 13*1\n");
}

TEST(ListBoxTest, SetRangeKeepsTheFocusWithoutAScrollBar) {
  Fixture f(20, 4, nullptr, nullptr);
  auto names = Names(6);
  TListBox box(TRect(0, 0, 20, 3), 2, nullptr);
  box.NewList(names.get());
  box.FocusItem(5);
  // The higher index goes first; freeing 4 first would move the last name down to 4 and leave
  // nothing at 5.
  names->AtFree(5);
  names->AtFree(4);
  box.SetRange(names->Count());
  EXPECT_EQ(box.focused, 3);
  // An empty range puts the focus at 0, not at count - 1, which would be -1.
  box.SetRange(0);
  EXPECT_EQ(box.focused, 0);
}

TEST(ListBoxTest, EmptyListShowsEmpty) {
  // With no names the first cell shows the placeholder, the keys leave the position at 0 and Space
  // sends no broadcast.
  ListFixture f(0);
  f.Shot();
  f.term.PushKey(kbDown);
  f.term.PushKey(kbEnd);
  f.term.PushKey(kbSpace);
  f.Run();
  EXPECT_EQ(Fixture::Rows(f.shots[0], 1, 4),
            "║ <empty>                │                        │                          ▲\n"
            "║                        │                        │                          ■\n"
            "║                        │                        │                          ▒\n");
  EXPECT_EQ(f.box->focused, 0);
  EXPECT_TRUE(f.listener->selected.empty());
}

TEST(ListBoxTest, DataRecordCarriesListAndSelection) {
  ListFixture f;
  auto other_names = Names(10);
  // The record carries the collection as a plain pointer together with the position, so loading it
  // switches the list and the focus in one step.
  TListBoxRec rec{other_names.get(), 7};
  ASSERT_EQ(f.box->DataSize(), sizeof(TListBoxRec));
  f.box->SetData(&rec);
  EXPECT_EQ(f.box->range, 10);
  EXPECT_EQ(f.box->focused, 7);
  EXPECT_EQ(f.bar->maxVal, 9);

  // Position 500 is out of range and comes back as 59, the last name. The box also points to
  // f.names again before other_names is destroyed.
  rec = TListBoxRec{f.names.get(), 500};
  f.box->SetData(&rec);
  TListBoxRec out;
  f.box->GetData(&out);
  EXPECT_EQ(out.List, f.names.get());
  EXPECT_EQ(out.Selection, 59);
  // The box never owns the list.
  EXPECT_EQ(f.names->Count(), 60);
}

}  // namespace
