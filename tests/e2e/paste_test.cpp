// A class list pasted into the program in a real terminal arrives as one
// paste, never as keystrokes: no pasted letter presses a button or answers a
// question, so no student is deleted and nothing is saved behind the
// teacher's back.

#include <string>
#include <vector>

#include "e2e/e2e_fixture.h"

namespace e2e {
namespace {

const std::vector<std::string> kNames = {"Able, Ann", "Baker, Bo", "Cole, Cy"};

class PasteTest : public RollkitE2eTest {};

TEST_F(PasteTest, APastedListNeverActsAsKeysInAnOpenedRoster) {
  const std::filesystem::path roster = work_ / "PERIOD1.RST";
  ASSERT_TRUE(WriteRosterNames(roster, kNames));
  const std::string saved = ReadFileBytes(roster);
  ASSERT_TRUE(StartPastGreeting());
  TmuxSession& t = *tmux_;
  t.Keys({"F3"});
  ASSERT_TRUE(t.WaitFor("Open a Roster File"));
  t.Text("PERIOD1.RST");
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor(WindowTitle("PERIOD1.RST")));
  t.Keys({"Tab", "a"});
  ASSERT_TRUE(t.WaitFor("Student Name"));

  // As keys, the second line's "D" would press Delete and the Space or CR
  // after it answer the question; past a hundred lines "d", Space and Enter
  // would empty the roster and save it empty.
  std::string list = "Young, Amy\nDavis, Dan\n";
  for (int i = 0; i < 120; ++i) list += "d\n \nDavis " + std::to_string(i) + "\n";
  t.Paste(list);
  // Typed after the paste, a name still goes into the box that was open.
  t.Text("Zorn, Zoe");
  ASSERT_TRUE(t.WaitFor("Zorn, Zoe"));
  t.Keys({"Enter", "Escape"});
  ASSERT_TRUE(t.WaitGone("Student Name"));
  EXPECT_EQ(FirstColumnNames(t.Rows()),
            (std::vector<std::string>{"Able, Ann", "Baker, Bo", "Cole, Cy", "Zorn, Zoe"}));
  EXPECT_EQ(ReadFileBytes(roster), saved);
}

TEST_F(PasteTest, TheTerminalLeavesPasteModeWhenTheProgramEnds) {
  ASSERT_TRUE(StartPastGreeting());
  tmux_->Keys({"M-x"});
  ASSERT_EQ(WaitForExit(), 0);
  ASSERT_TRUE(TerminalGivenBack());
  // The shell's terminal echoes what arrives: a paste still marked would
  // show its marks.
  tmux_->Paste("after-the-program");
  ASSERT_TRUE(tmux_->WaitFor("after-the-program"));
  EXPECT_EQ(tmux_->Screen().find("[200~"), std::string::npos) << tmux_->Screen();
}

}  // namespace
}  // namespace e2e
