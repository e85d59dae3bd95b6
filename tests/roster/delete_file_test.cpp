// File deletion: the writability test before removing, and the command's
// dialog, confirmation and messages on a memory terminal.

#include "roster/delete_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "host/error_code.h"
#include "roster/roster_fixture.h"
#include "tv/file_list_model.h"

namespace {

TEST(RemoveWritableFile, RemovesOnlyWhatMayBeWritten) {
  TempDir dir;
  WriteFile(dir.File("A.RST"), "a");
  EXPECT_EQ(RemoveWritableFile(dir.File("A.RST")), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.File("A.RST")));
  EXPECT_EQ(RemoveWritableFile(dir.File("A.RST")), host::kHostFileNotFound);

  WriteFile(dir.File("RO.RST"), "r");
  ::chmod(dir.File("RO.RST").c_str(), 0444);
  EXPECT_EQ(RemoveWritableFile(dir.File("RO.RST")), host::kHostOtherErrorBase + EACCES);
  EXPECT_TRUE(std::filesystem::exists(dir.File("RO.RST")));

  std::filesystem::create_directory(dir.File("SUB.RST"));
  EXPECT_NE(RemoveWritableFile(dir.File("SUB.RST")), 0);
  EXPECT_TRUE(std::filesystem::exists(dir.File("SUB.RST")));
}

// The deletion flow: what the dialog and the confirmation show, which file
// goes, and how often the dialog comes.
std::string RowOf(const std::string& screen, int y) {
  std::size_t start = 0;
  for (int i = 0; i < y; ++i) start = screen.find('\n', start) + 1;
  return screen.substr(start, screen.find('\n', start) - start);
}

TEST_F(RosterCommandTest, DeleteAFileFlow) {
  struct Step {
    enum Kind { Dialog, Confirm, NotFound, Refused } kind;
    std::string keys;  // typed then Enter; "<esc>" for Esc alone
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::vector<std::string> left;            // the files left afterwards
    std::vector<std::string> expected_texts;  // on the screens of the steps, in order
  };
  const std::string path = dir.Path().string() + "/";
  const Case cases[] = {
      {"a name without extension gets .RST",
       {{Step::Dialog, "CLASS"}, {Step::Confirm, ""}},
       {"NOTES.TXT", "READONLY.RST"},
       {"*.RST", "Permanently remove " + path + "CLASS.RST?"}},
      {"another extension is deleted under its name",
       {{Step::Dialog, "NOTES.TXT"}, {Step::Confirm, ""}},
       {"CLASS.RST", "READONLY.RST"},
       {"Select a file to delete", "Permanently remove " + path + "NOTES.TXT?"}},
      {"a missing name: the message, then the dialog with the wildcard",
       {{Step::Dialog, "GONE"}, {Step::Confirm, ""}, {Step::NotFound, ""}, {Step::Dialog, "<esc>"}},
       {"CLASS.RST", "NOTES.TXT", "READONLY.RST"},
       {"File Name", "", "The file " + path + "GONE.RST does not exist.", "*.RST"}},
      {"a read-only file: the reason, then the dialog again",
       {{Step::Dialog, "READONLY"}, {Step::Confirm, ""}, {Step::Refused, ""}, {Step::Dialog, "<esc>"}},
       {"CLASS.RST", "NOTES.TXT", "READONLY.RST"},
       {"", "", "Cannot delete " + path + "READONLY.RST: Permission denied.", "Select a file to delete"}},
      {"Cancel in the dialog", {{Step::Dialog, "<esc>"}}, {"CLASS.RST", "NOTES.TXT", "READONLY.RST"}, {""}},
      {"Cancel in the confirmation",
       {{Step::Dialog, "CLASS"}, {Step::Confirm, "<esc>"}},
       {"CLASS.RST", "NOTES.TXT", "READONLY.RST"},
       {"", ""}},
  };
  for (const Case& c : cases) {
    WriteFile(dir.File("CLASS.RST"), "c");
    WriteFile(dir.File("NOTES.TXT"), "n");
    WriteFile(dir.File("READONLY.RST"), "r");
    ::chmod(dir.File("READONLY.RST").c_str(), 0444);
    std::vector<std::string> screens(c.steps.size());
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      Snap(screens[i]);
      if (c.steps[i].keys == "<esc>")
        terminal.PushKey(kbEsc);
      else
        TypeName(c.steps[i].keys);
    }
    DeleteAFile("*.RST");
    EXPECT_EQ(terminal.ScriptLeft(), 0u) << c.what;
    EXPECT_EQ(FilesIn(dir.Path()), c.left) << c.what;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const char* title = c.steps[i].kind == Step::Dialog    ? "Select a file to delete"
                          : c.steps[i].kind == Step::Confirm ? "Confirm"
                          : c.steps[i].kind == Step::Refused ? "Error"
                                                             : "Information";
      EXPECT_TRUE(Shows(screens[i], title)) << c.what << " step " << i << "\n" << screens[i];
      if (i < c.expected_texts.size() && !c.expected_texts[i].empty()) {
        EXPECT_TRUE(Shows(screens[i], c.expected_texts[i])) << c.what << " step " << i << "\n" << screens[i];
      }
      if (c.steps[i].kind == Step::Dialog) {
        // The name field (row 6 of the screen) starts with the wildcard.
        EXPECT_EQ(Squeezed(RowOf(screens[i], 6)), "*.RST↓OK") << c.what << " step " << i;
      }
    }
  }
}

