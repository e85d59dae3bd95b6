// A class list pasted into the roster window is read as the import reads
// the same text: its header, its columns, the rows that are no student and
// "First Last" names give the same roster.

#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/e2e_fixture.h"

namespace e2e {
namespace {

class PasteImportTest : public RollkitE2eTest {};

TEST_F(PasteImportTest, APastedClassListGivesTheNamesOfItsImport) {
  const char* const fixtures[] = {
      "gradebook.csv",
      "sis_lastfirst.csv",
      "title_block.csv",
      "uk_legal_preferred.csv",
      "rostering_users.csv",
      "dutch_prefix.csv",
      "student_name_first_last.csv",
      "two_row_header.csv",
  };
  for (const char* fixture : fixtures) {
    SCOPED_TRACE(fixture);
    const std::filesystem::path source = std::filesystem::path(ROLLKIT_FIXTURES) / "class_lists" / fixture;
    const std::filesystem::path imported = work_ / "IMPORTED.RST";
    std::filesystem::remove(imported);
    const std::string command = "'" + program_.string() + "' import '" + source.string() + "' '" +
                                imported.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::optional<std::vector<std::string>> expected = ReadRosterNames(imported);
    ASSERT_TRUE(expected && !expected->empty());

    // A new roster given on the command line: its Add box opens at once, and
    // the paste ends it; F2 saves the file without asking for a name.
    const std::filesystem::path pasted = work_ / "PASTED.RST";
    std::filesystem::remove(pasted);
    ASSERT_TRUE(StartPastGreeting(kXtermUtf8, {"PASTED"}));
    TmuxSession& t = *tmux_;
    ASSERT_TRUE(t.WaitFor("Student Name"));
    std::string text = ReadFileBytes(source);
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);  // a copied selection has no mark
    t.Paste(text);
    ASSERT_TRUE(t.WaitFor("added"));
    t.Keys({"Enter"});
    ASSERT_TRUE(t.WaitGone("added"));
    t.Keys({"F2"});
    ASSERT_TRUE(WaitForFile(pasted));
    EXPECT_EQ(ReadRosterNames(pasted), expected);
    t.Keys({"M-x"});
    ASSERT_EQ(WaitForExit(), 0);
  }
}

}  // namespace
}  // namespace e2e
