// NcursesTerminal end to end: the probe program runs in a real
// pseudo-terminal under tmux, which types keys at it and reads its screen.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

#ifndef ROLLKIT_TERMINAL_PROBE
// Drives the probe program through a real terminal and checks what it leaves behind. A
// ProbeSession starts a tmux server whose shell runs the probe; tests type through send-keys and
// read the result with capture-pane or tmux format variables. Nothing is passed back directly, so
// each step waits for a text on the screen before looking closer. When the probe ends, the shell
// prints its exit status and the terminal modes, and the tests compare these with a terminal in
// its normal state.
#define ROLLKIT_TERMINAL_PROBE "terminal_probe"
#endif

bool HaveTmux() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

// Runs a shell command and returns what it printed.
std::string Run(const std::string& command) {
  // Reads until the command closes its output. A command that can't be started gives an empty
  // string, and the exit status is dropped.
  std::string out;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    pclose(pipe);
  }
  return out;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // Blank rows are kept, so an index into the result is a screen row counted from 0.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// One tmux server of its own, with one 80x25 window running the probe
// inside a shell that reports how it ended and the terminal modes left.
class ProbeSession {
 public:
  // The process id keeps test processes that run at once on separate servers. Within one process
  // the name is the same for every session, so one must be destroyed before the next is made:
  // either one's kill-server would end the other.
  ProbeSession() : socket_("rollkit-terminal-test-" + std::to_string(getpid())) {
    Tmux("kill-server");
    // The outer single quotes hand the whole script to sh as one argument, so the probe's path
    // must not contain one. The stty output is split into one word per line, grep -x keeps just
    // the three modes, set or cleared, and they are joined again as "isig icanon echo". The final
    // sleep keeps the window open for reading after the probe has ended.
    const std::string shell = std::string("'") + ROLLKIT_TERMINAL_PROBE +
                              "; echo \"exit=$?\"; stty -a | tr \" ;\" \"\\n\\n\" | grep -x -e isig -e -isig "
                              "-e icanon -e -icanon -e echo -e -echo | tr \"\\n\" \" \"; echo; sleep 60'";
    Tmux("new-session -d -x 80 -y 25 sh -c " + shell);
  }
  ~ProbeSession() { Tmux("kill-server"); }

  std::string Tmux(const std::string& args) const {
    // The UTF-8 locale lets box characters through, and the empty configuration keeps a user's own
    // tmux settings out. Errors are discarded, so a failed command looks like one that printed
    // nothing.
    return Run("LC_ALL=C.UTF-8 tmux -L " + socket_ + " -f /dev/null " + args + " 2>/dev/null");
  }
  void Keys(const std::string& keys) const { Tmux("send-keys " + keys); }
  // With -l tmux sends the characters as they are instead of looking up key names. The text must
  // not contain a single quote.
  void Literal(const std::string& text) const { Tmux("send-keys -l '" + text + "'"); }
  std::vector<std::string> Screen() const { return Lines(Tmux("capture-pane -p")); }
  std::string Format(const std::string& format) const { return Tmux("display-message -p '" + format + "'"); }

