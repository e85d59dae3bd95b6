// The terminal's cursor stands where the focus is after every focus move,
// hidden where nothing is typed and shown in a field: screen readers and
// braille displays follow it to read the focused thing.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "text/cp437.h"
#include "tv/button.h"
#include "tv/cluster.h"
#include "tv/desktop.h"
#include "tv/dialog.h"
#include "tv/input_line.h"
#include "tv/list_box.h"
#include "tv/menu.h"
#include "tv/menu_fixture.h"
#include "tv/message_box.h"
#include "tv/stream/string_collection.h"

namespace {

using menu_test::Fixture;

constexpr TCommand cmTestNew = 300, cmTestOpen = 301, cmTestAbout = 302, cmTestAdd = 303, cmTestEdit = 304,
                   cmTestSave = 305;

// The cells a UTF-8 text takes, one a character.
int CellCount(const std::string& text) {
  // Counts the bytes that start a character: a UTF-8 continuation byte has 10 as its top bits, so
  // the mask leaves 0x80 for it and it adds nothing. "•) Data Entry" is 15 bytes, three of them
  // the bullet, and gives 13.
  int n = 0;
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// The cursor steps depend on this shape: from New, Down reaches Open..., and Right goes over to
// About, the one entry of Help. Alt+F drops the File box by the letter between tildes.
std::unique_ptr<TView> MenuBar(TRect r) {
  return std::make_unique<TMenuBar>(
      r, NewMenu(NewSubMenu("~F~ile", NewMenu(NewItem("~N~ew", cmTestNew, kbAltN, "Alt+N"),
                                              NewItem("~O~pen...", cmTestOpen, kbF3, "F3"))),
                 NewSubMenu("~H~elp", NewMenu(NewItem("~A~bout", cmTestAbout)))));
}

// A window of every kind of control, on an 80 x 25 screen under a menu bar:
// a list of three names, three buttons (Save the default and focused), three
// radio buttons and a field.
struct CursorFixture : Fixture {
  // Insertion order is also the Tab order: list, Add, Edit, Save, radio buttons, field, then round
  // to the list. A control added in between changes what the Tabs of the steps reach.
  CursorFixture() : Fixture(80, 25, nullptr, MenuBar) {
    names = std::make_unique<TStringCollection>(45, 15);
    for (const char* name : {"Able, Ann", "Baker, Bo", "Cole, Cy"}) names->Insert(name);
    auto d = std::make_unique<TDialog>(TRect(0, 0, 70, 20), "Roster");
    // The list is five rows high, so the three names fit in its first column and Right from the
    // second name lands on the last one, Cole, Cy.
    list = d->Insert(std::make_unique<TListBox>(TRect(2, 5, 60, 10), 2, nullptr));
    list->NewList(names.get());
    d->Insert(std::make_unique<TButton>(TRect(3, 2, 13, 4), "~A~dd", cmTestAdd, bfNormal));
    d->Insert(std::make_unique<TButton>(TRect(18, 2, 28, 4), "~E~dit", cmTestEdit, bfNormal));
    save = d->Insert(std::make_unique<TButton>(TRect(33, 2, 43, 4), "~S~ave", cmTestSave, bfDefault));
    d->Insert(std::make_unique<TRadioButtons>(
        TRect(3, 11, 30, 14),
        std::vector<std::string>{"~P~lain Roster", "~D~ata Entry Sheet", "A~t~tendance"}));
    field = d->Insert(std::make_unique<TInputLine>(TRect(3, 15, 30, 16), 30));
    field->SetText("Dunn, Dee");
    // The first step expects the cursor on Save before any input, so the focus is put there by
    // hand.
    save->Select();
    Desktop->Insert(std::move(d));
  }

  // The text the screen shows from the cursor on, `cells` characters.
  std::string AtCursor(int cells) const {
    // Reads the cells of the cursor's row rightwards and stops at the screen's edge, so the result
    // can be shorter than asked. Each code page 437 cell becomes UTF-8, to compare with the tests'
    // UTF-8 texts.
    const TPoint at = term.Cursor();
    std::string shown;
    for (int x = at.x; x < at.x + cells && x < term.Size().x; ++x)
      text::AppendUtf8(shown, text::Cp437ToUnicode(term.CellAt(x, at.y).ch));
    return shown;
  }

  std::unique_ptr<TStringCollection> names;
  TListBox* list = nullptr;
  TButton* save = nullptr;
  TInputLine* field = nullptr;
};

TEST(CursorPlace, FollowsTheFocusThroughEveryKindOfView) {
  struct Step {
    const char* what;
    std::function<void(CursorFixture&)> input;
    std::string at;  // what the screen shows from the cursor on
    TCursorShape shape;
  };
  // The codes are captured by value, as the returned function is called when this call's argument
  // is gone.
  const auto keys = [](std::vector<TKeyCode> codes, std::uint16_t shift = 0) {
    return [codes, shift](CursorFixture& f) {
      for (TKeyCode code : codes) f.term.PushKey(code, shift);
    };
  };
  using Shape = TCursorShape;
  // The steps form one session, each going on from the state the one before left, so a step moved
  // or added changes those after it. The click at (4, 6) hits the first name: one row of menu bar
  // plus the list's top at 5.
  const Step steps[] = {
      {"the focused button's label", nullptr, "Save", Shape::Hidden},
      {"Tab: the marked radio button", keys({kbTab}), "•) Plain Roster", Shape::Underline},
      {"Down marks the next one", keys({kbDown}), "•) Data Entry", Shape::Underline},
      {"Tab: the field, after its text", keys({kbTab}), " ", Shape::Underline},
      {"Home in the field", keys({kbHome}), "Dunn, Dee", Shape::Underline},
      {"Tab: the list's focused name", keys({kbTab}), "Able, Ann", Shape::Hidden},
      {"Down in the list", keys({kbDown}), "Baker, Bo", Shape::Hidden},
      {"the next column", keys({kbRight}), "Cole, Cy", Shape::Hidden},
      {"a click on a name", [](CursorFixture& f) { f.term.Click(4, 6); }, "Able, Ann", Shape::Hidden},
      {"Tab: a button", keys({kbTab}), "Add", Shape::Hidden},
      {"Shift+Tab: back to the list", keys({kbShiftTab}), "Able, Ann", Shape::Hidden},
      {"the menu (F10 on the status line): the highlighted title",
       [](CursorFixture& f) { f.term.PushEvent(TEvent::Command(cmMenu)); }, "File", Shape::Hidden},
      {"Down: the box's first entry", keys({kbDown}), "New", Shape::Hidden},
      {"Down: the next entry", keys({kbDown}), "Open...", Shape::Hidden},
      {"Right: the next title's entry", keys({kbRight}), "About", Shape::Hidden},
      {"Esc: the title again", keys({kbEsc}), "Help", Shape::Hidden},
      {"Esc: back to the focus", keys({kbEsc}), "Able, Ann", Shape::Hidden},
      {"Alt+F: the dropped box's entry", keys({kbAltF}), "New", Shape::Hidden},
      {"Esc Esc: the focus", keys({kbEsc, kbEsc}), "Able, Ann", Shape::Hidden},
      {"the list emptied: its <empty>",
       [](CursorFixture& f) {
         // The change is queued like a key, because the script is played only in Run. The empty
         // event after it has the program show the screen again before the check reads it.
         f.term.PushCall([&f] { f.list->NewList(nullptr); });
         f.term.PushEvent(TEvent{});
       },
       "<empty>", Shape::Hidden},
  };
  CursorFixture f;
  std::vector<std::string> seen;
  std::vector<Shape> shapes;
  for (const Step& step : steps) {
    if (step.input) step.input(f);
    // Queued right behind the step's input, so it reads the screen and cursor of that moment. The
    // captured references stay good because Run returns before these locals end.
    f.term.PushCall([&f, &seen, &shapes, &step] {
      seen.push_back(f.AtCursor(CellCount(step.at)));
      shapes.push_back(f.term.CursorShape());
    });
  }
  f.Run();
  ASSERT_EQ(seen.size(), std::size(steps));
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i], steps[i].at) << steps[i].what;
    EXPECT_EQ(shapes[i], steps[i].shape) << steps[i].what;
  }
}