// Of two names that look the same, the one picked goes; a typed name that
// only the code page 437 file has is that file.
TEST_F(RosterCommandTest, DeletingALookAlikeNameRemovesTheOneChosen) {
  const std::string dos = "\x81.RST";
  const std::string utf8 = "\xC3\xBC.RST";
  WriteFile(dir.File(dos), "d");
  WriteFile(dir.File(utf8), "u");
  terminal.PushKey(kbTab);
  terminal.PushKey(kbDown);
  terminal.PushKey(kbEnter);  // the second entry: the UTF-8 name
  terminal.PushKey(kbEnter);  // OK in the confirmation
  DeleteAFile("*.RST");
  EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{dos});

  TypeName("\xC3\xBC");
  terminal.PushKey(kbEnter);
  DeleteAFile("*.RST");
  EXPECT_EQ(terminal.ScriptLeft(), 0u);
  EXPECT_TRUE(FilesIn(dir.Path()).empty());
}

// Under a 700-character directory the messages still name the file whole.
TEST_F(RosterCommandTest, MessagesShortenALongDirectoryAndKeepTheName) {
  std::filesystem::path deep = dir.Path();
  for (int i = 0; i < 7; ++i) deep /= std::string(99, static_cast<char>('a' + i));
  std::filesystem::create_directories(deep);
  ASSERT_GT(deep.string().size(), 700u);
  CurrentDirectoryGuard in_deep(deep);
  const std::string name = "A_NAME_OF_FORTY_CHARACTERS_OR_SO_HERE.RST";
  WriteFile((deep / name).string(), "x");
  // The directory's end that fits beside the name in three lines of the box.
  const std::string shown = "..." + std::string(kMessagePathWidth - 4 - name.size(), 'g') + "/" + name;

  std::string confirm;
  TypeName(name);
  Snap(confirm);
  terminal.PushKey(kbEsc);
  DeleteAFile("*.RST");
  EXPECT_TRUE(Shows(confirm, "Permanently remove " + shown + "?")) << confirm;
  EXPECT_TRUE(Shows(confirm, "OK")) << confirm;  // the box fits with its buttons

  std::string missing;
  TypeName("GONE");
  terminal.PushKey(kbEnter);
  Snap(missing);
  terminal.PushKey(kbEsc);
  terminal.PushKey(kbEsc);
  DeleteAFile("*.RST");
  EXPECT_TRUE(Shows(missing, "/GONE.RST does not exist.")) << missing;
  EXPECT_TRUE(Shows(missing, "The file ...")) << missing;
}

}  // namespace
