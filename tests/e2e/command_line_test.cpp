// A roster file named on the command line, in a real terminal: an existing
// one opens once the greeting is closed; a missing one starts a new roster,
// the Student Name box open at once, whose F2 writes that file.

#include <string>
#include <vector>

#include "e2e/e2e_fixture.h"

namespace e2e {
namespace {

using CommandLineE2eTest = RollkitE2eTest;

TEST_F(CommandLineE2eTest, AnExistingRosterOpensOnceTheGreetingIsClosed) {
  ASSERT_TRUE(WriteRosterNames(work_ / "PERIOD1.RST", {"Able, Ann", "Müller, Jürgen"}));
  ASSERT_TRUE(StartPastGreeting(kXtermUtf8, {"PERIOD1"}));
  TmuxSession& t = *tmux_;
  ASSERT_TRUE(t.WaitFor(WindowTitle("PERIOD1.RST")));
  EXPECT_EQ(FirstColumnNames(t.Rows()), (std::vector<std::string>{"Able, Ann", "Müller, Jürgen"}));
  EXPECT_EQ(t.Screen().find("Student Name"), std::string::npos);
  t.Keys({"M-x"});
  ASSERT_TRUE(TerminalGivenBack());
  EXPECT_EQ(WaitForExit(), 0);
}

TEST_F(CommandLineE2eTest, AMissingRosterStartsNewAndF2WritesThatFile) {
  ASSERT_TRUE(StartPastGreeting(kXtermUtf8, {"NEW1"}));
  TmuxSession& t = *tmux_;
  ASSERT_TRUE(t.WaitFor("Student Name"));
  ASSERT_TRUE(t.WaitFor(WindowTitle("NEW1.RST")));
  t.Text("Cole, Cy");
  t.Keys({"Enter", "Escape"});
  ASSERT_TRUE(t.WaitGone("Student Name"));
  t.Keys({"F2"});
  ASSERT_TRUE(WaitForFile(work_ / "NEW1.RST"));
  EXPECT_EQ(t.Screen().find("Save Roster"), std::string::npos) << t.Screen();
  EXPECT_EQ(ReadRosterNames(work_ / "NEW1.RST"), (std::vector<std::string>{"Cole, Cy"}));
  t.Keys({"M-x"});
  ASSERT_TRUE(TerminalGivenBack());
  EXPECT_EQ(WaitForExit(), 0);
}

}  // namespace
}  // namespace e2e
