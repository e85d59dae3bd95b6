#pragma once

// The seam between the terminal and the program's answer to the process's
// signals. Which signal ends the program, which one stops it and what a
// crash does is the program's policy; the terminal only learns what came,
// gives the terminal back for a stop and says what a crash must write to
// give it back.

#include <termios.h>

#include <string_view>

// What the signals asked for since the terminal last looked.
struct TSignalNews {
  int terminate = 0;       // a signal that asks the program to end; 0 when none came
  bool resized = false;    // the terminal changed size
  bool continued = false;  // the program was continued after a stop
  bool stop = false;       // the program is asked to stop, as by Ctrl+Z
};

class TerminalSignals {
 public:
  TerminalSignals() = default;
  TerminalSignals(const TerminalSignals&) = delete;
  TerminalSignals& operator=(const TerminalSignals&) = delete;
  virtual ~TerminalSignals() = default;

  // A descriptor that becomes readable when news comes; the terminal waits
  // on it beside its input. TakeNews makes it quiet again.
  virtual int WakeFd() const = 0;
  // The news since the last call; it is cleared.
  virtual TSignalNews TakeNews() = 0;

  // While the terminal is taken: what gives it back if the program ends
  // without its own cleanup (a crash, std::terminate): `reset` written to
  // `fd`, then the terminal modes `modes` (null: none) set on it. Disarm
  // once the terminal is given back.
  virtual void ArmRestore(int fd, std::string_view reset, const struct termios* modes) = 0;
  virtual void DisarmRestore() = 0;

  // Stops the program as the terminal's suspend key would (the terminal is
  // given back by then); returns once it is continued.
  virtual void StopProgram() = 0;
};
