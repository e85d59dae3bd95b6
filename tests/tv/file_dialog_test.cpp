// The file dialog: its directory model (wildcards, the listing, names on the
// screen and on the host) and the dialog itself on a memory terminal.

#include "tv/file_dialog.h"
#include "tv/file_list_model.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tv/desktop.h"
#include "tv/program.h"
#include "tv/stream/temp_dir.h"
#include "tv/terminal/memory_terminal.h"

namespace {

void Touch(const std::string& path, const std::string& content = "x") { std::ofstream(path) << content; }

std::vector<std::string> Shown(const std::vector<TFileEntry>& entries) {
  std::vector<std::string> out;
  for (const TFileEntry& e : entries) out.push_back(e.shown);
  return out;
}

TEST(FileListModel, WildcardsMatchWithoutRegardToCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"*.RST", "CLASS.RST", true},  {"*.RST", "class.rst", true},   {"*.RST", "Class.Rst", true},
      {"*.RST", "CLASS.TXT", false}, {"*.RST", "CLASS.RSTX", false}, {"*.RST", ".RST", true},
      {"A?C", "abc", true},          {"A?C", "ac", false},           {"*", "anything", true},
      {"*.*", "NOEXT", true},        {"*a*b*c", "xxaxxbxxc", true},  {"*a*b*c", "xxaxxcxxb", false},
      {"\xE9.RST", "\xC9.RST", false},  // only ASCII letters fold
  };
  for (const Case& c : cases) EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
  EXPECT_TRUE(HasWildcard("*.RST"));
  EXPECT_TRUE(HasWildcard("A?"));
  EXPECT_FALSE(HasWildcard("CLASS.RST"));
}

TEST(FileListModel, ListsMatchingFilesThenDirectoriesThenTheParent) {
  TempDir dir;
  std::string base = dir.Path().string() + "/";
  Touch(base + "b.rst");
  Touch(base + "A.RST", "12345");
  Touch(base + "C.RST");
  Touch(base + "NOTES.TXT");
  Touch(base + ".hidden.RST");
  ::mkdir((base + "zeta").c_str(), 0755);
  ::mkdir((base + "Alpha").c_str(), 0755);
  ::mkdir((base + ".git").c_str(), 0755);
  ::symlink((base + "C.RST").c_str(), (base + "link.RST").c_str());
  ::symlink((base + "missing").c_str(), (base + "dangling.RST").c_str());
  ::mkfifo((base + "pipe.RST").c_str(), 0644);

  std::vector<TFileEntry> entries = ReadDirectory(base, "*.RST");
  EXPECT_EQ(Shown(entries),
            (std::vector<std::string>{"A.RST", "b.rst", "C.RST", "link.RST", "Alpha/", "zeta/", "../"}));
  EXPECT_EQ(entries[0].size, 5u);
  EXPECT_EQ(entries.back().kind, TFileEntry::Kind::Parent);
  EXPECT_EQ(entries.back().name, "..");

  EXPECT_EQ(Shown(ReadDirectory(base, ".*")), (std::vector<std::string>{".hidden.RST", "Alpha/", "zeta/", "../"}));
  // The root has no parent entry; a directory that cannot be read lists nothing else.
  for (const TFileEntry& e : ReadDirectory("/", "*")) EXPECT_NE(e.kind, TFileEntry::Kind::Parent);
  EXPECT_EQ(Shown(ReadDirectory(base + "no-such-dir/", "*.RST")), (std::vector<std::string>{"../"}));
}

TEST(FileListModel, HostNamesAndScreenTextConvertBothWays) {
  EXPECT_EQ(HostNameToDisplay("CLASS.RST"), "CLASS.RST");
  EXPECT_EQ(HostNameToDisplay("M\xC3\xBCller.RST"), "M\x81ller.RST");  // ü is 0x81 in code page 437
  EXPECT_EQ(HostNameToDisplay("caf\xE9.RST"), "caf\xE9.RST");         // not UTF-8: shown byte for byte
  EXPECT_EQ(HostNameToDisplay("\xE2\x82\xAC.RST"), "\xE2\x82\xAC.RST");  // € has no code page 437 form
  EXPECT_EQ(DisplayToHostName("M\x81ller.RST"), "M\xC3\xBCller.RST");
  EXPECT_EQ(DisplayToHostName("CLASS.RST"), "CLASS.RST");
}

TEST(FileListModel, DirectoriesAreMadeAbsoluteAndNormal) {
  EXPECT_EQ(NormalDirectory("sub", "/a/b/"), "/a/b/sub/");
  EXPECT_EQ(NormalDirectory("sub/", "/a/b/"), "/a/b/sub/");
  EXPECT_EQ(NormalDirectory("..", "/a/b/"), "/a/");
  EXPECT_EQ(NormalDirectory("../../..", "/a/b/"), "/");
  EXPECT_EQ(NormalDirectory("/x/./y/../z", "/a/b/"), "/x/z/");
  EXPECT_EQ(NormalDirectory("", "/a/b/"), "/a/b/");
}

// A program with only a desktop, the current directory moved into a
// temporary one with a few files.
class FileDialogTest : public ::testing::Test {
 protected:
  FileDialogTest() : terminal_(52, 21), app_(terminal_) {
    app_.InitViews();
    base_ = dir_.Path().string() + "/";
    saved_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.Path());
  }
  ~FileDialogTest() override { std::filesystem::current_path(saved_cwd_); }

  std::string Rows(int from, int to) const {
    std::string out;
    for (int y = from; y <= to; ++y) out += terminal_.Row(y) + "\n";
    return out;
  }
  // Runs the dialog; `script` pushes the keys, the result is the ending.
  TCommand Run(TFileDialog& dialog) { return Desktop->ExecView(&dialog); }

  TempDir dir_;
  std::string base_;
  std::filesystem::path saved_cwd_;
  MemoryTerminal terminal_;
  TApplication app_;
};

TEST_F(FileDialogTest, Look) {
  Touch(base_ + "CLASS.RST", "12345");
  Touch(base_ + "period1.rst");
  ::mkdir((base_ + "SUB").c_str(), 0755);
  TFileDialog dialog("*.RST", "Open a Roster File ( .RST)", "Select a .RST file", fdOpenButton, 100);
  std::string screen;
  terminal_.PushCall([&] { screen = terminal_.Dump(); });
  terminal_.PushKey(kbEsc);
  EXPECT_EQ(Run(dialog), cmCancel);
  std::cout << screen;
}

}  // namespace
