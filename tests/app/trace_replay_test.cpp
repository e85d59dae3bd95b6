// Faults reported with a trace of the terminal's input (ROLLKIT_TRACE), kept
// as tests: each traces/NAME.trace, played into the program in an empty
// directory with an empty home, must end on the screen in
// traces/NAME.screen.

#include "app/trace_replay.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/private_home.h"
#include "support/temp_dir.h"

namespace {

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(TraceReplayTest, EachTraceEndsOnItsScreen) {
  const std::filesystem::path traces = ROLLKIT_TRACE_DIR;
  int played = 0;
  for (const auto& entry : std::filesystem::directory_iterator(traces)) {
    if (entry.path().extension() != ".trace") continue;
    SCOPED_TRACE(entry.path().filename().string());
    std::filesystem::path screen_file = entry.path();
    screen_file.replace_extension(".screen");
    const std::string expected = ReadAll(screen_file);
    ASSERT_FALSE(expected.empty()) << "no " << screen_file;
    // An empty home too: no rescue file of another run is offered.
    PrivateHome home;
    TempDir dir("rollkit-trace");
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    std::string error;
    const std::optional<std::string> screen = ReplayTrace(ReadAll(entry.path()), error);
    std::filesystem::current_path(before);
    ASSERT_TRUE(screen.has_value()) << error;
    EXPECT_EQ(*screen, expected);
    ++played;
  }
  EXPECT_GT(played, 0);
}

TEST(TraceReplayTest, WhatIsNoTraceIsSaidSo) {
  std::string error;
  EXPECT_FALSE(ReplayTrace("", error).has_value());
  EXPECT_FALSE(ReplayTrace("hello\n", error).has_value());
  EXPECT_EQ(error, "line 1: not a trace of this program");
  EXPECT_FALSE(ReplayTrace("rollkit-trace 1\n5 input 0\n", error).has_value());
  EXPECT_EQ(error, "line 2: bad bytes");
  EXPECT_FALSE(ReplayTrace("rollkit-trace 1\n9 input 0d\n5 input 0d\n", error).has_value());
  EXPECT_EQ(error, "line 3: a time before the one above");
}

}  // namespace
