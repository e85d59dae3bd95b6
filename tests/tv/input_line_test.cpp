/*
 * Queues keys, pastes and mouse events in a memory terminal, lets a modal dialog consume them, and
 * compares the field's text, cursor and cells with what is expected. Input is pushed before
 * Desktop->ExecView, which works through it in order until the kbEsc at the end closes the dialog.
 * Callbacks passed to f.At sit in the same queue, so they read the screen while the dialog is
 * still open. The data record test is the exception: it calls the input line directly, without a
 * dialog.
 */
#include "tv/input_line.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tv/dialog.h"
#include "tv/dialog_fixture.h"

namespace {

// A 30 x 5 dialog filling the screen, with an input line of 12 cells (10
// characters of text between the arrow cells) at columns 2 to 13 of row 2.
struct OneField {
  explicit OneField(int max_len = 20) {
    input = dialog.Insert(std::make_unique<TInputLine>(TRect(2, 2, 14, 3), max_len));
  }
  // Must stay above `dialog`: members are initialised in declaration order, and the reference
  // binds to the object held here.
  std::unique_ptr<TDialog> owned = std::make_unique<TDialog>(TRect(0, 0, 30, 5), "");
  TDialog& dialog = *owned;
  // Owned by the dialog; the tests still read it after ExecView, so the dialog has to outlive that
  // call.
  TInputLine* input;
};

// The 12 cells of the field as shown.
std::string Field(const DialogFixture& f) {
  std::string row = f.terminal.Row(2);
  // The frame's left edge is three bytes of UTF-8, then one blank.
  std::string out;
  // Counts characters, not bytes, taking each UTF-8 sequence as one screen cell.
  int cell = 0;
  for (std::size_t i = 0; i < row.size();) {
    // A plain char may be signed; a byte such as 0xE2 would then be negative, pass the `< 0x80`
    // test and be taken for a single-byte character.
    const auto c = static_cast<unsigned char>(row[i]);
    // The lead byte gives the length of the sequence: the arrow ◄ is E2 97 84, so 0xE2 falls below
    // 0xF0 and yields 3.
    const std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (cell >= 2 && cell < 14) out += row.substr(i, n);
    i += n;
    ++cell;
  }
  return out;
}

// Focusing the field selects its whole text, so the first key of a case decides whether the old
// text is replaced or kept.
TEST(InputLineTest, EditingKeys) {
  struct Case {
    const char* name;
    std::string_view start;
    std::function<void(MemoryTerminal&)> keys;
    std::string_view text;
    // Unscrolled, this is 3 plus the characters before the cursor: "Smith, J" gives 3 + 8 = 11.
    // The 20-character case has scrolled by 10, so its cursor stands at 3 + 20 - 10 = 13.
    int cursor;  // the terminal cursor's column on the screen
  };
  const Case cases[] = {
      {"typing replaces the text selected on focus", "Smith", [](MemoryTerminal& t) { t.PushText("Jones"); },
       "Jones", 8},
      {"End, then typing appends", "Smith",
       [](MemoryTerminal& t) {
         t.PushKey(kbEnd);
         t.PushText(", J");
       },
       "Smith, J", 11},
      {"Home, Del", "Smith",
       [](MemoryTerminal& t) {
         t.PushKey(kbHome);
         t.PushKey(kbDel);
       },
       "mith", 3},
      {"Left, Backspace", "Smith",
       [](MemoryTerminal& t) {
         // End and two Lefts put the cursor at index 3, between "i" and "t"; Backspace then
         // removes the "i" and leaves index 2, column 5.
         t.PushKey(kbEnd);
         t.PushKey(kbLeft);
         t.PushKey(kbLeft);
         t.PushKey(kbBack);
       },
       "Smth", 5},
      {"Right stops at the end", "ab",
       [](MemoryTerminal& t) {
         t.PushKey(kbHome);
         t.PushKey(kbRight);
         t.PushKey(kbRight);
         t.PushKey(kbRight);
         t.PushText("c");
       },
       "abc", 6},
      {"Backspace on the whole selection", "Smith", [](MemoryTerminal& t) { t.PushKey(kbBack); }, "", 3},
      {"Shift+Left selects, typing replaces", "Smith",
       [](MemoryTerminal& t) {
         t.PushKey(kbEnd);
         t.PushKey(kbLeft, kbShift);
         t.PushKey(kbLeft, kbShift);
         t.PushText("X");
       },
       "SmiX", 7},
      {"Shift+Home from the end, Del", "Smith",
       [](MemoryTerminal& t) {
         t.PushKey(kbEnd);
         t.PushKey(kbHome, kbShift);
         t.PushKey(kbDel);
       },
       "", 3},
      {"Shift+Right shrinks a selection from its start", "Smith",
       [](MemoryTerminal& t) {
         // The selection stays anchored at index 0: Shift+End stretches it to 5, Shift+Home takes
         // it back to nothing and Shift+Right takes in the "S", which Del removes.
         t.PushKey(kbHome);
         t.PushKey(kbEnd, kbShift);
         t.PushKey(kbHome, kbShift);
         t.PushKey(kbRight, kbShift);
         t.PushKey(kbDel);
       },
       "mith", 3},
      {"Ins overwrites", "Smith",
       [](MemoryTerminal& t) {
         t.PushKey(kbHome);
         t.PushKey(kbIns);
         t.PushText("AB");
       },
       "ABith", 5},
      {"Ctrl+Left and Ctrl+Right by words", "Smith, John",
       [](MemoryTerminal& t) {
         // From the end the cursor goes to index 7, before "John". After the X it returns to 7,
         // then to 0, and Ctrl+Right brings it to 7 again, so the Y lands before the X.
         t.PushKey(kbCtrlLeft);
         t.PushText("X");
         t.PushKey(kbCtrlLeft);
         t.PushKey(kbCtrlLeft);
         t.PushKey(kbCtrlRight);
         t.PushText("Y");
       },
       "Smith, YXJohn", 11},
      {"Ctrl+Y clears", "Smith",
       [](MemoryTerminal& t) {
         // End drops the selection first, so the empty result shows that Ctrl+Y (control code
         // 0x19) clears the line and not just selected text.
         t.PushKey(kbEnd);
         t.PushKey(0x19, kbCtrlShift);
       },
       "", 3},
      {"the limit counts characters", "", [](MemoryTerminal& t) { t.PushText("abcdefghijklmnopqrstuvwxy"); },
       "abcdefghijklmnopqrst", 13},
      {"code page 437 letters", "", [](MemoryTerminal& t) { t.PushText("Müller"); }, "M\x81ller", 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DialogFixture f(30, 5);
    OneField d;
    d.input->SetText(c.start);
    c.keys(f.terminal);
    TPoint cursor;
    // Has to be queued before the kbEsc, while the field is still on the screen.
    f.At([&] { cursor = f.terminal.Cursor(); });
    f.terminal.PushKey(kbEsc);
    Desktop->ExecView(d.owned);
    EXPECT_EQ(d.input->Text(), c.text);
    EXPECT_EQ(cursor, (TPoint{c.cursor, 2}));
  }
}

// A paste types its first line at the cursor: the code page's letters as
// they are, the others transliterated, a character without any form left out
// with the bell; never a line break and never more than the limit.
TEST(InputLineTest, APasteTypesItsFirstLineAtTheCursor) {
  struct Case {
    const char* name;
    std::string_view start;
    std::vector<TKeyCode> keys;  // before the paste
    std::string pasted;
    std::string_view text;
    // Counts characters left out for want of a form; text cut off at the limit stays silent.
    int beeps;
  };
  // In the limit case 17 characters leave room for 3 of the 20, so "rst" goes in. The literal with
  // the invalid byte is split because a B straight after \xff would be read as part of the hex
  // escape.
  const Case cases[] = {
      {"replaces the text selected on focus", "Smith", {}, "Jones", "Jones", 0},
      {"goes in at the cursor", "Smith", {kbHome, kbRight}, "-x-", "S-x-mith", 0},
      {"only the first line", "", {}, "Young, Amy\nDavis, Dan\n", "Young, Amy", 0},
      {"a first line ended by CR", "", {}, "Young\rDavis", "Young", 0},
      {"TAB as a space", "", {}, "Young\tAmy", "Young Amy", 0},
      {"transliterated", "", {}, "Wa\u0142\u0119sa \u2019s", "Walesa 's", 0},
      {"the code page's own letters", "", {}, "M\u00fcller", "M\x81ller", 0},
      {"an accent pasted after its letter", "", {}, "Mu\u0308ller", "M\x81ller", 0},
      {"a no-break space and a soft hyphen", "", {}, "Ann\u00a0Ma\u00adrie", "Ann Marie", 0},
      {"no form: left out with the bell", "", {}, "Li \u674e", "Li ", 1},
      {"an invalid byte: left out with the bell",
       "",
       {},
       "A\xff"
       "B",
       "AB",
       1},
      {"cut at the limit", "abcdefghijklmnopq", {kbEnd}, "rstuvwxyz", "abcdefghijklmnopqrst", 0},
      {"overwrite mode replaces as many", "Smith", {kbHome, kbIns}, "AB", "ABith", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DialogFixture f(30, 5);
    OneField d;
    d.input->SetText(c.start);
    // With no keys the selection made on focus is still there, and the paste replaces it.
    for (TKeyCode k : c.keys) f.terminal.PushKey(k);
    f.terminal.PushEvent(TEvent::Paste(c.pasted));
    f.terminal.PushKey(kbEsc);
    Desktop->ExecView(d.owned);
    EXPECT_EQ(d.input->Text(), c.text);
    EXPECT_EQ(f.terminal.Beeps(), c.beeps);
  }
}

TEST(InputLineTest, LookFocusedSelectedAndLongerThanTheField) {
  DialogFixture f(30, 5);
  OneField d;
  d.input->SetText("ABCDEFGHIJKLMNOP");
  std::string at_end, at_home, middle, attrs, shape_ins, shape_ovr;
  f.At([&] {
    at_end = Field(f);
    attrs = f.Attrs(2, 2, 12);
  });
  f.terminal.PushKey(kbHome);
  f.At([&] { at_home = Field(f); });
  // Twelve Rights from Home put the cursor before "M", index 12. The view then starts at "D",
  // index 3, which keeps the M in the tenth text cell, clear of the right arrow.
  for (int i = 0; i < 12; ++i) f.terminal.PushKey(kbRight);
  f.At([&] {
    middle = Field(f);
    shape_ins = f.terminal.CursorShape() == TCursorShape::Underline ? "underline" : "other";
  });
  f.terminal.PushKey(kbIns);
  f.At([&] { shape_ovr = f.terminal.CursorShape() == TCursorShape::Block ? "block" : "other"; });
  f.terminal.PushKey(kbEsc);
  Desktop->ExecView(d.owned);
  // The whole text is selected (white on green) with the cursor after it; the
  // left arrow (green on blue) tells that the text goes on that way.
  EXPECT_EQ(at_end, "◄GHIJKLMNOP ");
  EXPECT_EQ(attrs, "1A 2F 2F 2F 2F 2F 2F 2F 2F 2F 2F 1F");
  EXPECT_EQ(at_home, " ABCDEFGHIJ►");
  EXPECT_EQ(middle, "◄DEFGHIJKLM►");
  EXPECT_EQ(shape_ins, "underline");
  EXPECT_EQ(shape_ovr, "block");
}

TEST(InputLineTest, MousePlacesTheCursorSelectsAndScrolls) {
  struct Case {
    const char* name;
    std::function<void(MemoryTerminal&)> mouse;
    std::string_view typed;
    std::string_view text;
  };
  const Case cases[] = {
      // Column 3 is the first character: column 5 is before the third.
      {"click places the cursor", [](MemoryTerminal& t) { t.Click(5, 2); }, "X", "SmXith"},
      {"click past the end", [](MemoryTerminal& t) { t.Click(12, 2); }, "X", "SmithX"},
      {"drag selects",
       [](MemoryTerminal& t) {
         // Columns 4 and 7 are the positions before index 1 and index 4, so "mit" is selected and
         // the X replaces it.
         t.Drag({4, 2}, {7, 2});
       },
       "X", "SXh"},
      {"double click selects all",
       [](MemoryTerminal& t) {
         t.Click(5, 2);
         t.DoubleClick(5, 2);
       },
       "X", "X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DialogFixture f(30, 5);
    OneField d;
    d.input->SetText("Smith");
    c.mouse(f.terminal);
    f.terminal.PushText(std::string(c.typed));
    f.terminal.PushKey(kbEsc);
    Desktop->ExecView(d.owned);
    EXPECT_EQ(d.input->Text(), c.text);
  }

  DialogFixture f(30, 5);
  OneField d;
  d.input->SetText("ABCDEFGHIJKLMNOP");
  std::string shown;
  // On focus the view shows the end of the text, where there is no right arrow to click. From Home
  // two clicks scroll one character each, so the view starts at "C".
  f.terminal.PushKey(kbHome);
  f.terminal.Click(13, 2);  // the right arrow
  f.terminal.Click(13, 2);
  f.At([&] { shown = Field(f); });
  f.terminal.PushKey(kbEsc);
  Desktop->ExecView(d.owned);
  EXPECT_EQ(shown, "◄CDEFGHIJKL►");
}

TEST(InputLineTest, DataRecordIsANulTerminatedBufferOfMaxLenPlusOne) {
  TInputLine input(TRect(0, 0, 12, 1), 5);
  ASSERT_EQ(input.DataSize(), 6u);
  // SetData reads at most maxLen bytes, also without a NUL among them.
  const char in[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
  input.SetData(in);
  EXPECT_EQ(input.Text(), "abcde");
  input.SetText("xy");
  char out[6];
  // The filler makes bytes that GetData leaves unwritten show up: the unused tail has to come back
  // as NULs, not as "#".
  std::memset(out, '#', sizeof out);
  input.GetData(out);
  EXPECT_EQ(std::memcmp(out, "xy\0\0\0\0", 6), 0);
  input.SetText("toolongtext");
  EXPECT_EQ(input.Text(), "toolo");
}

}  // namespace
