// A class list pasted into the roster window is read as the import reads
// the same text: its header, its columns, the rows that are no student and
// "First Last" names give the same roster.

#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/e2e_fixture.h"
#include "sheet/workbook.h"

namespace e2e {
namespace {

class PasteImportTest : public RollkitE2eTest {
 protected:
  // The names of `source` imported into a new roster, by the program.
  std::vector<std::string> Imported(const std::filesystem::path& source) {
    const std::filesystem::path imported = work_ / "IMPORTED.RST";
    std::filesystem::remove(imported);
    const std::string command = "'" + program_.string() + "' import '" + source.string() + "' '" +
                                imported.string() + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << source;
    return ReadRosterNames(imported).value_or(std::vector<std::string>());
  }

  // The names `text` gives when pasted into a new roster in the program,
  // as its first Save writes them.
  std::vector<std::string> Pasted(const std::string& text) {
    const std::filesystem::path pasted = work_ / "PASTED.RST";
    std::filesystem::remove(pasted);
    // A new roster given on the command line: its Add box opens at once,
    // and the paste ends it; F2 saves the file without asking for a name.
    EXPECT_TRUE(StartPastGreeting(kXtermUtf8, {"PASTED"}));
    TmuxSession& t = *tmux_;
    EXPECT_TRUE(t.WaitFor("Student Name"));
    t.Paste(text);
    EXPECT_TRUE(t.WaitFor("added"));
    t.Keys({"Enter"});
    EXPECT_TRUE(t.WaitGone("added"));
    t.Keys({"F2"});
    EXPECT_TRUE(WaitForFile(pasted));
    std::vector<std::string> names = ReadRosterNames(pasted).value_or(std::vector<std::string>());
    t.Keys({"M-x"});
    EXPECT_EQ(WaitForExit(), 0);
    return names;
  }
};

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
    const std::vector<std::string> expected = Imported(source);
    ASSERT_FALSE(expected.empty());
    std::string text = ReadFileBytes(source);
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);  // a copied selection has no mark
    EXPECT_EQ(Pasted(text), expected);
  }
}

// The cells of a workbook's sheet copied from the spreadsheet program, as
// TAB-separated lines with their header and title, give the names that an
// import of the workbook gives.
TEST_F(PasteImportTest, CellsCopiedFromASheetGiveTheNamesOfTheWorkbooksImport) {
  const std::filesystem::path workbook =
      std::filesystem::path(ROLLKIT_FIXTURES) / "class_lists" / "class_list.xlsx";
  const std::vector<std::string> expected = Imported(workbook);
  ASSERT_EQ(expected.size(), 5u);
  const sheet::SheetRows sheet = sheet::ReadWorkbook(ReadFileBytes(workbook), "");
  ASSERT_TRUE(sheet.Ok()) << sheet.Error().reason;
  std::string copied;
  for (const std::vector<sheet::Cell>& row : sheet.rows) {
    for (std::size_t c = 0; c < row.size(); ++c) copied += (c > 0 ? "\t" : "") + row[c].text;
    copied += "\n";
  }
  EXPECT_EQ(Pasted(copied), expected);
}

}  // namespace
}  // namespace e2e
