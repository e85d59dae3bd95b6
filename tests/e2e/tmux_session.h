#pragma once

// A program in a real pseudo-terminal, driven through a private tmux server.
//
// Every session has a server of its own, reached through a socket file that
// the caller names (in the test's temporary directory), so that tests run in
// parallel and never touch the user's tmux. Keys go in with `send-keys`, the
// screen comes back with `capture-pane`, and every wait polls the screen
// against a deadline instead of sleeping for a fixed time.
//
// Mouse clicks are sent as the bytes of SGR mouse reports (Esc [ < b ; x ; y
// M and m), the form the program decodes whatever the terminal type; tmux
// itself passes on mouse events only from a client's real mouse.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace e2e {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long a wait looks at the screen before it gives up; long enough for a
// loaded machine running the suite in parallel under sanitizers.
inline constexpr milliseconds kDefaultWait{8000};
inline constexpr milliseconds kPollInterval{20};

struct CommandResult {
  int code = -1;  // the exit code; -1 when the command could not run or was killed
  std::string out;
};

enum class StandardError { Discard, Keep };

// Runs `argv` (looked up on PATH) without a shell, with standard input on
// /dev/null, and returns its exit code and standard output (followed by its
// standard error, when kept).
inline CommandResult RunArgv(const std::vector<std::string>& argv,
                             StandardError standard_error = StandardError::Discard) {
  CommandResult result;
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  if (standard_error == StandardError::Keep)
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
  else
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (spawned != 0) {
    ::close(pipe_fds[0]);
    return result;
  }
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    result.out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// True when a tmux client can be run.
inline bool TmuxAvailable() { return RunArgv({"tmux", "-V"}).code == 0; }

// The text of a shell word that stands for `text` exactly.
inline std::string ShellQuote(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

// The lines of a captured screen, without their line ends.
inline std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The number of characters of UTF-8 text (each one screen cell here).
inline int CellCount(std::string_view text) {
  int n = 0;
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

class TmuxSession {
 public:
  explicit TmuxSession(std::string socket_path) : socket_(std::move(socket_path)) {}
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;
  // Ends the server and with it every process of the session (they get the
  // hang-up of a closed terminal).
  ~TmuxSession() {
    if (started_) Tmux({"kill-server"});
  }

  // Starts a server with one session whose only pane, `width` by `height`
  // cells, runs `command` through /bin/sh in `directory`. The user's tmux
  // configuration is not read. The failure carries what tmux said.
  ::testing::AssertionResult Start(const std::string& command, const std::string& directory, int width,
                                   int height) {
    started_ = true;
    const CommandResult result =
        RunArgv({"tmux", "-u", "-S", socket_, "-f", "/dev/null", "new-session", "-d", "-s", kSession, "-x",
                 std::to_string(width), "-y", std::to_string(height), "-c", directory, command},
                StandardError::Keep);
    if (result.code == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "tmux could not start a session: " << result.out;
  }

  // Types `text` as it stands: every character is a key, none is a key name.
  void Text(std::string_view text) { Tmux({"send-keys", "-t", kSession, "-l", std::string(text)}); }

  // Pastes `text` as a terminal pastes it: line ends become CR, and the
  // text is marked as a bracketed paste where the program asked for that.
  void Paste(std::string_view text) {
    Tmux({"set-buffer", "-b", "rollkit-paste", "--", std::string(text)});
    Tmux({"paste-buffer", "-p", "-d", "-b", "rollkit-paste", "-t", kSession});
  }

  // Presses keys given by tmux's names: "Enter", "Escape", "F2", "M-x", "Down".
  void Keys(std::initializer_list<std::string_view> keys) {
    std::vector<std::string> args = {"send-keys", "-t", kSession};
    for (std::string_view k : keys) args.emplace_back(k);
    Tmux(args);
  }

  // A left click, pressed and released, on the cell at column `x`, row `y`
  // (both counted from 0).
  void Click(int x, int y) {
    const std::string at = std::to_string(x + 1) + ";" + std::to_string(y + 1);
    Text("\x1b[<0;" + at + "M\x1b[<0;" + at + "m");
  }

  // The screen as text: one line per row, trailing blanks dropped.
  std::string Screen() { return Tmux({"capture-pane", "-p", "-t", kSession}).out; }
  std::vector<std::string> Rows() { return SplitLines(Screen()); }
  // The screen with every row whole, trailing blanks kept.
  std::string WholeScreen() { return Tmux({"capture-pane", "-p", "-N", "-t", kSession}).out; }
  // The screen with its attributes: SGR escape sequences between the
  // characters, where the attributes change.
  std::string ScreenWithAttributes() { return Tmux({"capture-pane", "-p", "-e", "-t", kSession}).out; }

  // Waits until `ok` holds for the screen; the failure shows the last screen.
  ::testing::AssertionResult WaitUntil(const std::function<bool(const std::string&)>& ok,
                                       std::string_view what, milliseconds timeout = kDefaultWait) {
    const auto deadline = Clock::now() + timeout;
    std::string screen;
    for (;;) {
      screen = Screen();
      if (ok(screen)) return ::testing::AssertionSuccess();
      if (Clock::now() >= deadline) break;
      std::this_thread::sleep_for(kPollInterval);
    }
    return ::testing::AssertionFailure() << "gave up waiting for " << what << "; the screen:\n" << screen;
  }

  ::testing::AssertionResult WaitFor(std::string_view text, milliseconds timeout = kDefaultWait) {
    return WaitUntil([text](const std::string& s) { return s.find(text) != std::string::npos; }, Quoted(text),
                     timeout);
  }

  ::testing::AssertionResult WaitGone(std::string_view text, milliseconds timeout = kDefaultWait) {
    return WaitUntil([text](const std::string& s) { return s.find(text) == std::string::npos; },
                     Quoted(text) + " to go", timeout);
  }

  // Gives the window, and so the program's terminal, a new size.
  void Resize(int width, int height) {
    Tmux({"resize-window", "-t", kSession, "-x", std::to_string(width), "-y", std::to_string(height)});
  }

  // A tmux format expanded for the pane: "#{cursor_flag}", "#{pane_width}".
  std::string Format(std::string_view format) {
    std::string out = Tmux({"display-message", "-p", "-t", kSession, std::string(format)}).out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }

  // Closes the pane as a closed terminal window would: its processes get a
  // hang-up and the terminal goes away.
  void KillPane() { Tmux({"kill-pane", "-t", kSession}); }

 private:
  static constexpr const char* kSession = "rollkit";

  static std::string Quoted(std::string_view text) {
    std::string quoted = "\"";
    quoted.append(text);
    quoted += '"';
    return quoted;
  }

  CommandResult Tmux(std::vector<std::string> args) {
    args.insert(args.begin(), {"tmux", "-u", "-S", socket_});
    return RunArgv(args);
  }

  std::string socket_;
  bool started_ = false;
};

}  // namespace e2e
