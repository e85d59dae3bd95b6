#pragma once

// The full-screen program's answer to the process's signals, for as long as
// a SignalPolicy exists (one at a time; make it before the terminal, whose
// ncurses takes the signals it finds unhandled). Every signal whose default
// action ends the process is handled:
//   - a request to end (SIGHUP, SIGINT, SIGTERM, SIGQUIT, SIGUSR1, SIGUSR2,
//     SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF, SIGPWR, SIGSTKFLT, SIGTRAP, SIGSYS,
//     SIGIO and the real-time signals) is news for the terminal, which Read
//     reports as Kind::Terminate: the names are rescued. Its handler is
//     installed without SA_RESTART, so that a call waiting elsewhere returns
//     EINTR and the program gets back to its event loop;
//   - a crash (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL) gives the terminal
//     back, as the terminal armed it, and lets the signal take its course;
//     so does std::terminate;
//   - SIGPIPE and SIGXFSZ are ignored: the write fails with EPIPE or EFBIG.
// SIGWINCH, SIGCONT and SIGTSTP are news for the terminal (a resize, a
// continue, a stop request). Once a request to end has come, SIGTTOU and
// SIGTTIN can no longer stop the program (NeverStopForTheTerminal), and a
// stop it was about to make for Ctrl+Z is not made. The destructor puts
// every handler back.

#include <memory>
#include <string_view>

#include "base/result.h"
#include "tv/terminal/terminal_signals.h"

// From now on a call on the terminal made while the program is not in the
// terminal's foreground (a write while the terminal stops background output,
// a change of its modes, a read) fails with EINTR instead of stopping the
// program by SIGTTOU or SIGTTIN. For a program on its way out, which must end
// and must not take the shell's terminal either. Safe in a signal handler.
void NeverStopForTheTerminal();

class SignalPolicy final : public TerminalSignals {
 public:
  // Installs the handlers; fails when the pipe that wakes the terminal
  // cannot be made ("cannot make a pipe: REASON"). Another SignalPolicy
  // existing is a programming error (std::logic_error).
  static base::Result<std::unique_ptr<SignalPolicy>> Install();
  ~SignalPolicy() override;
  SignalPolicy(const SignalPolicy&) = delete;
  SignalPolicy& operator=(const SignalPolicy&) = delete;

  int WakeFd() const override;
  TSignalNews TakeNews() override;
  void ArmRestore(int fd, std::string_view reset, const struct termios* modes) override;
  void DisarmRestore() override;
  void StopProgram() override;

 private:
  // Takes the wake pipe `wake` made by Install and installs the handlers.
  explicit SignalPolicy(const int (&wake)[2]);
};
