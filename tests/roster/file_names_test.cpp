// The rebuilding of names that come out of the file dialogs: the dialog's
// directory, the name cut to 8 characters, the extension cut to 4 with its
// dot or replaced.

#include "roster/model/file_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/temp_dir.h"

namespace {

struct RebuildCase {
  const char* full_name;
  bool keep;  // keep the typed extension, else ".RST"
  const char* expected;
};

TEST(FileNames, RebuildTakesTheDialogDirectoryAndCutsNameAndExtension) {
  const RebuildCase cases[] = {
      {"/dlg/VERYLONGNAME.RST", false, "/dlg/VERYLONG.RST"},
      {"/dlg/CLASS.DAT", false, "/dlg/CLASS.RST"},
      {"/elsewhere/sub/CLASS.RST", false, "/dlg/CLASS.RST"},  // the typed directory is dropped
      {"/dlg/CLASS", false, "/dlg/CLASS.RST"},
      {"/dlg/class.rst", true, "/dlg/class.rst"},       // case kept for opening
      {"/dlg/PERIOD1.RSTX", true, "/dlg/PERIOD1.RST"},  // extension cut to 4 with the dot
      {"/dlg/NOEXT", true, "/dlg/NOEXT"},
      {"/dlg/a.b.c", true, "/dlg/a.b.c"},      // the last dot starts the extension
      {"/dlg/.hidden", true, "/dlg/.hidden"},  // a leading dot is part of the name
      {"/dlg/M\xC3\xBC"
       "llerklasse.RST",
       false,
       "/dlg/M\xC3\xBC"
       "llerkl.RST"},        // UTF-8 never split
      {"/dlg/", false, ""},  // no name: no file
      {"", true, ""},
  };
  for (const RebuildCase& c : cases) {
    ExtensionRule rule = c.keep ? ExtensionRule::KeepTyped() : ExtensionRule::Replace(".RST");
    EXPECT_EQ(RebuildFileName("/dlg/", c.full_name, rule), c.expected) << c.full_name;
  }
}

TEST(FileNames, FirstCharsCountsInvalidBytesOneEach) {
  EXPECT_EQ(FirstChars("ABCDEFGHIJ", 8), "ABCDEFGH");
  EXPECT_EQ(FirstChars("\xFF\xFE"
                       "ABCDEFGH",
                       8),
            "\xFF\xFE"
            "ABCDEF");
  EXPECT_EQ(FirstChars("\xE2\x82\xAC\xE2\x82\xAC", 1), "\xE2\x82\xAC");
  EXPECT_EQ(FirstChars("AB", 8), "AB");
}

// A name that stands whole for a regular file in the dialog's directory is
// taken whole, the first of the choices that does; only then the 8 and 4
// character rule.
TEST(FileNames, ChooseTakesTheFirstChoiceThatStandsWholeForAFile) {
  TempDir dir;
  const std::string d = dir.Path().string() + "/";
  for (const char* name : {"VERYLONGNAME.RST", "CLASS.DAT", "\x81.RST", "Untitled.RST.save"})
    std::ofstream(d + name) << "x";
  std::filesystem::create_directory(d + "FOLDER.RST");
  struct Case {
    const char* what;
    std::vector<std::string> choices;
    bool keep;
    std::string expected;
  };
  const Case cases[] = {
      {"a long name that is there", {"/x/VERYLONGNAME.RST"}, false, d + "VERYLONGNAME.RST"},
      {"a long name that is not", {"/x/VERYLONGOTHER.RST"}, false, d + "VERYLONG.RST"},
      {"a rescue file, extension kept", {"/x/Untitled.RST.save"}, true, d + "Untitled.RST.save"},
      {"the extension replaced before looking: never the .DAT", {"/x/CLASS.DAT"}, false, d + "CLASS.RST"},
      {"the second choice is there", {"/x/\xC3\xBC.RST", "/x/\x81.RST"}, false, d + "\x81.RST"},
      {"neither is: the first, rebuilt", {"/x/\xC3\xBC.RST", "/x/\xFC.RST"}, false, d + "\xC3\xBC.RST"},
      {"a directory is no file", {"/x/FOLDER.RST"}, true, d + "FOLDER.RST"},
      {"no choices", {}, true, ""},
  };
  for (const Case& c : cases) {
    ExtensionRule rule = c.keep ? ExtensionRule::KeepTyped() : ExtensionRule::Replace(".RST");
    EXPECT_EQ(ChooseFileName(d, c.choices, rule), c.expected) << c.what;
  }
}

}  // namespace
