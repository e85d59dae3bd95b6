// Names typed in a real terminal keep their letters: a character that code
// page 437 lacks goes in as its transliteration, and one without any is
// refused (with the terminal's bell) instead of vanishing unseen.

#include <string>
#include <vector>

#include "e2e/e2e_fixture.h"

namespace e2e {
namespace {

class TypingTest : public RollkitE2eTest {};

TEST_F(TypingTest, CharactersOutsideTheCodePageAreTransliteratedAsTyped) {
  ASSERT_TRUE(StartPastGreeting());
  TmuxSession& t = *tmux_;
  t.Keys({"M-n"});
  ASSERT_TRUE(t.WaitFor("Student Name"));
  for (const char* typed : {"Wałęsa, Łucja", "Yılmaz, Ayşe", "O’Neil, Zoë", "Li, 中Wei"}) {
    t.Text(typed);
    t.Keys({"Enter"});
  }
  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitGone("Student Name"));
  EXPECT_EQ(FirstColumnNames(t.Rows()),
            (std::vector<std::string>{"Li, Wei", "O'Neil, Zoë", "Walesa, Lucja", "Yilmaz, Ayse"}));
}

}  // namespace
}  // namespace e2e
