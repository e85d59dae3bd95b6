// The screen after the terminal grows to 100 x 40 and shrinks back to
// 80 x 25: every row drawn, nothing lost, nothing left over.

#include <string>
#include <vector>

#include "e2e/e2e_fixture.h"

namespace e2e {
namespace {

// The roster window's cells on every screen size: columns 1 to 78, rows 2
// to 24 (the last one is hidden behind the status line at 25 rows).
constexpr int kWindowLeft = 1, kWindowRight = 78, kWindowTop = 2, kWindowBottom = 24;

constexpr char kStatusLine[] = " F10 Menu  F1 Help  Alt-X Exit  Alt-N New  F3 Open  Alt-W Close";

// The menu bar on top, the status line at the bottom, every desktop row as
// wide as the screen, and the desktop's pattern in every cell outside the
// roster window.
::testing::AssertionResult ScreenIsWhole(const std::vector<std::string>& rows, int width, int height) {
  auto failure = [&]() {
    ::testing::AssertionResult result = ::testing::AssertionFailure();
    for (const std::string& row : rows) result << row << "\n";
    return result;
  };
  if (static_cast<int>(rows.size()) != height) return failure() << rows.size() << " rows";
  if (rows.front().rfind("  File  Help", 0) != 0) return failure() << "no menu bar";
  if (rows.back().rfind(kStatusLine, 0) != 0) return failure() << "no status line";
  for (int y = 1; y + 1 < height; ++y) {
    if (CellCount(rows[y]) != width)
      return failure() << "row " << y << " is " << CellCount(rows[y]) << " cells";
    for (int x = 0; x < width; ++x) {
      const bool in_window = x >= kWindowLeft && x <= kWindowRight && y >= kWindowTop && y <= kWindowBottom;
      if (!in_window && Cells(rows[y], x, 1) != "░")
        return failure() << "cell " << x << "," << y << " is not desktop";
    }
  }
  return ::testing::AssertionSuccess();
}

class ResizeTest : public RollkitE2eTest {
 protected:
  // Grows the terminal and checks the larger screen against `small`, the
  // 80 x 25 screen before: whole, with every row above the status line as
  // it was and the window's lower frame now in sight. Then shrinks it back
  // and waits for `small` again.
  void GrowAndShrink(const std::string& small) {
    TmuxSession& t = *tmux_;
    const std::vector<std::string> before = SplitLines(small);
    ASSERT_TRUE(ScreenIsWhole(before, 80, 25));

    t.Resize(100, 40);
    ASSERT_TRUE(t.WaitUntil([](const std::string& s) { return ScreenIsWhole(SplitLines(s), 100, 40); },
                            "a whole 100 x 40 screen"))
        << ScreenIsWhole(t.Rows(), 100, 40).message();
    const std::vector<std::string> large = t.Rows();
    EXPECT_EQ(large[0], before[0]);
    for (int y = 1; y < 24; ++y) EXPECT_EQ(Cells(large[y], 0, 80), before[y]) << "row " << y;
    EXPECT_EQ(Cells(large[kWindowBottom], kWindowLeft, 1), "╚");
    EXPECT_EQ(Cells(large[kWindowBottom], kWindowRight, 1), "╝");

    t.Resize(80, 25);
    EXPECT_TRUE(
        t.WaitUntil([&](const std::string& s) { return s == small; }, "the 80 x 25 screen as before"));
  }
};

TEST_F(ResizeTest, TheScreenIsWholeAfterGrowingAndShrinking) {
  std::vector<std::string> names;
  for (int n = 1; n <= 70; ++n) names.push_back("Student " + std::to_string(100 + n));
  ASSERT_TRUE(WriteRosterNames(work_ / "PERIOD1.RST", names));
  ASSERT_TRUE(StartPastGreeting());
  TmuxSession& t = *tmux_;
  t.Keys({"F3"});
  ASSERT_TRUE(t.WaitFor("Open a Roster File"));
  t.Text("PERIOD1.RST");
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("Student 101"));

  // The roster window alone, then with a dialog over it.
  GrowAndShrink(t.Screen());
  t.Keys({"M-f"});
  ASSERT_TRUE(t.WaitFor("Save as Text File"));
  t.Keys({"t"});
  ASSERT_TRUE(t.WaitFor("Save Roster as Text File"));
  GrowAndShrink(t.Screen());

  // The program still answers the keys and ends as usual.
  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitGone("Save Roster as Text File"));
  t.Keys({"M-x"});
  EXPECT_EQ(WaitForExit(), 0);
  EXPECT_TRUE(TerminalGivenBack());
}

}  // namespace
}  // namespace e2e
