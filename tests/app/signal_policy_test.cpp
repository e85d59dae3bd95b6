// The program's signal policy with the real terminal on a pseudo-terminal:
// every signal that would end the program reaches Read as a Terminate, a
// resize and a continue as a Resize, and a request to end cuts short a call
// that waits elsewhere; after a request to end nothing stops the program.

#include "app/signal_policy.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "tv/terminal/ncurses_terminal.h"
#include "tv/terminal/pty.h"

namespace {

// The program's signal policy, installed for a test; a pipe that cannot be
// made fails it where it is used.
std::unique_ptr<SignalPolicy> InstalledPolicy() {
  base::Result<std::unique_ptr<SignalPolicy>> installed = SignalPolicy::Install();
  if (!installed.Ok()) {
    ADD_FAILURE() << base::AsClause(installed.Error());
    std::abort();
  }
  return std::move(installed).Value();
}

TEST(SignalPolicyTest, ReadsKeysResizesSignalsAndHangUp) {
  Pty pty(80, 25);
  setenv("ESCDELAY", "30", 1);
  const std::unique_ptr<SignalPolicy> policy = InstalledPolicy();
  SignalPolicy& signals = *policy;
  const std::unique_ptr<NcursesTerminal> terminal = StartTerminal(pty, "xterm-256color", "UTF-8", &signals);
  NcursesTerminal& term = *terminal;
  unsetenv("ESCDELAY");
  EXPECT_EQ(term.EscDelayMs(), 30);
  EXPECT_EQ(term.Read(0).kind, TInput::Kind::None);

  pty.Type("a\x1b[1;5D\x1b");
  TInput in = term.Read(1000);
  ASSERT_EQ(in.kind, TInput::Kind::Event);
  EXPECT_EQ(in.event.keyDown.keyCode, 'a');
  EXPECT_EQ(term.Read(1000).event.keyDown.keyCode, kbCtrlLeft);
  // The lone Esc comes after the delay, even to a Read that would wait.
  in = term.Read(-1);
  ASSERT_EQ(in.kind, TInput::Kind::Event);
  EXPECT_EQ(in.event.keyDown.keyCode, kbEsc);

  pty.SetSize(100, 30);
  raise(SIGWINCH);
  in = term.Read(-1);
  EXPECT_EQ(in.kind, TInput::Kind::Resize);
  EXPECT_EQ(term.Size(), (TPoint{100, 30}));

  raise(SIGTERM);
  in = term.Read(-1);
  EXPECT_EQ(in.kind, TInput::Kind::Terminate);
  EXPECT_EQ(in.signal, SIGTERM);

  // A button held still repeats until it is released.
  pty.Type("\x1b[<0;5;7M");
  in = term.Read(1000);
  ASSERT_EQ(in.event.what, evMouseDown);
  for (int i = 0; i < 2; ++i) {
    in = term.Read(1000);
    ASSERT_EQ(in.kind, TInput::Kind::Event);
    EXPECT_EQ(in.event.what, evMouseAuto);
    EXPECT_EQ(in.event.mouse.where, (TPoint{4, 6}));
  }
  pty.Type("\x1b[<0;5;7m");
  EXPECT_EQ(term.Read(1000).event.what, evMouseUp);
  EXPECT_EQ(term.Read(600).kind, TInput::Kind::None);

  pty.CloseMaster();
  in = term.Read(-1);
  EXPECT_EQ(in.kind, TInput::Kind::Terminate);
  EXPECT_EQ(in.signal, SIGHUP);
  term.Restore();
  term.Restore();  // harmless
}

TEST(SignalPolicyTest, EverySignalThatWouldEndTheProgramIsReportedAsTerminate) {
  Pty pty(80, 25);
  const std::unique_ptr<SignalPolicy> policy = InstalledPolicy();
  SignalPolicy& signals = *policy;
  const std::unique_ptr<NcursesTerminal> terminal = StartTerminal(pty, "xterm-256color", "UTF-8", &signals);
  NcursesTerminal& term = *terminal;
  for (const int sig : {SIGHUP, SIGINT, SIGTERM, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM,
                        SIGPROF, SIGPWR, SIGSTKFLT, SIGTRAP, SIGSYS, SIGIO, SIGRTMIN, SIGRTMAX}) {
    raise(sig);
    const TInput in = term.Read(1000);
    EXPECT_EQ(in.kind, TInput::Kind::Terminate) << strsignal(sig);
    EXPECT_EQ(in.signal, sig) << strsignal(sig);
  }
  // A pipe whose reader went away fails the write; it does not end the program.
  raise(SIGPIPE);
  raise(SIGXFSZ);
  EXPECT_EQ(term.Read(50).kind, TInput::Kind::None);
}

TEST(SignalPolicyTest, ATerminationSignalEndsACallThatWaitsElsewhere) {
  Pty pty(80, 25);
  const std::unique_ptr<SignalPolicy> policy = InstalledPolicy();
  SignalPolicy& signals = *policy;
  const std::unique_ptr<NcursesTerminal> terminal = StartTerminal(pty, "xterm-256color", "UTF-8", &signals);
  NcursesTerminal& term = *terminal;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pthread_t self = pthread_self();
  std::thread signaller([self] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pthread_kill(self, SIGTERM);
  });
  // A read of a pipe that nothing writes to, as an open or a write to a
  // stuck device would wait: the signal ends it.
  char byte = 0;
  const ssize_t n = read(fds[0], &byte, 1);
  const int error = errno;
  signaller.join();
  EXPECT_EQ(n, -1);
  EXPECT_EQ(error, EINTR);
  EXPECT_EQ(term.Read(0).kind, TInput::Kind::Terminate);
  close(fds[0]);
  close(fds[1]);
}

