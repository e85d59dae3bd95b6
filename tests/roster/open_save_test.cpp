// Opening and saving rosters: the atomic replacement of the roster file, the
// free-space check, and the New, Open and Save commands on a memory terminal.

#include "roster/open_save.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "roster/roster_fixture.h"

namespace {

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

TEST(ReplaceFileContent, ReplacesWholeKeepingPermissionsAndLeavesNoTemporaryFile) {
  TempDir dir;
  const std::string path = dir.File("CLASS.RST");
  WriteFile(path, std::string(100, 'o'));
  ::chmod(path.c_str(), 0640);
  ASSERT_EQ(ReplaceFileContent(path, "new", SystemFileOutput()), 0);
  EXPECT_EQ(ReadFile(path), "new");  // no old bytes behind the shorter content
  EXPECT_EQ(ModeOf(path), 0640u);
  EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"CLASS.RST"});

  // A file that is not there yet (deleted while open, or a first save) is made.
  ASSERT_EQ(ReplaceFileContent(dir.File("NEW.RST"), "fresh", SystemFileOutput()), 0);
  EXPECT_EQ(ReadFile(dir.File("NEW.RST")), "fresh");

  // A link is followed: the file it points to gets the content.
  std::filesystem::create_symlink(path, dir.File("LINK.RST"));
  ASSERT_EQ(ReplaceFileContent(dir.File("LINK.RST"), "via link", SystemFileOutput()), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("LINK.RST")));
  EXPECT_EQ(ReadFile(path), "via link");
}

TEST(ReplaceFileContent, AFailureLeavesTheEarlierFileExactlyAsItWas) {
  TempDir dir;
  const std::string path = dir.File("CLASS.RST");
  const std::string old_content(3000, 'o');
  struct Case {
    const char* what;
    FailingOutput output;
    int error;
  };
  Case cases[] = {
      {"write half-way", FailingOutput(FailingOutput::Step::Write, ENOSPC, 1000), ENOSPC},
      {"nothing written", FailingOutput(FailingOutput::Step::Write, EIO), EIO},
      {"flush", FailingOutput(FailingOutput::Step::Sync, EIO), EIO},
      {"close", FailingOutput(FailingOutput::Step::Close, EDQUOT), EDQUOT},
  };
  for (Case& c : cases) {
    WriteFile(path, old_content);
    EXPECT_EQ(ReplaceFileContent(path, std::string(2000, 'n'), c.output), c.error) << c.what;
    EXPECT_EQ(ReadFile(path), old_content) << c.what;
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"CLASS.RST"}) << c.what;
  }
}

TEST(ReplaceFileContent, RefusesFilesThatMayNotBeWritten) {
  TempDir dir;
  const std::string path = dir.File("LOCKED.RST");
  WriteFile(path, "old");
  ::chmod(path.c_str(), 0444);  // read-only, for the superuser too
  EXPECT_EQ(ReplaceFileContent(path, "new", SystemFileOutput()), EACCES);
  EXPECT_EQ(ReadFile(path), "old");
  EXPECT_EQ(ModeOf(path), 0444u);

  std::filesystem::create_directory(dir.File("ADIR.RST"));
  EXPECT_EQ(ReplaceFileContent(dir.File("ADIR.RST"), "new", SystemFileOutput()), EISDIR);
  EXPECT_EQ(ReplaceFileContent(dir.File("no-such-dir/X.RST"), "new", SystemFileOutput()), ENOENT);
  EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"ADIR.RST", "LOCKED.RST"}));
}

TEST(ReplaceFileContent, OnAFullFilesystemTheEarlierFileStays) {
  SmallTmpfs fs(64);
  if (!fs.mounted()) GTEST_SKIP() << "mounting a tmpfs needs the superuser";
  const std::string path = fs.File("CLASS.RST");
  const std::string old_content(3000, 'o');
  WriteFile(path, old_content);
  fs.Fill();
  EXPECT_EQ(ReplaceFileContent(path, std::string(8000, 'n'), SystemFileOutput()), ENOSPC);
  EXPECT_EQ(ReadFile(path), old_content);
  EXPECT_EQ(FilesIn(fs.Path()), (std::vector<std::string>{".filler", "CLASS.RST"}));
}

}  // namespace
