// What a screen reader or a braille display follows in a real terminal: the
// cursor, hidden or not, stands on the focused thing after every focus move,
// in every kind of view; and on a terminal without colours a greyed button
// never looks like the focused one.

#include <cstdio>
#include <string>
#include <vector>

#include "e2e/e2e_fixture.h"

namespace e2e {
namespace {

class CursorPlaceTest : public RollkitE2eTest {
 protected:
  // Where tmux has the cursor: column, row and whether it is shown.
  struct Place {
    int x = -1;
    int y = -1;
    bool shown = false;
  };
  Place CursorNow() {
    Place p;
    const std::string text = tmux_->Format("#{cursor_x} #{cursor_y} #{cursor_flag}");
    int shown = 0;
    if (std::sscanf(text.c_str(), "%d %d %d", &p.x, &p.y, &shown) == 3) p.shown = shown != 0;
    return p;
  }

  // Waits until the screen from the cursor on reads `text` with the cursor
  // shown or hidden as `shown` says; the failure tells where it stood.
  ::testing::AssertionResult CursorOn(const std::string& text, bool shown) {
    const auto deadline = Clock::now() + kDefaultWait;
    std::string found;
    for (;;) {
      const Place p = CursorNow();
      const std::vector<std::string> rows = tmux_->Rows();
      found = p.y >= 0 && p.y < static_cast<int>(rows.size()) ? Cells(rows[p.y], p.x, CellCount(text)) : "";
      if (found == text && p.shown == shown) return ::testing::AssertionSuccess();
      if (Clock::now() >= deadline)
        return ::testing::AssertionFailure()
               << "the cursor at " << p.x << "," << p.y << (p.shown ? " (shown)" : " (hidden)") << " on \""
               << found << "\", not on \"" << text << "\"; the screen:\n"
               << tmux_->Screen();
      std::this_thread::sleep_for(kPollInterval);
    }
  }
};

TEST_F(CursorPlaceTest, StandsOnTheFocusAfterEveryMoveInEveryKindOfView) {
  ASSERT_TRUE(WriteRosterNames(work_ / "PERIOD1.RST", {"Able, Ann", "Baker, Bo", "Cole, Cy"}));
  ASSERT_TRUE(Start());
  TmuxSession& t = *tmux_;
  struct Step {
    std::vector<std::string_view> keys;
    std::string at;  // what the screen shows from the cursor on
    bool shown;
  };
  const Step steps[] = {
      {{}, "Ok", false},                       // the greeting's button
      {{"Enter", "F3"}, " ", true},            // the file name field's cursor, after its text
      {{"Home"}, "*.RST", true},               // moved in the field
      {{"Tab"}, "PERIOD1.RST", false},         // the file list's focused entry
      {{"Tab"}, "Open", false},                // the dialog's button
      {{"BTab", "Enter"}, "Save", false},      // the roster opened: its window's current button
      {{"Tab"}, "Able, Ann", false},           // the list's focused name
      {{"Down"}, "Baker, Bo", false},          // moved in the list
      {{"End"}, "Cole, Cy", false},            // to its end
      {{"Tab"}, "Add", false},                 // a button
      {{"Tab"}, "Edit", false},                // the next
      {{"F10"}, "File", false},                // the menu bar's highlighted title
      {{"Down"}, "New", false},                // the box's highlighted entry
      {{"Down"}, "Open", false},               // the next entry
      {{"Escape", "Escape"}, "Edit", false},   // back to the focus
      {{"F5"}, "Ok", false},                   // the printing options' button
      {{"Tab"}, "•) Data Entry Sheet", true},  // the marked radio button, its cursor shown
      {{"Up"}, "•) Plain Roster", true},       // another one marked
      {{"Escape"}, "Edit", false},             // the dialog gone
      {{"M-d"}, "Delete Cole, Cy ?", false},   // a message box: its text as it opens
      {{"Tab"}, "Cancel", false},              // then its buttons
      {{"Tab"}, "Yes", false},                 //
      {{"Escape"}, "Edit", false},             // the box gone
      {{"M-a"}, " ", true},                    // the name box's empty field
      {{"Escape"}, "Edit", false},             // gone
  };
  for (const Step& step : steps) {
    std::vector<std::string> keys(step.keys.begin(), step.keys.end());
    for (const std::string& key : keys) t.Keys({key});
    EXPECT_TRUE(CursorOn(step.at, step.shown)) << "after " << (keys.empty() ? "the start" : keys.back());
  }
}

// Whether each cell of a row captured with its attributes (tmux's
// `capture-pane -e`: SGR sequences between the characters) is in reverse
// video.
std::vector<bool> ReverseCells(const std::string& row) {
  std::vector<bool> cells;
  bool reverse = false;
  for (std::size_t i = 0; i < row.size();) {
    if (row[i] == '\x1b' && i + 1 < row.size() && row[i + 1] == '[') {
      const std::size_t end = row.find('m', i);
      if (end == std::string::npos) break;
      std::string params = row.substr(i + 2, end - i - 2);
      if (params.empty()) params = "0";
      std::size_t at = 0;
      while (at <= params.size()) {
        const std::size_t next = std::min(params.find(';', at), params.size());
        const std::string code = params.substr(at, next - at);
        if (code == "0" || code.empty()) reverse = false;
        if (code == "7") reverse = true;
        if (code == "27") reverse = false;
        at = next + 1;
      }
      i = end + 1;
      continue;
    }
    if ((static_cast<unsigned char>(row[i]) & 0xC0) != 0x80) cells.push_back(reverse);
    ++i;
  }
  return cells;
}

class NoColourTest : public RollkitE2eTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(NoColourTest, AGreyedButtonNeverLooksLikeTheFocusedOne) {
  ASSERT_TRUE(StartPastGreeting(Terminal{GetParam(), "C.UTF-8"}));
  TmuxSession& t = *tmux_;
  // A new roster, left empty: Edit and Delete are greyed, Save has the focus.
  t.Keys({"M-n"});
  ASSERT_TRUE(t.WaitFor("Student Name"));
  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitGone("Student Name"));
  const std::vector<std::string> rows = t.Rows();
  const Cell edit = FindText(rows, "Edit");
  const Cell erase = FindText(rows, "Delete");
  const Cell save = FindText(rows, "Save");
  ASSERT_GE(edit.y, 0);
  const std::string captured = t.ScreenWithAttributes();
  const std::vector<bool> reverse = ReverseCells(SplitLines(captured)[static_cast<std::size_t>(save.y)]);
  ASSERT_GT(reverse.size(), static_cast<std::size_t>(save.x + 3));
  // The focused button's face is in reverse video (its hot letter is bold),
  // the greyed ones' are not.
  EXPECT_TRUE(reverse[save.x + 1]);
  EXPECT_FALSE(reverse[edit.x + 1]);
  EXPECT_FALSE(reverse[erase.x + 1]);
  const std::string place = t.Format("#{cursor_x},#{cursor_y}");
  EXPECT_EQ(place, std::to_string(save.x) + "," + std::to_string(save.y));
}

INSTANTIATE_TEST_SUITE_P(Types, NoColourTest, ::testing::Values("vt100", "vt220"),
                         [](const ::testing::TestParamInfo<const char*>& param_info) {
                           return std::string(param_info.param);
                         });

}  // namespace
}  // namespace e2e
