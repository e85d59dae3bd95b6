/*
 * Runs the executable path, free space and clock services against the real machine, whose answers
 * vary, so the tests check form and range rather than exact values.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "host/clock.h"
#include "host/executable_path.h"
#include "host/free_space.h"

namespace host {
namespace {

TEST(ProcExecutablePathTest, NamesThisTestProgram) {
  const auto path = ProcExecutablePath().ExecutablePath();
  ASSERT_TRUE(path.has_value());
  // Tied to the name the test binary is built under; renaming that target means changing this
  // string.
  EXPECT_EQ(std::filesystem::path(*path).filename(), "host_tests");
  EXPECT_TRUE(std::filesystem::path(*path).is_absolute());
}

TEST(StatvfsFreeSpaceTest, ReportsBytesOfExistingDirectoryOnly) {
  const StatvfsFreeSpace source;
  const auto bytes = source.FreeBytes(std::filesystem::temp_directory_path().string());
  ASSERT_TRUE(bytes.has_value());
  EXPECT_GT(*bytes, 0u);
  // A path that cannot be examined gives no value, which keeps it distinct from a full disk with 0
  // bytes.
  EXPECT_FALSE(source.FreeBytes("/no/such/directory/here").has_value());
}

TEST(SystemClockTest, GivesADateInRange) {
  const CalendarDate today = SystemClock().Today();
  EXPECT_GE(today.year, 2024);
  EXPECT_GE(today.month, 1);
  EXPECT_LE(today.month, 12);
  EXPECT_GE(today.day, 1);
  EXPECT_LE(today.day, 31);
  EXPECT_GE(today.weekday, 0);
  EXPECT_LE(today.weekday, 6);
}

}  // namespace
}  // namespace host
