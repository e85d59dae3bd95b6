// The program under an interactive shell with job control, in a real
// terminal: Ctrl+Z gives the terminal back and the shell's prompt returns;
// `fg` brings the program back with its screen drawn again and its modes
// set again, also after a SIGSTOP that the program could not see coming.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/e2e_fixture.h"

namespace e2e {
namespace {

constexpr char kPrompt[] = "shell-prompt$";

class SuspendTest : public RollkitE2eTest {
 protected:
  // Starts an interactive shell in the pane.
  ::testing::AssertionResult StartShell() {
    tmux_ = std::make_unique<TmuxSession>((temp_.Path() / "tmux-shell.sock").string());
    const std::string shell =
        "env -u TMUX -u TMUX_PANE PS1=" + ShellQuote(std::string(kPrompt) + " ") +
        " TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 ROLLKIT_PRINTER=" + ShellQuote(Printer().string()) +
        " bash --norc --noprofile -i";
    if (auto started = tmux_->Start(shell, work_.string(), 80, 25); !started) return started;
    return tmux_->WaitFor(kPrompt);
  }

  // Starts an interactive shell in the pane and the program from it.
  ::testing::AssertionResult StartUnderShell() {
    if (auto shell = StartShell(); !shell) return shell;
    tmux_->Text(ShellQuote(program_.string()) + " 2>/dev/null");
    tmux_->Keys({"Enter"});
    if (auto greeting = tmux_->WaitFor(kGreeting); !greeting) return greeting;
    tmux_->Keys({"Enter"});
    return tmux_->WaitGone(kGreeting);
  }

  // The program's process: the shell's only child.
  pid_t ProgramChild() {
    const std::string shell = tmux_->Format("#{pane_pid}");
    const std::string children = ReadFileBytes("/proc/" + shell + "/task/" + shell + "/children");
    return children.empty() ? -1 : static_cast<pid_t>(std::stol(children));
  }

  // Adds a name through the name box of New (Alt+N) or Add (Alt+A): only in
  // the program's own modes does Enter arrive as Enter and the typed text
  // stay off the screen.
  void AddName(const char* key, const std::string& name) {
    TmuxSession& t = *tmux_;
    t.Keys({key});
    ASSERT_TRUE(t.WaitFor("Student Name"));
    t.Text(name);
    t.Keys({"Enter", "Escape"});
    ASSERT_TRUE(t.WaitGone("Student Name"));
  }

  std::string Modes() { return tmux_->Format("#{alternate_on} #{mouse_any_flag} #{mouse_sgr_flag}"); }

  // The fields of /proc/PID/stat after the command name, the state first;
  // none once the process is gone. Read without a stream: a process that
  // goes while it is read fails the read (ESRCH), which counts as gone.
  static std::vector<std::string> StatFields(pid_t pid) {
    std::string stat(1024, '\0');
    const int fd = ::open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    const ssize_t got = fd < 0 ? -1 : ::read(fd, stat.data(), stat.size());
    if (fd >= 0) ::close(fd);
    stat.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    std::vector<std::string> fields;
    const std::size_t name_end = stat.rfind(')');
    if (name_end == std::string::npos) return fields;
    std::istringstream rest(stat.substr(name_end + 1));
    for (std::string field; rest >> field;) fields.push_back(field);
    return fields;
  }

  // The state letter of process `pid` (R, S, T, Z ...); '-' once it is gone.
  static char ProcessState(pid_t pid) {
    const std::vector<std::string> fields = StatFields(pid);
    return fields.empty() || fields[0].empty() ? '-' : fields[0][0];
  }

  // Waits until process `pid` is in a state of `states`.
  ::testing::AssertionResult WaitForState(pid_t pid, const std::string& states) {
    return tmux_->WaitUntil(
        [&](const std::string&) { return states.find(ProcessState(pid)) != std::string::npos; },
        "process " + std::to_string(pid) + " to be in a state of \"" + states + "\"");
  }

  // After a request to end: the program's process ends, and is not stopped
  // again on its way out. The shell's `wait` does not serve here: it waits
  // for no job that the shell still believes stopped, and a stopped job's
  // continue reaches the shell only once the job runs again.
  ::testing::AssertionResult WaitForEnd(pid_t pid) { return WaitForState(pid, "Z-"); }

