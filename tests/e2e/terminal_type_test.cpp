// Terminal types whose descriptions carry padding (the VT100's "$<5>" after
// a cursor move): the padding is the terminal's timing, never text on the
// screen.

#include <string>

#include "e2e/e2e_fixture.h"

namespace e2e {
namespace {

class TerminalTypeTest : public RollkitE2eTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(TerminalTypeTest, ShowsNoPadding) {
  ASSERT_TRUE(Start(Terminal{GetParam(), "C.UTF-8"}));
  TmuxSession& t = *tmux_;
  EXPECT_EQ(t.Screen().find("$<"), std::string::npos) << t.Screen();
  t.Keys({"Enter", "M-f"});
  ASSERT_TRUE(t.WaitFor("Delete a File"));
  EXPECT_EQ(t.Screen().find("$<"), std::string::npos) << t.Screen();
  t.Keys({"Escape", "M-x"});
  EXPECT_EQ(WaitForExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Types, TerminalTypeTest, ::testing::Values("vt100", "vt102"),
                         [](const ::testing::TestParamInfo<const char*>& param_info) {
                           return std::string(param_info.param);
                         });

}  // namespace
}  // namespace e2e
