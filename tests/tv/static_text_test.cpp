/*
 * Checks static text in three steps: wrapping as a plain function, drawing inside a dialog, and
 * text built from a data record. Joined flattens the wrapped lines into one string, so a table row
 * can state a whole result. The drawing test runs a modal dialog and compares a picture of the
 * screen.
 */
#include "tv/static_text.h"

#include <gtest/gtest.h>

#include <memory>

#include "tv/dialog.h"
#include "tv/dialog_fixture.h"

namespace {

std::string Joined(const std::vector<TTextLine>& lines) {
  std::string out;
  for (const TTextLine& l : lines) out += (l.centred ? "^" : "") + l.text + "|";
  return out;
}

TEST(StaticTextTest, WrapsAtBlanksAndLineBreaks) {
  struct Case {
    std::string_view text;
    int width;
    std::string_view lines;  // each line ended by '|', '^' marks a centred one
  };
  // Blanks at a break belong to neither line: "one  two" at width 4 loses both of its blanks,
  // while leading blanks stay. A word longer than the width is cut, so 12 letters at width 5 give
  // 5, 5 and 2.
  const Case cases[] = {
      {"", 10, ""},
      {"abc", 0, ""},
      {"short", 10, "short|"},
      {"exactly ten", 11, "exactly ten|"},
      {"one two three", 7, "one two|three|"},
      {"one  two", 4, "one|two|"},
      {"abcdefghijkl", 5, "abcde|fghij|kl|"},
      {"first\rsecond", 20, "first|second|"},
      {"first\r\nsecond", 20, "first|second|"},
      {"a\r\rb", 5, "a||b|"},
      {"last break\r", 20, "last break|"},
      {"\x03"
       "centred\rplain",
       20, "^centred|plain|"},
      {"\x03"
       "wraps all over",
       6, "^wraps|^all|^over|"},
      {"  leading kept", 20, "  leading kept|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(Joined(WrapStaticText(c.text, c.width)), c.lines);
  }
}

TEST(StaticTextTest, HotKeyIsTheMarkedLetterInUpperCase) {
  EXPECT_EQ(HotKeyChar("~O~k"), 'O');
  EXPECT_EQ(HotKeyChar("Print Order ~f~orm"), 'F');
  EXPECT_EQ(HotKeyChar("Cancel"), 0);
  EXPECT_EQ(HotKeyChar("bad~"), 0);
}

TEST(StaticTextTest, DrawsLinesCentredAndPlainInTheDialogColour) {
  DialogFixture f(24, 7);
  auto held_d = std::make_unique<TDialog>(TRect(0, 0, 24, 7), "");
  TDialog& d = *held_d;
  // The view is 22 columns wide, so "Centred" gets (22 - 7) / 2 = 7 blanks before it and "end"
  // gets 9. The literals are split after \x03 because C and e are hex digits and would be read as
  // part of the escape.
  d.Insert(std::make_unique<TStaticText>(TRect(1, 1, 23, 6),
                                         "\x03"
                                         "Centred\rplain text that wraps here\r\x03"
                                         "end"));
  std::string shown;
  f.Snap(shown);
  // The key has to be waiting before ExecView, which returns when the dialog ends.
  f.terminal.PushKey(kbEsc);
  Desktop->ExecView(held_d);
  EXPECT_EQ(shown,
            "╔═[■]══════════════════╗\n"
            "║       Centred        ║\n"
            "║plain text that wraps ║\n"
            "║here                  ║\n"
            "║         end          ║\n"
            "║                      ║\n"
            "╚══════════════════════╝\n");
}

TEST(StaticTextTest, ParamTextFormatsItsRecord) {
  DialogFixture f(24, 4);
  auto held_d = std::make_unique<TDialog>(TRect(0, 0, 24, 4), "");
  TDialog& d = *held_d;
  // The 2 counts the values the format takes from the record; %% takes none.
  auto* p = d.Insert(std::make_unique<TParamText>(TRect(1, 1, 23, 3), "%s has %d%% done", 2));
  ASSERT_EQ(p->DataSize(), 2 * sizeof(TParamValue));
  TParamValue rec[2];
  rec[0].text = "Smith";
  rec[1].number = 75;
  d.SetData(rec);
  EXPECT_EQ(p->GetText(), "Smith has 75% done");
  rec[0].text = nullptr;
  p->SetData(rec);
  EXPECT_EQ(p->GetText(), " has 75% done");
}

}  // namespace