TEST(SignalPolicyTest, AfterAStopTheModesMouseAndPasteAreSetAgainAndAllIsDrawn) {
  Pty pty(20, 4);
  const std::unique_ptr<SignalPolicy> policy = InstalledPolicy();
  SignalPolicy& signals = *policy;
  const std::unique_ptr<NcursesTerminal> terminal = StartTerminal(pty, "xterm-256color", "UTF-8", &signals);
  NcursesTerminal& term = *terminal;
  const TScreenBuffer screen = Screen(20, 4);
  term.Show(screen, {0, 0}, TCursorShape::Hidden);
  pty.Received();

  // The shell put its own modes back while the program was stopped.
  struct termios modes {};
  ASSERT_EQ(tcgetattr(pty.Slave(), &modes), 0);
  EXPECT_EQ(modes.c_lflag & (ICANON | ECHO), 0u);
  struct termios cooked = modes;
  cooked.c_lflag |= ICANON | ECHO | ISIG;
  cooked.c_iflag |= ICRNL;
  ASSERT_EQ(tcsetattr(pty.Slave(), TCSANOW, &cooked), 0);
  raise(SIGCONT);
  EXPECT_EQ(term.Read(1000).kind, TInput::Kind::Resize);
  ASSERT_EQ(tcgetattr(pty.Slave(), &modes), 0);
  EXPECT_EQ(modes.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(modes.c_iflag & ICRNL, 0u);
  std::string wire = pty.Received();
  EXPECT_NE(wire.find("\x1b[?1000h"), std::string::npos);
  EXPECT_NE(wire.find("\x1b[?2004h"), std::string::npos);
  term.Show(screen, {0, 0}, TCursorShape::Hidden);
  EXPECT_GE(pty.Received().size(), 80u) << "the screen was not drawn again";

  // Ctrl+L draws it all again too.
  pty.Type("\x0c");
  EXPECT_EQ(term.Read(1000).kind, TInput::Kind::Resize);
  term.Show(screen, {0, 0}, TCursorShape::Hidden);
  EXPECT_GE(pty.Received().size(), 80u) << "Ctrl+L did not draw the screen again";
}

// Runs `body` in a child and returns how it ended: its exit code, or -1
// when it stopped (it is killed then) or ended otherwise.
template <typename Body>
int InChild(Body body) {
  const pid_t child = fork();
  if (child == 0) _exit(body());
  int status = 0;
  if (child < 0 || waitpid(child, &status, WUNTRACED) != child) return -1;
  if (WIFSTOPPED(status)) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A request to end that comes before a stop for Ctrl+Z is not kept waiting
// behind it: the program does not stop, and the request is news.
TEST(SignalPolicyTest, ARequestToEndBeforeAStopCancelsTheStop) {
  // The child has a process group of its own, so that a stop stops it alone.
  EXPECT_EQ(InChild([] {
              setpgid(0, 0);
              const std::unique_ptr<SignalPolicy> policy = InstalledPolicy();
              SignalPolicy& signals = *policy;
              raise(SIGTERM);
              signals.StopProgram();
              return signals.TakeNews().terminate == SIGTERM ? 0 : 1;
            }),
            0);
  // Without the request the stop is made.
  EXPECT_EQ(InChild([] {
              setpgid(0, 0);
              const std::unique_ptr<SignalPolicy> policy = InstalledPolicy();
              SignalPolicy& signals = *policy;
              signals.StopProgram();
              return 0;
            }),
            -1);
}

// Once a request to end has come, a change of the terminal's modes made from
// the background fails instead of stopping the program.
TEST(SignalPolicyTest, AfterARequestToEndTheBackgroundCannotStopTheProgram) {
  Pty pty(80, 25);
  const int slave = pty.Slave();
  EXPECT_EQ(InChild([slave] {
              // The pseudo-terminal becomes the controlling terminal of a
              // session of its own, whose leader is its foreground; the
              // program is a background job of it.
              if (setsid() < 0 || ioctl(slave, TIOCSCTTY, 0) != 0) return 2;
              return InChild([slave] {
                setpgid(0, 0);
                struct termios modes {};
                if (tcgetattr(slave, &modes) != 0) return 2;
                const std::unique_ptr<SignalPolicy> policy = InstalledPolicy();
                raise(SIGTERM);
                const int set = tcsetattr(slave, TCSANOW, &modes);
                const int error = errno;
                return set == -1 && error == EINTR ? 0 : 1;
              });
            }),
            0);
}

}  // namespace