TEST(CursorPlace, AMessageBoxOpensOnItsTextAndThenFollowsTheFocus) {
  struct Case {
    std::uint16_t buttons;
    std::vector<TKeyCode> keys;
    std::string at;
  };
  // One Tab gives No and one Shift+Tab gives Cancel, so Yes has the focus from the start; the
  // cursor still stands on the text until the focus moves.
  const Case cases[] = {
      {mfYesNoCancel, {}, "File modified, save?"},
      {mfYesNoCancel, {kbTab}, "No"},
      {mfYesNoCancel, {kbTab, kbShiftTab}, "Yes"},
      {mfYesNoCancel, {kbShiftTab}, "Cancel"},
      // With one button Tab moves nothing: the cursor stays on the text.
      {mfOKButton, {kbTab}, "File modified, save?"},
  };
  for (const Case& c : cases) {
    CursorFixture f;
    std::string seen;
    // Starts as something other than Hidden, so the check below fails if the queued call was not
    // run.
    TCursorShape shape = TCursorShape::Block;
    for (TKeyCode key : c.keys) f.term.PushKey(key);
    f.term.PushCall([&] {
      seen = f.AtCursor(CellCount(c.at));
      shape = f.term.CursorShape();
    });
    // This Esc and all before it must be queued first: MessageBox runs its own loop and returns
    // when the box closes.
    f.term.PushKey(kbEsc);
    MessageBox("File modified, save?", mfConfirmation | c.buttons);
    EXPECT_EQ(seen, c.at) << c.keys.size() << " keys";
    EXPECT_EQ(shape, TCursorShape::Hidden);
    // Closed, the box leaves the cursor to the focus again.
    f.term.PushEvent(TEvent{});
    f.term.PushCall([&] { seen = f.AtCursor(4); });
    f.Run();
    EXPECT_EQ(seen, "Save");
  }
}

}  // namespace
