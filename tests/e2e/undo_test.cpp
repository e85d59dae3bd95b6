// Undo and Redo through the keys a person presses, in each terminal type:
// Alt+Backspace arrives as Esc and the Backspace byte and Alt+R as Esc and
// "r", whatever the terminal's description says its Backspace sends. The
// count on the frame and the status line's hint follow every step, and an
// undo back to the file's names lets the window close without a question.

#include <string>
#include <vector>

#include "e2e/e2e_fixture.h"

namespace e2e {
namespace {

class UndoTest : public RollkitE2eTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(UndoTest, TheRealKeysTakeBackAndRedoEachKindOfChange) {
  ASSERT_TRUE(WriteRosterNames(work_ / "P1.RST", {"Able, Ann", "Baker, Bo", "Cole, Cy"}));
  ASSERT_TRUE(StartPastGreeting(Terminal{GetParam(), "C.UTF-8"}, {"P1"}));
  TmuxSession& t = *tmux_;
  ASSERT_TRUE(t.WaitFor(" 3 names "));
  t.Paste("Dunn, Di\nEst, Ed\n");
  ASSERT_TRUE(t.WaitFor("2 names added"));
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor(" 5 names "));
  t.Keys({"M-d"});
  ASSERT_TRUE(t.WaitFor("Delete Able, Ann ?"));
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor(" 4 names "));
  t.Keys({"M-a"});
  ASSERT_TRUE(t.WaitFor("Student Name"));
  t.Text("  Fox, Flo  ");
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor(" 5 names "));
  EXPECT_EQ(FirstColumnNames(t.Rows()),
            (std::vector<std::string>{"Baker, Bo", "Cole, Cy", "Dunn, Di", "Est, Ed", "Fox, Flo"}));

  struct Step {
    const char* key;
    const char* hint;  // on the status line afterwards; null: the keys shown
    const char* count;
  };
  const Step steps[] = {
      {"M-BSpace", "Undone: Fox, Flo added", " 4 names "},
      {"M-BSpace", "Undone: Able, Ann deleted", " 5 names "},
      {"M-BSpace", "Undone: 2 names added by a paste", " 3 names "},
      {"M-BSpace", nullptr, " 3 names "},  // nothing left: nothing said
      {"M-r", "Redone: 2 names added by a paste", " 5 names "},
      {"M-r", "Redone: Able, Ann deleted", " 4 names "},
      {"M-BSpace", "Undone: Able, Ann deleted", " 5 names "},
      {"M-BSpace", "Undone: 2 names added by a paste", " 3 names "},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.key + std::string(" then ") + (s.hint != nullptr ? s.hint : "nothing"));
    t.Keys({s.key});
    if (s.hint != nullptr) {
      ASSERT_TRUE(t.WaitFor(s.hint));
    } else {
      ASSERT_TRUE(t.WaitFor("F10 Menu"));
    }
    ASSERT_TRUE(t.WaitFor(s.count));
  }
  EXPECT_EQ(FirstColumnNames(t.Rows()), (std::vector<std::string>{"Able, Ann", "Baker, Bo", "Cole, Cy"}));
  // Back to the names of the file: nothing to save, so Alt+W closes at once.
  t.Keys({"M-w"});
  ASSERT_TRUE(t.WaitGone(" 3 names "));
  EXPECT_EQ(t.Screen().find("File modified"), std::string::npos);
  t.Keys({"M-x"});
  EXPECT_EQ(WaitForExit(), 0);
}

// A roster file another program wrote with more than 100 names opens with
// all of them, and the frame says so; Add does nothing there.
TEST_F(RollkitE2eTest, ARosterOfMoreThanOneHundredNamesOpensWhole) {
  std::vector<std::string> names;
  for (int i = 0; i < 104; ++i) names.push_back("Name" + std::to_string(1000 + i));
  ASSERT_TRUE(WriteRosterNames(work_ / "BIG.RST", names));
  ASSERT_TRUE(StartPastGreeting(kXtermUtf8, {"BIG"}));
  TmuxSession& t = *tmux_;
  ASSERT_TRUE(t.WaitFor(" BIG.RST "));
  ASSERT_TRUE(t.WaitFor(" 104 names: more than 100 "));
  t.Keys({"M-a"});
  t.Keys({"C-PgDn"});
  ASSERT_TRUE(t.WaitFor("Name1103"));
  EXPECT_EQ(t.Screen().find("Student Name"), std::string::npos) << t.Screen();
  t.Keys({"M-x"});
  EXPECT_EQ(WaitForExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Types, UndoTest,
                         ::testing::Values("xterm-256color", "linux", "screen", "vt100", "vt220"),
                         [](const ::testing::TestParamInfo<const char*>& param_info) {
                           std::string name = param_info.param;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

}  // namespace
}  // namespace e2e
