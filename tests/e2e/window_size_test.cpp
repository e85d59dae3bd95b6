// A roster window opened in a small terminal takes its normal size and
// place once the terminal has room for it.

#include <string>
#include <vector>

#include "e2e/e2e_fixture.h"

namespace e2e {
namespace {

class WindowSizeTest : public RollkitE2eTest {};

TEST_F(WindowSizeTest, ARosterOpenedInASmallTerminalGrowsWithIt) {
  ASSERT_TRUE(StartPastGreeting());
  TmuxSession& t = *tmux_;
  t.Resize(40, 10);
  ASSERT_TRUE(t.WaitGone("Alt-N New"));
  t.Keys({"M-n"});
  ASSERT_TRUE(t.WaitFor("Student Name"));
  t.Text("Able, Ann");
  t.Keys({"Enter", "Escape"});
  ASSERT_TRUE(t.WaitGone("Student Name"));
  ASSERT_TRUE(t.WaitFor("Able, Ann"));

  t.Resize(80, 25);
  // Where a window opened at this size stands: its title on row 2, the five
  // buttons on row 3, the list from row 5, its right edge in column 78.
  ASSERT_TRUE(t.WaitFor("Save"));
  const std::vector<std::string> rows = t.Rows();
  ASSERT_GE(rows.size(), 25u);
  EXPECT_EQ(FindText(rows, WindowTitle("Untitled.RST")).y, 2) << t.Screen();
  EXPECT_EQ(TrimRight(rows[3]),
            "░║     Add   ▄        Edit  ▄       Delete ▄       Cancel ▄        Save  ▄    ▲░");
  EXPECT_EQ(FirstColumnNames(rows), std::vector<std::string>{"Able, Ann"});
}

}  // namespace
}  // namespace e2e