  // Once the program has ended: it ended by SIGTERM. Until the shell reaps
  // it, the kernel keeps its wait status (the 52nd field of its stat); once
  // reaped, the shell's job list says how it ended.
  void ExpectEndedBySigterm(pid_t pid) {
    const std::vector<std::string> fields = StatFields(pid);
    if (fields.size() >= 50 && fields[0] == "Z") {
      const int status = std::stoi(fields[49]);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "wait status " << status;
      return;
    }
    const std::string screen = JobsScreen();
    EXPECT_NE(screen.find("Terminated"), std::string::npos) << screen;
  }

  // Starts the program in the background of an interactive shell and waits
  // until it has stopped, before it set anything up, and the shell knows:
  // until the shell has seen the stop, its kill sends no SIGCONT with the
  // SIGTERM and its fg none either. With `set -b` the shell tells of the
  // stop when it sees it, not at the next prompt. Returns the program's
  // process id; -1 when it did not get there.
  pid_t StartInTheBackground() {
    if (!StartShell()) return -1;
    TmuxSession& t = *tmux_;
    t.Text("set -b; " + ShellQuote(program_.string()) + " 2>/dev/null &");
    t.Keys({"Enter"});
    pid_t pid = -1;
    if (!t.WaitUntil([&](const std::string&) { return (pid = ProgramChild()) > 0; }, "the program"))
      return -1;
    if (!WaitForState(pid, "T") || !t.WaitFor("Stopped")) return -1;
    return pid;
  }

  // The shell's word on its job, once the program has ended. Here and in
  // the commands below, '' keeps the echoed word out of the command line
  // itself, so that only the command's output is waited for.
  std::string JobsScreen() {
    tmux_->Text("jobs; echo jobs-''left");
    tmux_->Keys({"Enter"});
    EXPECT_TRUE(tmux_->WaitFor("jobs-left"));
    return tmux_->Screen();
  }
};

TEST_F(SuspendTest, CtrlZGivesTheShellItsTerminalAndFgBringsTheProgramBack) {
  ASSERT_TRUE(StartUnderShell());
  TmuxSession& t = *tmux_;
  AddName("M-n", "Baker, Bo");
  ASSERT_EQ(Modes(), "1 1 1");

  t.Keys({"C-z"});
  ASSERT_TRUE(t.WaitFor("Stopped"));
  ASSERT_TRUE(
      t.WaitUntil([](const std::string& screen) { return screen.find("F10 Menu") == std::string::npos; },
                  "the program's screen to go"));
  // The shell's screen, without the program's mouse reports.
  EXPECT_EQ(Modes(), "0 0 0");
  EXPECT_NE(t.Screen().find(kPrompt), std::string::npos) << t.Screen();

  // The shell's `fg` ends with the program's exit code.
  t.Text("fg; echo fg-exit=$?");
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("F10 Menu"));
  ASSERT_TRUE(t.WaitFor("Baker, Bo"));
  EXPECT_EQ(Modes(), "1 1 1");
  EXPECT_EQ(t.Screen().find(kPrompt), std::string::npos) << t.Screen();
  AddName("M-a", "Able, Ann");
  EXPECT_EQ(FirstColumnNames(t.Rows()), (std::vector<std::string>{"Able, Ann", "Baker, Bo"}));

  t.Keys({"M-x"});
  ASSERT_TRUE(t.WaitFor("File modified, save?"));
  t.Keys({"n"});
  EXPECT_TRUE(t.WaitFor("fg-exit=0"));
}

TEST_F(SuspendTest, SigtstpSuspendsLikeCtrlZ) {
  ASSERT_TRUE(StartUnderShell());
  TmuxSession& t = *tmux_;
  const pid_t pid = ProgramChild();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGTSTP), 0);
  ASSERT_TRUE(t.WaitFor("Stopped"));
  EXPECT_EQ(Modes(), "0 0 0");
  t.Text("fg; echo fg-exit=$?");
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("F10 Menu"));
  EXPECT_EQ(Modes(), "1 1 1");
  t.Keys({"M-x"});
  EXPECT_TRUE(t.WaitFor("fg-exit=0"));
}

