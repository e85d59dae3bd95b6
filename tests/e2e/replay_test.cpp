// A session recorded with ROLLKIT_TRACE in a real terminal and played again
// by the replay program ends on the very screen the terminal shows, byte
// for byte: keys, a paste, a resize, a menu and a question on the way.

#include <signal.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "e2e/e2e_fixture.h"
#include "host/file_lock.h"

namespace e2e {
namespace {

class ReplayTest : public RollkitE2eTest {};

TEST_F(ReplayTest, AReplayedTraceEndsOnTheScreenTheTerminalShowed) {
  ASSERT_TRUE(WriteRosterNames(work_ / "PERIOD1.RST", {"Able, Ann", "Baker, Bo", "Cole, Cy"}));
  const std::filesystem::path trace = temp_.Path() / "session.trace";
  tmux_ = std::make_unique<TmuxSession>((temp_.Path() / "tmux-replay.sock").string());
  const std::filesystem::path pid_file = temp_.Path() / "traced.pid";
  const std::string command =
      "echo $$ > " + ShellQuote(pid_file.string()) +
      "; exec env -u TMUX -u TMUX_PANE TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 ROLLKIT_TRACE=" +
      ShellQuote(trace.string()) + " " + ShellQuote(program_.string()) + " PERIOD1 2>/dev/null";
  ASSERT_TRUE(tmux_->Start(command, work_.string(), 80, 25));
  TmuxSession& t = *tmux_;
  ASSERT_TRUE(t.WaitFor(kGreeting));
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("Baker, Bo"));
  t.Keys({"M-a"});
  ASSERT_TRUE(t.WaitFor("Student Name"));
  t.Text("Zed, Zoe");
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("Zed, Zoe"));
  t.Resize(96, 30);
  ASSERT_TRUE(
      t.WaitUntil([](const std::string& s) { return s.find("═╗") != std::string::npos; }, "the redraw"));
  t.Paste("Young, Amy\nDavis, Dan\n");
  ASSERT_TRUE(t.WaitFor("names added"));
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitGone("names added"));
  t.Keys({"Tab", "Down", "Down"});
  t.Keys({"M-f"});
  ASSERT_TRUE(t.WaitFor("Delete a File"));
  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitGone("Delete a File"));
  t.Keys({"Escape"});  // the menu bar, left active by the first
  t.Keys({"M-d"});
  ASSERT_TRUE(t.WaitFor("Delete "));
  ASSERT_TRUE(t.WaitFor(" ?"));
  const std::string shown = t.WholeScreen();

  struct stat st {};
  ASSERT_EQ(::stat(trace.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The traced program holds the roster's lock, which the replay would meet:
  // it goes first, without a word (SIGKILL leaves no rescue file), and its
  // trace is whole already.
  const pid_t traced = static_cast<pid_t>(std::stol(ReadFileBytes(pid_file)));
  ASSERT_EQ(::kill(traced, SIGKILL), 0);
  const auto deadline = Clock::now() + kDefaultWait;
  while (host::LockedElsewhere((work_ / "PERIOD1.RST").string()) && Clock::now() < deadline)
    std::this_thread::sleep_for(kPollInterval);
  const std::filesystem::path replay = program_.parent_path() / "rollkit-replay";
  const CommandResult played = RunArgv({"sh", "-c",
                                        "cd " + ShellQuote(work_.string()) + " && exec " +
                                            ShellQuote(replay.string()) + " " + ShellQuote(trace.string())});
  ASSERT_EQ(played.code, 0) << played.out;
  EXPECT_EQ(played.out, shown);
}

}  // namespace
}  // namespace e2e
