// File deletion: the writability test before removing, and the command's
// dialog, confirmation and messages on a memory terminal.

#include "roster/delete_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "host/error_code.h"
#include "roster/roster_fixture.h"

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

}  // namespace
