#pragma once

// The real terminal, driven through ncursesw. ncurses sets the terminal up,
// reads its description and gives the screen back; TTerminalInput reads and
// decodes the input bytes, TTerminalOutput writes the screen from the
// description's capabilities. The terminal asks for mouse reports and for
// bracketed paste, and gives both up on every way out.
//
// The process's signals are the program's: it hands the terminal a
// TerminalSignals (or none: then no signal reaches Read). Through it,
// a request to end is a Kind::Terminate; a resize a Kind::Resize; a stop
// request gives the terminal back and stops the program; a continue after
// any stop sets the program's modes, mouse reports and bracketed paste again
// and Read reports a Kind::Resize so that the whole screen is drawn again.
// Ctrl+Z stops the program as a stop request does; Ctrl+L draws the whole
// screen again. After a stop the terminal is taken again only when the
// program is continued in the foreground: continued in the background (bg)
// it leaves the terminal to the shell, reads no input and waits for fg; a
// request to end that comes while it is stopped (kill %1) ends it without
// taking the terminal at all. Started in the background (rollkit &), it
// stops before it sets the terminal up, as Ctrl+Z stops it, until fg. The
// terminal is touched only while the program is in its foreground: given
// back at the end from the background, it is left as the shell has it.
//
// ncurses keeps one current screen for the process: make one NcursesTerminal
// at a time.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "base/result.h"
#include "tv/terminal/capability.h"
#include "tv/terminal/glyph_table.h"
#include "tv/terminal/key_decoder.h"
#include "tv/terminal/terminal.h"
#include "tv/terminal/terminal_input.h"
#include "tv/terminal/terminal_output.h"
#include "tv/terminal/terminal_signals.h"

struct screen;

class NcursesTerminal : public Terminal {
 public:
  // The process's terminal on standard input and output, answering the
  // signals `signals` reports (borrowed; null: none). Fails, with the
  // terminal as it was, when they are not a terminal, $TERM names no known
  // terminal type or one that cannot place the cursor. The signal policy
  // must be in place before: ncurses takes the signals it finds unhandled.
  static base::Result<std::unique_ptr<NcursesTerminal>> Start(TerminalSignals* signals = nullptr);
  // A terminal on the descriptors given (borrowed: the caller keeps them
  // open for the object's life), of `term_type` ($TERM when null), whose
  // character set is `charset` (as iconv names it; the locale's when null).
  // Fails as the other Start does.
  static base::Result<std::unique_ptr<NcursesTerminal>> Start(int in_fd, int out_fd,
                                                              const char* term_type = nullptr,
                                                              const char* charset = nullptr,
                                                              TerminalSignals* signals = nullptr);
  ~NcursesTerminal() override;

  TPoint Size() const override { return size_; }
  TColorMode ColorMode() const override { return color_mode_; }
  TInput Read(int timeout_ms) override;
  void Show(const TScreenBuffer& screen, TPoint cursor, TCursorShape shape) override;
  void Beep() override;
  // While the terminal is given back, its input is the shell's: nothing is
  // pending and nothing is dropped.
  void DropPendingInput() override {
    if (!restored_) input_.DropPending();
  }
  bool InputPending() override { return !restored_ && input_.Ready(); }
  // Bytes written for screens, cursor moves and beeps (not counting what
  // ncurses writes to set the terminal up and give it back).
  std::size_t BytesWritten() const override { return output_ ? output_->BytesWritten() : 0; }

  // Gives the terminal back as it was: the mouse off, the normal screen and
  // cursor, the terminal's own modes; from the background, where the shell
  // has it, nothing is written or set. Calling it again does nothing; the
  // destructor calls it.
  void Restore();

  // Milliseconds a lone Esc waits for a following byte ($ESCDELAY, or 40:
  // a terminal sends a key's whole sequence at once, and a person pressing
  // Esc should see it act within a frame or two).
  int EscDelayMs() const { return input_.EscDelayMs(); }

  // Teaches `decoder` the key sequences of the terminal description
  // `term_type` as a terminal of that type learns its own. False, with
  // nothing taught, when the system has no such description. The
  // description of a terminal in use stays in place.
  static bool LoadDescriptionKeys(const char* term_type, TKeyDecoder& decoder);

  // Runs the terminal's timing (the lone Esc, a stalled paste, a held
  // button's repeat) on the caller's clock `*now_ms` instead of the steady
  // clock, for tests and the fuzzer: where the terminal would wait for
  // input that is not there, it moves that clock on by the wait instead of
  // sleeping. Read then needs a timeout, as a wait without limit would never
  // pass. The clock is borrowed; null goes back to the steady clock.
  void UseManualClock(std::int64_t* now_ms) { input_.UseManualClock(now_ms); }

  // Records the input, its timing and the terminal's size in `trace`
  // (borrowed; null: none), from the size now on.
  void SetTrace(TInputTrace* trace);

 private:
  // Whether the terminal was given back (endwin) before a stop.
  enum class Screens { GivenBack, Kept };

  NcursesTerminal(int in_fd, int out_fd, TerminalSignals* signals);
  base::Result<void> Open(const char* term_type, const char* charset);
  void CloseScreen();
  // Fills glyphs_ and teaches the decoder the typed bytes, for `charset`.
  void LoadCharset(const char* charset);
  // Gives the terminal back for a while: its own modes, the normal screen,
  // no mouse reports, no bracketed paste.
  void GiveBack();
  // Takes the terminal again after a stop, and draws everything anew.
  void TakeBack(Screens screens);
  // Gives the terminal back and stops the program; it takes the terminal
  // again once continued in the foreground (Resume).
  void Suspend();
  // After a stop: takes the terminal again when the program is in the
  // terminal's foreground and no request to end came. True when it did.
  bool Resume();
  // True while the program's process group is the terminal's foreground one.
  bool InForeground() const;
  // Before the terminal is set up: stops the program until it is in the
  // terminal's foreground. False when a request to end came first.
  bool AwaitForeground();
  // Hands the signal policy what gives the terminal back after a crash.
  void ArmRestore();
  void ReadSize();
  // While stopped_: waits for news (a continue, a request to end) until
  // Read's timeout; false when the timeout has passed.
  bool WaitWhileStopped(std::int64_t start, int timeout_ms, int wake_fd);
  // Adds what the signals reported since the last look to news_.
  void CollectNews();

  int in_fd_ = -1;
  int out_fd_ = -1;
  TerminalSignals* signals_ = nullptr;
  std::FILE* in_file_ = nullptr;
  std::FILE* out_file_ = nullptr;
  screen* screen_ = nullptr;
  bool restored_ = true;
  bool stopped_ = false;  // given back for a stop, not yet taken again
  // Whether the terminal was given back before that stop, or kept as it was.
  Screens stopped_with_ = Screens::GivenBack;
  // The terminal is the shell's for good: the program was ended, or asked to
  // end, while not in its foreground. Read reports the request from then on.
  bool left_to_shell_ = false;

  TPoint size_{80, 25};
  TColorMode color_mode_ = TColorMode::Color16;
  TCapabilities caps_;
  TGlyphTable glyphs_{};
  TTerminalInput input_;
  std::unique_ptr<TTerminalOutput> output_;
  TSignalNews news_;
  TInputTrace* trace_ = nullptr;

  // The terminal modes found at the start, given back at the end; and the
  // program's own (raw, no echo), set again after a stop.
  struct termios saved_modes_ {};
  bool have_saved_modes_ = false;
  struct termios program_modes_ {};
  bool have_program_modes_ = false;
};
