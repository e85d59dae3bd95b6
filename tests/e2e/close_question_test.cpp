// A modified roster closed with Esc, and each answer to "File modified,
// save?" in a real terminal.

#include <string>
#include <vector>

#include "e2e/e2e_fixture.h"

namespace e2e {
namespace {

struct AnswerCase {
  const char* label;
  const char* answer;     // the key pressed in the question
  const char* save_name;  // typed in the save dialog that Yes opens; nullptr: Esc there
  bool window_stays;
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.label; }

class CloseQuestionTest : public RollkitE2eTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(CloseQuestionTest, EscOnAModifiedRosterAsksAndHeedsTheAnswer) {
  const AnswerCase& c = GetParam();
  ASSERT_TRUE(StartPastGreeting());
  TmuxSession& t = *tmux_;
  t.Keys({"M-n"});
  ASSERT_TRUE(t.WaitFor("Student Name"));
  t.Text("Able, Ann");
  t.Keys({"Enter"});
  t.Text("Baker, Bo");
  t.Keys({"Enter", "Escape"});
  ASSERT_TRUE(t.WaitGone("Student Name"));

  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitFor("File modified, save?"));
  t.Keys({c.answer});
  ASSERT_TRUE(t.WaitGone("File modified, save?"));
  if (std::string(c.answer) == "y") {
    // A roster never saved asks for its name.
    ASSERT_TRUE(t.WaitFor("Save Roster"));
    if (c.save_name != nullptr) {
      t.Text(c.save_name);
      t.Keys({"Enter"});
    } else {
      t.Keys({"Escape"});
    }
    ASSERT_TRUE(t.WaitGone("Save Roster"));
  }

  if (c.window_stays) {
    const std::vector<std::string> rows = t.Rows();
    EXPECT_NE(rows[2].find(WindowTitle("Untitled.RST")), std::string::npos) << t.Screen();
    EXPECT_EQ(FirstColumnNames(rows), (std::vector<std::string>{"Able, Ann", "Baker, Bo"}));
  } else {
    EXPECT_TRUE(t.WaitGone(WindowTitle("Untitled.RST")));
  }
  if (c.save_name != nullptr) {
    const std::filesystem::path file = work_ / (std::string(c.save_name) + ".RST");
    ASSERT_TRUE(WaitForFile(file));
    EXPECT_EQ(ReadRosterNames(file), (std::vector<std::string>{"Able, Ann", "Baker, Bo"}));
  }
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(work_))
    files.push_back(entry.path().filename());
  EXPECT_EQ(files.size(), c.save_name != nullptr ? 1u : 0u) << ::testing::PrintToString(files);

  // The program goes on: with the window closed it quits at once, with the
  // window open the quit asks again, and No leaves.
  t.Keys({"M-x"});
  if (c.window_stays) {
    ASSERT_TRUE(t.WaitFor("File modified, save?"));
    t.Keys({"n"});
  }
  EXPECT_EQ(WaitForExit(), 0);
  EXPECT_TRUE(TerminalGivenBack());
}

INSTANTIATE_TEST_SUITE_P(Answers, CloseQuestionTest,
                         ::testing::Values(AnswerCase{"YesSaves", "y", "CLOSED", false},
                                           AnswerCase{"YesThenNoNameKeepsTheWindow", "y", nullptr, true},
                                           AnswerCase{"NoDropsTheChanges", "n", nullptr, false},
                                           AnswerCase{"CancelKeepsTheWindow", "c", nullptr, true},
                                           AnswerCase{"EscKeepsTheWindow", "Escape", nullptr, true}),
                         [](const ::testing::TestParamInfo<AnswerCase>& param_info) {
                           return std::string(param_info.param.label);
                         });

}  // namespace
}  // namespace e2e
