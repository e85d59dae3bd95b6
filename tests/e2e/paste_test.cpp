// A class list pasted into the program in a real terminal arrives as one
// paste, never as keystrokes: its lines go in as names, no pasted letter
// presses a button or answers a question, so no student is deleted and
// nothing is saved behind the teacher's back.

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/e2e_fixture.h"

namespace e2e {
namespace {

const std::vector<std::string> kNames = {"Able, Ann", "Baker, Bo", "Cole, Cy"};

class PasteTest : public RollkitE2eTest {};

// The text of the message box centred over the roster window: the insides
// of its rows (38 cells from column 21), trimmed and joined by spaces.
std::string MessageText(const std::vector<std::string>& rows) {
  std::string text;
  for (const std::string& row : rows) {
    std::string inside = TrimRight(Cells(row, 21, 38));
    inside.erase(0, inside.find_first_not_of(' '));
    if (inside.empty()) continue;
    if (!text.empty()) text += ' ';
    text += inside;
  }
  return text;
}

TEST_F(PasteTest, APastedListAddsItsNamesAndNeverActsAsKeys) {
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
  ASSERT_TRUE(t.WaitFor("names added"));
  EXPECT_NE(MessageText(t.Rows()).find(
                "97 names added, 145 skipped (119 already on the roster, 26 past the 100-name limit). OK"),
            std::string::npos)
      << t.Screen();
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitGone("names added"));
  EXPECT_EQ(t.Screen().find("Student Name"), std::string::npos) << t.Screen();
  const std::vector<std::string> shown = FirstColumnNames(t.Rows());
  ASSERT_GE(shown.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 5),
            (std::vector<std::string>{"Able, Ann", "Baker, Bo", "Cole, Cy", "Davis 0", "Davis 1"}));
  // Nothing was saved behind the teacher's back.
  EXPECT_EQ(ReadFileBytes(roster), saved);
}

// The terminal wraps a pasted text in its marks as it is: a text holding an
// end mark would end the paste early and the rest would arrive as keys.
// Tab, "d", "y", Space and Enter would delete a student and save the roster.
TEST_F(PasteTest, APasteHoldingAnEndMarkCannotDeleteOrSave) {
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
  t.Paste("\x1b[201~\tdy \r");
  ASSERT_TRUE(t.WaitFor("added"));
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitGone("added"));
  const std::vector<std::string> shown = FirstColumnNames(t.Rows());
  for (const std::string& name : kNames)
    EXPECT_NE(std::find(shown.begin(), shown.end(), name), shown.end()) << name << "\n" << t.Screen();
  EXPECT_EQ(ReadFileBytes(roster), saved);
}

TEST_F(PasteTest, PastedCharactersAreTransliteratedOrCounted) {
  ASSERT_TRUE(StartPastGreeting());
  TmuxSession& t = *tmux_;
  t.Keys({"M-n"});
  ASSERT_TRUE(t.WaitFor("Student Name"));
  // One line goes into the box as if typed.
  t.Paste("Yilmaz, Ayşe");
  ASSERT_TRUE(t.WaitFor("Yilmaz, Ayse"));
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("Student Name"));
  t.Paste("Wałęsa\tLech\n中, Li\nO’Neil, Zoë\n");
  ASSERT_TRUE(t.WaitFor("names added"));
  EXPECT_NE(
      MessageText(t.Rows()).find("2 names added, 1 skipped (1 with characters a roster cannot hold). OK"),
      std::string::npos)
      << t.Screen();
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitGone("names added"));
  EXPECT_EQ(FirstColumnNames(t.Rows()),
            (std::vector<std::string>{"O'Neil, Zoë", "Walesa, Lech", "Yilmaz, Ayse"}));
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
