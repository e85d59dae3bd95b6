// The rebuilding of names that come out of the file dialogs: the dialog's
// directory, the name cut to 8 characters, the extension cut to 4 with its
// dot or replaced.

#include "roster/file_names.h"

#include <gtest/gtest.h>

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

}  // namespace
