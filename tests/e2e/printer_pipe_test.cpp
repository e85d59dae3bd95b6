// A printer path that is a named pipe, read by another program: a printout
// that the reader stops taking never freezes the program, and a hang-up or
// termination signal while the printout waits still rescues the names.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/e2e_fixture.h"

namespace e2e {
namespace {

class PrinterPipeTest : public RollkitE2eTest {
 protected:
  void TearDown() override {
    RollkitE2eTest::TearDown();
    for (int fd : {reader_, filler_})
      if (fd >= 0) ::close(fd);
  }

  // Makes the printer path a pipe whose reader is there but takes nothing:
  // the pipe is filled to the brim, so the program's first write waits.
  ::testing::AssertionResult MakeStuckPipe() {
    if (::mkfifo(Printer().c_str(), 0600) != 0) return ::testing::AssertionFailure() << "mkfifo";
    reader_ = ::open(Printer().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    filler_ = ::open(Printer().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (reader_ < 0 || filler_ < 0) return ::testing::AssertionFailure() << "open the pipe";
    const std::string block(4096, 'x');
    while (::write(filler_, block.data(), block.size()) > 0) {
    }
    return ::testing::AssertionSuccess();
  }

  // Whether the program holds the printer path open: its printout began.
  bool ProgramHoldsPrinter(pid_t pid) {
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
      std::error_code link_error;
      if (std::filesystem::read_symlink(entry.path(), link_error) == Printer()) return true;
    }
    return false;
  }

  // The program's exit code once it has ended, without waiting.
  std::optional<int> ExitCode() {
    const std::string text = ReadFileBytes(temp_.Path() / "rollkit.exit");
    if (text.empty()) return std::nullopt;
    return std::stoi(text);
  }

  int reader_ = -1;
  int filler_ = -1;
};

// Half a second into a printout that the pipe does not take, the status
// line says so; Esc stops it, and the printer's question comes back with
// the reason, where Cancel ends it.
TEST_F(PrinterPipeTest, AStalledPrintoutShowsItIsPrintingAndEscStopsIt) {
  ASSERT_TRUE(MakeStuckPipe());
  ASSERT_TRUE(StartPastGreeting());
  TmuxSession& t = *tmux_;
  t.Keys({"M-n"});
  ASSERT_TRUE(t.WaitFor("Student Name"));
  t.Text("Able, Ann");
  t.Keys({"Enter", "Escape"});
  ASSERT_TRUE(t.WaitGone("Student Name"));
  t.Keys({"F5"});
  ASSERT_TRUE(t.WaitFor("Choose your Printing Options"));
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("Make sure the Printer is on."));
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitGone("Make sure the Printer is on."));
  const auto printing = std::chrono::steady_clock::now();
  ASSERT_TRUE(t.WaitFor("Printing... Esc stops it."));
  EXPECT_GE(std::chrono::steady_clock::now() - printing, std::chrono::milliseconds(300));
  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitFor("stopped with Esc"));
  EXPECT_NE(t.Screen().find("Make sure the Printer is on."), std::string::npos) << t.Screen();
  EXPECT_EQ(t.Screen().find("Printing... Esc"), std::string::npos) << t.Screen();
  t.Keys({"Escape"});  // Cancel
  ASSERT_TRUE(t.WaitGone("Make sure the Printer is on."));
  ASSERT_TRUE(t.WaitFor("F10 Menu"));
  EXPECT_EQ(t.Screen().find("Printing... Esc"), std::string::npos) << t.Screen();
  t.Keys({"M-x"});
  ASSERT_TRUE(t.WaitFor("File modified, save?"));
  t.Keys({"n"});
  EXPECT_EQ(WaitForExit(), 0);
}

class StuckPrintoutTest : public PrinterPipeTest, public ::testing::WithParamInterface<int> {};

TEST_P(StuckPrintoutTest, ASignalRescuesTheNamesAtOnce) {
  ASSERT_TRUE(MakeStuckPipe());
  ASSERT_TRUE(StartPastGreeting());
  TmuxSession& t = *tmux_;
  t.Keys({"M-n"});
  ASSERT_TRUE(t.WaitFor("Student Name"));
  t.Text("Able, Ann");
  t.Keys({"Enter", "Escape"});
  ASSERT_TRUE(t.WaitGone("Student Name"));

  t.Keys({"F5"});
  ASSERT_TRUE(t.WaitFor("Choose your Printing Options"));
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("Make sure the Printer is on."));
  t.Keys({"Enter"});
  const pid_t pid = ProgramPid();
  ASSERT_GT(pid, 0);
  const auto began = std::chrono::steady_clock::now();
  while (!ProgramHoldsPrinter(pid)) {
    ASSERT_LT(std::chrono::steady_clock::now() - began, kDefaultWait) << "the printout did not begin";
    std::this_thread::sleep_for(kPollInterval);
  }
  // Let the write reach its wait for the pipe.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  ASSERT_EQ(::kill(pid, GetParam()), 0);
  // Well inside the printer's stall limit of 10 seconds: the signal ends the
  // wait instead of waiting it out.
  std::optional<int> code;
  const auto signalled = std::chrono::steady_clock::now();
  while (!(code = ExitCode()) && std::chrono::steady_clock::now() - signalled < std::chrono::seconds(5))
    std::this_thread::sleep_for(kPollInterval);
  // Rescued, then ended by the signal itself.
  ASSERT_EQ(code, 128 + GetParam()) << t.Screen();
  EXPECT_EQ(ProgramStderr(), "rollkit: unsaved names were written to Untitled.RST.save\n");
  EXPECT_EQ(ReadRosterNames(work_ / "Untitled.RST.save"), std::vector<std::string>{"Able, Ann"});
  EXPECT_TRUE(TerminalGivenBack());
}

INSTANTIATE_TEST_SUITE_P(Signals, StuckPrintoutTest, ::testing::Values(SIGHUP, SIGTERM),
                         [](const ::testing::TestParamInfo<int>& param_info) {
                           return std::string(param_info.param == SIGHUP ? "Sighup" : "Sigterm");
                         });

}  // namespace
}  // namespace e2e
