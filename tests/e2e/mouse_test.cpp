// The mouse in a real terminal: menus, buttons, a list item, the scroll bar
// and the close icon, clicked where the screen shows them.

#include <string>
#include <vector>

#include "e2e/e2e_fixture.h"

namespace e2e {
namespace {

class MouseTest : public RollkitE2eTest {
 protected:
  // Clicks the first cell of `text`, searched from row `from_row` down.
  ::testing::AssertionResult ClickText(std::string_view text, int from_row = 0) {
    const Cell at = FindText(tmux_->Rows(), text, from_row);
    if (at.x < 0)
      return ::testing::AssertionFailure() << "no \"" << text << "\" on the screen:\n" << tmux_->Screen();
    tmux_->Click(at.x, at.y);
    return ::testing::AssertionSuccess();
  }

  // The name the roster window's Delete button asks about, that is the
  // focused one; the question is cancelled with a click on its Cancel.
  std::string FocusedNameByDelete() {
    if (!ClickText("Delete ▄")) return "";
    if (!tmux_->WaitFor(" ?")) return "";
    const std::vector<std::string> rows = tmux_->Rows();
    const Cell question = FindText(rows, "Delete ", 6);
    if (question.y < 0) return "";
    std::string line = rows[question.y];
    const std::size_t start = line.find("Delete ") + 7;
    const std::string name = line.substr(start, line.find(" ?", start) - start);
    if (!ClickText("Cancel ▄", question.y) || !tmux_->WaitGone(" ?")) return "";
    return name;
  }
};

std::string NameNumber(int n) { return "Name" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ", X"; }

TEST_F(MouseTest, MenusButtonsListAndScrollBarAnswerClicks) {
  // 70 names: more than the 57 the window shows at once.
  std::vector<std::string> names;
  for (int n = 1; n <= 70; ++n) names.push_back(NameNumber(n));
  ASSERT_TRUE(WriteRosterNames(work_ / "PERIOD1.RST", names));
  ASSERT_TRUE(Start());
  TmuxSession& t = *tmux_;

  // The greeting's button.
  ASSERT_TRUE(ClickText("Ok   ▄"));
  ASSERT_TRUE(t.WaitGone(kGreeting));

  // File, Open, and the dialog's Open button.
  ASSERT_TRUE(ClickText("File"));
  ASSERT_TRUE(t.WaitFor("Close Window"));
  ASSERT_TRUE(ClickText("Open             F3"));
  ASSERT_TRUE(t.WaitFor("Open a Roster File"));
  t.Text("PERIOD1.RST");
  ASSERT_TRUE(ClickText("Open   ▄"));
  ASSERT_TRUE(t.WaitFor(WindowTitle("PERIOD1.RST")));
  ASSERT_TRUE(t.WaitFor(NameNumber(1)));

  // A list item in the second column.
  ASSERT_TRUE(ClickText(NameNumber(23)));
  EXPECT_EQ(FocusedNameByDelete(), NameNumber(23));

  // The scroll bar: its down arrow moves one name, its page area below the
  // thumb a page (to the last name here, which scrolls the list), its up
  // arrow one name back.
  const Cell down = FindText(t.Rows(), "▼");
  const Cell up = FindText(t.Rows(), "▲");
  ASSERT_GE(down.x, 0);
  ASSERT_GE(up.x, 0);
  t.Click(down.x, down.y);
  EXPECT_EQ(FocusedNameByDelete(), NameNumber(24));
  t.Click(down.x, down.y - 1);
  ASSERT_TRUE(t.WaitGone(NameNumber(1)));
  EXPECT_NE(t.Screen().find(NameNumber(70)), std::string::npos);
  EXPECT_EQ(FocusedNameByDelete(), NameNumber(70));
  t.Click(up.x, up.y);
  EXPECT_EQ(FocusedNameByDelete(), NameNumber(69));

  // The window's close icon; nothing was changed, so it closes at once.
  const Cell icon = FindText(t.Rows(), "[■]");
  ASSERT_EQ(icon.y, 2);
  t.Click(icon.x + 1, icon.y);
  ASSERT_TRUE(t.WaitGone(WindowTitle("PERIOD1.RST")));

  // File, Exit.
  ASSERT_TRUE(ClickText("File"));
  ASSERT_TRUE(t.WaitFor("Close Window"));
  ASSERT_TRUE(ClickText("Exit"));
  EXPECT_EQ(WaitForExit(), 0);
  EXPECT_EQ(ReadRosterNames(work_ / "PERIOD1.RST"), names);
  EXPECT_TRUE(TerminalGivenBack());
}

}  // namespace
}  // namespace e2e