TEST_F(SuspendTest, AfterSigstopAndFgTheProgramRunsInItsOwnModes) {
  ASSERT_TRUE(StartUnderShell());
  TmuxSession& t = *tmux_;
  const pid_t pid = ProgramChild();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGSTOP), 0);
  ASSERT_TRUE(t.WaitFor("Stopped"));
  t.Text("fg; echo fg-exit=$?");
  t.Keys({"Enter"});
  // The shell wrote its lines over the program's screen: it is drawn anew.
  ASSERT_TRUE(t.WaitGone("Stopped"));
  ASSERT_TRUE(t.WaitFor("F10 Menu"));
  EXPECT_EQ(Modes(), "1 1 1");
  AddName("M-n", "Cole, Cy");
  EXPECT_EQ(FirstColumnNames(t.Rows()), std::vector<std::string>{"Cole, Cy"});
  t.Keys({"M-x"});
  ASSERT_TRUE(t.WaitFor("File modified, save?"));
  t.Keys({"n"});
  EXPECT_TRUE(t.WaitFor("fg-exit=0"));
}

TEST_F(SuspendTest, AHangUpWhileSuspendedRescuesTheNames) {
  ASSERT_TRUE(StartUnderShell());
  TmuxSession& t = *tmux_;
  AddName("M-n", "Baker, Bo");
  t.Keys({"C-z"});
  ASSERT_TRUE(t.WaitFor("Stopped"));
  // The terminal goes away: the shell hangs up its jobs and continues the
  // stopped ones, so that they can end.
  t.KillPane();
  ASSERT_TRUE(WaitForFile(work_ / "Untitled.RST.save"));
  EXPECT_TRUE(t.WaitUntil(
      [&](const std::string&) {
        return ReadRosterNames(work_ / "Untitled.RST.save") == std::vector<std::string>{"Baker, Bo"};
      },
      "the rescue file to hold the name"));
}

// A request to end while the program is stopped ends it: the names rescued,
// the terminal left alone (it is the shell's then), the program ended by the
// signal; never stopped again for touching the terminal from the background.
TEST_F(SuspendTest, KillWhileSuspendedRescuesTheNamesAndLeavesTheTerminalAlone) {
  ASSERT_TRUE(StartUnderShell());
  TmuxSession& t = *tmux_;
  AddName("M-n", "Baker, Bo");
  t.Keys({"C-z"});
  ASSERT_TRUE(t.WaitFor("Stopped"));
  t.Keys({"C-l"});
  ASSERT_TRUE(t.WaitGone("Stopped"));
  const pid_t pid = ProgramChild();
  ASSERT_GT(pid, 0);
  t.Text("kill %1; echo after-''kill");
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("after-kill"));
  ASSERT_TRUE(WaitForEnd(pid));
  ASSERT_TRUE(WaitForFile(work_ / "Untitled.RST.save"));
  EXPECT_EQ(ReadRosterNames(work_ / "Untitled.RST.save"), std::vector<std::string>{"Baker, Bo"});
  // The job ended by the signal.
  ExpectEndedBySigterm(pid);
  const std::string screen = t.Screen();
  EXPECT_EQ(screen.find("tty output"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("F10 Menu"), std::string::npos) << screen;
  EXPECT_EQ(Modes(), "0 0 0");
}

// The other ways a program comes to be outside the terminal's foreground
// when a request to end comes: it ends by the signal, with the names
// rescued, and never touches the terminal, which keeps the modes it had
// (the program's own where a SIGSTOP gave it no chance to give them back).
enum class Away { StartedInTheBackground, CtrlZThenBg, SigstopThenBg, Sigstop };

struct AwayCase {
  const char* name;
  Away away;
  // Whether the program had given the terminal back before it went: then
  // the shell's screen and modes are there at the end; else the program's,
  // as the stop left them.
  bool given_back;
};

void PrintTo(const AwayCase& c, std::ostream* os) { *os << c.name; }

class KillAwayTest : public SuspendTest, public ::testing::WithParamInterface<AwayCase> {};