  // Waits up to five seconds for the screen to contain `text`.
  bool WaitFor(const std::string& text) const {
    // Text already on the screen counts at once, so callers wait for something that earlier steps
    // have not shown.
    for (int i = 0; i < 100; ++i) {
      if (Tmux("capture-pane -p").find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  int ProbePid() const {
    for (const std::string& line : Screen()) {
      // Skips the five characters of " pid " and reads the digits after them: "size 80x25 pid
      // 1234" gives 1234.
      if (auto at = line.find(" pid "); at != std::string::npos) return std::atoi(line.c_str() + at + 5);
    }
    return -1;
  }

 private:
  std::string socket_;
};

std::string Dump(const std::vector<std::string>& screen) {
  std::string out;
  for (const std::string& line : screen) out += line + "\n";
  return out;
}

// The lines the probe logged, between its size line and its prompt.
std::vector<std::string> Log(const std::vector<std::string>& screen) {
  std::vector<std::string> log;
  // Row 0 is the top border and row 1 the size line. The prompt row ends the log, as does a row
  // without the frame's left edge.
  for (std::size_t row = 2; row < screen.size(); ++row) {
    std::string line = screen[row];
    if (line.rfind("║ > ", 0) == 0 || line.rfind("║ ", 0) != 0) break;
    line.erase(0, std::string("║ ").size());
    // The set is matched byte by byte, which strips the padding and the three-byte right border
    // together. On a blank row nothing is found, npos + 1 wraps to 0 and the line becomes empty.
    line.erase(line.find_last_not_of(" ║") + 1);
    log.push_back(line);
  }
  return log;
}

void ExpectFrame(const ProbeSession& session, int width, int height) {
  const std::vector<std::string> screen = session.Screen();
  ASSERT_GE(screen.size(), static_cast<std::size_t>(height)) << Dump(screen);
  std::string top = "╔═ Probe ░▒▓█ ";
  // The title part fills columns 0 to 13, counted in characters and not bytes. At width 80 this
  // adds 65 bars, for columns 14 to 78, and the corner takes column 79.
  for (int x = 14; x < width - 1; ++x) top += "═";
  top += "╗";
  std::string bottom = "╚";
  for (int x = 1; x < width - 1; ++x) bottom += "═";
  bottom += "╝";
  EXPECT_EQ(screen[0], top) << Dump(screen);
  EXPECT_EQ(screen[height - 1], bottom) << Dump(screen);
  // Compares the beginning only, because the process id that follows differs on each run.
  EXPECT_EQ(screen[1].rfind("║ size " + std::to_string(width) + "x" + std::to_string(height), 0), 0u)
      << Dump(screen);
}

class NcursesTerminalTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    session_ = std::make_unique<ProbeSession>();
    // The probe draws this text itself, so seeing it means the program is up and has shown its
    // first frame.
    ASSERT_TRUE(session_->WaitFor("size 80x25")) << Dump(session_->Screen());
  }
  std::unique_ptr<ProbeSession> session_;
};

TEST_F(NcursesTerminalTest, DecodesKeysDrawsAndGivesTheTerminalBack) {
  ProbeSession& s = *session_;
  ExpectFrame(s, 80, 25);
  EXPECT_EQ(s.Format("#{alternate_on}"), "1\n");

  // What tmux sends for each key, as the probe decodes it.
  struct Typed {
    const char* keys;
    const char* seen;
  };
  // The probe keeps height - 4 log lines, 21 here, so the 26 keys are split into batches of 17 and
  // 9 that fit. Lines are logged in order, so once a batch's last line shows, the earlier ones are
  // there too.
  const std::vector<std::vector<Typed>> batches = {
      {{"F1", "key 3B00 s0000"},
       {"F2", "key 3C00 s0000"},
       {"F3", "key 3D00 s0000"},
       {"F5", "key 3F00 s0000"},
       {"F10", "key 4400 s0000"},
       {"F12", "key 8600 s0000"},
       {"M-x", "key 2D00 s0008"},
       {"M-n", "key 3100 s0008"},
       {"M-w", "key 1100 s0008"},
       {"Up", "key 4800 s0000"},
       {"S-Up", "key 4800 s0003"},
       {"C-Left", "key 7300 s0004"},
       {"Home", "key 4700 s0000"},
       {"End", "key 4F00 s0000"},
       {"PPage", "key 4900 s0000"},
       {"C-NPage", "key 7600 s0004"},
       {"C-PPage", "key 8400 s0004"}},
      {{"IC", "key 5200 s0000"},
       {"DC", "key 5300 s0000"},
       {"Tab", "key 0F09 s0000"},
       {"BTab", "key 0F00 s0003"},
       {"Enter", "key 1C0D s0000"},
       {"BSpace", "key 0E08 s0000"},
       {"C-a", "key 0001 s0004"},
       {"Space", "key 3920 s0000"},
       {"z", "key 007A s0000"}},
  };
  for (const auto& batch : batches) {
    std::string keys;
    for (const Typed& t : batch) keys += std::string(t.keys) + " ";
    s.Keys(keys);
    ASSERT_TRUE(s.WaitFor(batch.back().seen)) << Dump(s.Screen());
    std::vector<std::string> want;
    for (const Typed& t : batch) want.push_back(t.seen);
    std::vector<std::string> log = Log(s.Screen());
    ASSERT_GE(log.size(), want.size()) << Dump(s.Screen());
    // Leaves the newest lines, as many as the batch has keys; older ones belong to earlier input.
    log.erase(log.begin(), log.end() - static_cast<std::ptrdiff_t>(want.size()));
    EXPECT_EQ(log, want) << keys;
  }

  // A lone Esc, UTF-8 text (€ has no code page 437 form but "EUR", 中 none
  // at all) and a mouse click.
  s.Keys("Escape");
  // The Esc must be decoded before more is typed, or the next bytes could be read as its
  // continuation.
  ASSERT_TRUE(s.WaitFor("key 011B s0000")) << Dump(s.Screen());
  s.Literal("é€中a");
  // A mouse press (M) and release (m) at column 5, row 10. The report counts from 1 and the event
  // from 0, hence 4,9.
  s.Literal("\x1b[<0;5;10M\x1b[<0;5;10m");
  ASSERT_TRUE(s.WaitFor("up b0 4,9 f00")) << Dump(s.Screen());
  std::vector<std::string> log = Log(s.Screen());
  ASSERT_GE(log.size(), 8u) << Dump(s.Screen());
  log.erase(log.begin(), log.end() - 8);
  EXPECT_EQ(log, (std::vector<std::string>{"key 011B s0000", "key 0082 s0000", "key 0045 s0000",
                                           "key 0055 s0000", "key 0052 s0000", "key 0061 s0000",
                                           "down b1 4,9 f00", "up b0 4,9 f00"}));
  // The cursor waits after the prompt.
  EXPECT_EQ(s.Format("#{cursor_flag} #{cursor_x}"), "1 4\n");

  s.Keys("C-q");
  ASSERT_TRUE(s.WaitFor("exit=0")) << Dump(s.Screen());
  // The modes are printed after the exit status, so they need a wait of their own. This would also
  // match "-echo"; the full text is checked below.
  ASSERT_TRUE(s.WaitFor("echo")) << Dump(s.Screen());
  const std::string after = Dump(s.Screen());
  EXPECT_NE(after.find("probe: done"), std::string::npos) << after;
  EXPECT_EQ(after.find("╔"), std::string::npos) << "the frame stayed on the normal screen:\n" << after;
  EXPECT_NE(after.find("isig icanon echo"), std::string::npos) << after;
  EXPECT_EQ(s.Format("#{alternate_on} #{cursor_flag}"), "0 1\n");
}

TEST_F(NcursesTerminalTest, ResizeLaysTheScreenOutAgain) {
  ProbeSession& s = *session_;
  s.Tmux("resize-window -x 100 -y 30");
  ASSERT_TRUE(s.WaitFor("resize 100x30")) << Dump(s.Screen());
  ExpectFrame(s, 100, 30);

  s.Tmux("resize-window -x 1 -y 1");
  // Gives the probe time to meet the tiny size, where no text could be waited for. Without the
  // pause the two resizes could reach it as one.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  s.Tmux("resize-window -x 80 -y 25");
  ASSERT_TRUE(s.WaitFor("resize 80x25")) << Dump(s.Screen());
  ExpectFrame(s, 80, 25);
  // Input must still be decoded after the resizes.
  s.Keys("F1");
  ASSERT_TRUE(s.WaitFor("key 3B00")) << Dump(s.Screen());
}

TEST_F(NcursesTerminalTest, GivesTheTerminalBackHoweverTheProgramEnds) {
  // A crash ends with the signal's status, or with a sanitizer's report and
  // its own status where the build has one: any status but 0 and 3.
  struct Ending {
    const char* name;
    std::function<void(ProbeSession&)> end;
    const char* shown;
    bool crash;
  };
  const Ending endings[] = {
      {"SIGTERM", [](ProbeSession& s) { kill(s.ProbePid(), SIGTERM); }, "probe: terminated by signal 15",
       false},
      {"SIGHUP", [](ProbeSession& s) { kill(s.ProbePid(), SIGHUP); }, "probe: terminated by signal 1", false},
      {"SIGQUIT", [](ProbeSession& s) { kill(s.ProbePid(), SIGQUIT); }, "probe: terminated by signal 3",
       false},
      {"SIGUSR1", [](ProbeSession& s) { kill(s.ProbePid(), SIGUSR1); }, "probe: terminated by signal 10",
       false},
      {"SIGSEGV", [](ProbeSession& s) { kill(s.ProbePid(), SIGSEGV); }, "exit=", true},
      {"SIGBUS", [](ProbeSession& s) { kill(s.ProbePid(), SIGBUS); }, "exit=", true},
      {"SIGFPE", [](ProbeSession& s) { kill(s.ProbePid(), SIGFPE); }, "exit=", true},
      {"SIGILL", [](ProbeSession& s) { kill(s.ProbePid(), SIGILL); }, "exit=", true},
      {"abort", [](ProbeSession& s) { s.Keys("C-k"); }, "exit=", true},
      {"uncaught exception", [](ProbeSession& s) { s.Keys("C-t"); }, "what():  probe: thrown on request",
       true},
  };
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.name);
    // The first round uses the session from SetUp; later rounds find it reset and start a fresh
    // probe.
    if (session_ == nullptr) {
      session_ = std::make_unique<ProbeSession>();
      ASSERT_TRUE(session_->WaitFor("size 80x25")) << Dump(session_->Screen());
    }
    ProbeSession& s = *session_;
    // The signal endings pass this pid to kill, for which -1 means every process the caller may
    // signal, so the test stops here if none is found.
    ASSERT_GT(s.ProbePid(), 0);
    ending.end(s);
    ASSERT_TRUE(s.WaitFor("exit=")) << Dump(s.Screen());
    ASSERT_TRUE(s.WaitFor("echo")) << Dump(s.Screen());
    const std::string after = Dump(s.Screen());
    EXPECT_NE(after.find(ending.shown), std::string::npos) << after;
    // Reads the digits after "exit=". The shell reports death by a signal as 128 plus its number,
    // so SIGSEGV, 11, gives 139.
    const int status = std::atoi(after.c_str() + after.find("exit=") + 5);
    if (ending.crash) {
      EXPECT_NE(status, 0) << after;
      EXPECT_NE(status, 3) << after;
    } else {
      EXPECT_EQ(status, 3) << after;
    }
    EXPECT_EQ(after.find("╔"), std::string::npos) << after;
    EXPECT_NE(after.find("isig icanon echo"), std::string::npos) << after;
    EXPECT_EQ(s.Format("#{alternate_on} #{cursor_flag} #{mouse_any_flag}"), "0 1 0\n");
    // Bracketed paste is off: the terminal's echo of a paste shows no marks.
    s.Tmux("set-buffer -b probe pasted-after-the-end");
    // With -p tmux adds the paste marks only if the program in the window asked for them, and -d
    // deletes the buffer afterwards.
    s.Tmux("paste-buffer -p -d -b probe");
    ASSERT_TRUE(s.WaitFor("pasted-after-the-end")) << Dump(s.Screen());
    EXPECT_EQ(Dump(s.Screen()).find("[200~"), std::string::npos) << Dump(s.Screen());
    // Ends this server before the next round starts one under the same socket name.
    session_.reset();
  }
}

}  // namespace
