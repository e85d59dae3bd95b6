// The Add rules on names as other programs and keyboards spell them: the
// accents written after their letter, the no-break spaces, the soft hyphens
// and the capitals that become two letters.

#include "roster/model/add_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(AddStudentName, SpellingsOfTheSameNameAreOneName) {
  struct Case {
    const char* utf8;
    AddNameOutcome outcome;
  };
  const Case cases[] = {
      {"Able,\xC2\xA0"
       "Ann",
       AddNameOutcome::Added},
      {"Able, Ann", AddNameOutcome::AlreadyOnRoster},
      {"\xC2\xA0"
       "Able, Ann\xE2\x80\xAF",
       AddNameOutcome::AlreadyOnRoster},  // trimmed as spaces are
      {"\xC2\xA0\xE2\x80\x87\t", AddNameOutcome::Empty},
      {"Mu\xCC\x88ller, Ju\xCC\x88rgen", AddNameOutcome::Added},  // "u" and a combining diaeresis
      {"Müller, Jürgen", AddNameOutcome::AlreadyOnRoster},
      {"Ma\xC2\xADrie, Cole", AddNameOutcome::Added},
      {"Marie, Cole", AddNameOutcome::AlreadyOnRoster},
      {"Þórsdóttir, Anna", AddNameOutcome::Added},
      {"ÞÓRSDÓTTIR, ANNA", AddNameOutcome::Added},
  };
  RosterDocument document;
  for (const Case& c : cases) EXPECT_EQ(AddStudentName(document, c.utf8), c.outcome) << c.utf8;
  std::vector<std::string> names;
  for (const std::string& name : document.StudentList()) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"Able, Ann", "Marie, Cole", "M\x81ller, J\x81rgen",
                                             "THORSDOTTIR, ANNA", "Th\xA2rsd\xA2ttir, Anna"}));
}

}  // namespace