TEST_P(KillAwayTest, EndsByTheSignalWithoutTouchingTheTerminal) {
  const AwayCase& c = GetParam();
  TmuxSession* t = nullptr;
  pid_t pid = -1;
  if (c.away == Away::StartedInTheBackground) {
    pid = StartInTheBackground();
    ASSERT_GT(pid, 0);
    t = tmux_.get();
  } else {
    ASSERT_TRUE(StartUnderShell());
    t = tmux_.get();
    AddName("M-n", "Baker, Bo");
    pid = ProgramChild();
    ASSERT_GT(pid, 0);
    if (c.away == Away::CtrlZThenBg) {
      t->Keys({"C-z"});
    } else {
      ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    }
    ASSERT_TRUE(t->WaitFor("Stopped"));
    if (c.away != Away::Sigstop) {
      t->Text("bg; echo bg-''done");
      t->Keys({"Enter"});
      ASSERT_TRUE(t->WaitFor("bg-done"));
      ASSERT_TRUE(WaitForState(pid, "SR"));
    }
  }
  t->Text("kill %1; echo after-''kill");
  t->Keys({"Enter"});
  ASSERT_TRUE(t->WaitFor("after-kill"));
  ASSERT_TRUE(WaitForEnd(pid));
  if (c.away != Away::StartedInTheBackground) {
    ASSERT_TRUE(WaitForFile(work_ / "Untitled.RST.save"));
    EXPECT_EQ(ReadRosterNames(work_ / "Untitled.RST.save"), std::vector<std::string>{"Baker, Bo"});
  }
  ExpectEndedBySigterm(pid);
  const std::string screen = t->Screen();
  if (c.given_back) {
    EXPECT_EQ(screen.find("F10 Menu"), std::string::npos) << screen;
    EXPECT_EQ(Modes(), "0 0 0");
  } else {
    EXPECT_EQ(Modes(), "1 1 1");
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, KillAwayTest,
                         ::testing::Values(AwayCase{"StartedInTheBackground", Away::StartedInTheBackground,
                                                    true},
                                           AwayCase{"CtrlZThenBg", Away::CtrlZThenBg, true},
                                           AwayCase{"SigstopThenBg", Away::SigstopThenBg, false},
                                           AwayCase{"Sigstop", Away::Sigstop, false}),
                         [](const ::testing::TestParamInfo<AwayCase>& param) { return param.param.name; });

// Started in the background, the program waits stopped until fg, and then
// takes the terminal as if started there.
TEST_F(SuspendTest, StartedInTheBackgroundItWaitsForFg) {
  ASSERT_GT(StartInTheBackground(), 0);
  TmuxSession& t = *tmux_;
  EXPECT_EQ(Modes(), "0 0 0");
  t.Text("fg; echo fg-exit=$?");
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor(kGreeting));
  EXPECT_EQ(Modes(), "1 1 1");
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitGone(kGreeting));
  t.Keys({"M-x"});
  EXPECT_TRUE(t.WaitFor("fg-exit=0"));
  EXPECT_EQ(Modes(), "0 0 0");
}

// Continued in the background, the program leaves the terminal to the
// shell until fg brings it back.
TEST_F(SuspendTest, BgLeavesTheTerminalToTheShellUntilFg) {
  ASSERT_TRUE(StartUnderShell());
  TmuxSession& t = *tmux_;
  AddName("M-n", "Baker, Bo");
  t.Keys({"C-z"});
  ASSERT_TRUE(t.WaitFor("Stopped"));
  t.Text("bg; sleep 0.3; echo bg-shell-ok");
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("bg-shell-ok"));
  EXPECT_EQ(t.Screen().find("F10 Menu"), std::string::npos) << t.Screen();
  EXPECT_EQ(t.Screen().find("tty output"), std::string::npos) << t.Screen();
  EXPECT_EQ(Modes(), "0 0 0");
  t.Text("fg; echo fg-exit=$?");
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("F10 Menu"));
  ASSERT_TRUE(t.WaitFor("Baker, Bo"));
  EXPECT_EQ(Modes(), "1 1 1");
  t.Keys({"M-x"});
  ASSERT_TRUE(t.WaitFor("File modified, save?"));
  t.Keys({"n"});
  EXPECT_TRUE(t.WaitFor("fg-exit=0"));
}

}  // namespace
}  // namespace e2e
