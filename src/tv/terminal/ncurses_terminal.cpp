#include "tv/terminal/ncurses_terminal.h"

// Function-like ncurses macros (clear(), move(), timeout() ...) would clash
// with ordinary C++ names.
#define NCURSES_NOMACROS
#include <curses.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <string>

#include "text/charset.h"

namespace {

// Ctrl+L, which redraws the screen in most full-screen programs.
constexpr TKeyCode kCtrlL = kbCtrlA + ('L' - 'A');

constexpr const char* kMouseOn = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
constexpr const char* kMouseOff = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";
// Bracketed paste: the terminal marks pasted text, which then arrives as one
// evPaste instead of keystrokes. A terminal without it ignores the mode.
constexpr const char* kPasteOn = "\x1b[?2004h";
constexpr const char* kPasteOff = "\x1b[?2004l";

// How often a program continued in the background looks whether it has
// the terminal's foreground again.
constexpr int kStoppedLookMs = 200;

// $ESCDELAY where it is a number of milliseconds up to ten seconds, else `fallback`.
int EscDelayOfEnvironment(int fallback) {
  const char* env = std::getenv("ESCDELAY");
  if (env == nullptr || *env == '\0') return fallback;
  char* end = nullptr;
  const long ms = std::strtol(env, &end, 10);
  return end != env && ms >= 0 && ms <= 10000 ? static_cast<int>(ms) : fallback;
}

}  // namespace

base::Result<std::unique_ptr<NcursesTerminal>> NcursesTerminal::Start(TerminalSignals* signals) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
    return base::FailureBecause("standard input and output must be a terminal");
  return Start(STDIN_FILENO, STDOUT_FILENO, nullptr, nullptr, signals);
}

base::Result<std::unique_ptr<NcursesTerminal>> NcursesTerminal::Start(int in_fd, int out_fd,
                                                                      const char* term_type,
                                                                      const char* charset,
                                                                      TerminalSignals* signals) {
  if (!isatty(in_fd) || !isatty(out_fd))
    return base::FailureBecause("the input and output given are not a terminal");
  std::unique_ptr<NcursesTerminal> terminal(new NcursesTerminal(in_fd, out_fd, signals));
  if (base::Result<void> opened = terminal->Open(term_type, charset); !opened.Ok()) return opened.Error();
  return terminal;
}

NcursesTerminal::NcursesTerminal(int in_fd, int out_fd, TerminalSignals* signals)
    : in_fd_(in_fd), out_fd_(out_fd), signals_(signals), input_(in_fd) {}

void NcursesTerminal::LoadCharset(const char* charset) {
  const std::string name = charset != nullptr ? charset : text::Charset::OfEnvironment();
  if (text::Charset::IsUtf8(name)) {
    glyphs_ = Utf8Glyphs();
    return;
  }
  text::Charset set(name);
  const bool has_line_drawing = caps_.smacs != nullptr && caps_.rmacs != nullptr;
  glyphs_ = CharsetGlyphs(set, has_line_drawing ? caps_.acsc : nullptr);
  // Typed bytes above ASCII are characters of this set. A set with no such
  // byte (ASCII, in the C locale) has no meaning for them at all: they are
  // read as UTF-8, which is what a terminal sends them as when the locale
  // was merely left unset, so that a typed "ü" is not lost.
  std::array<char32_t, 128> typed{};
  bool any = false;
  for (int b = 0x80; b < 0x100; ++b) {
    typed[b - 0x80] = set.DecodeByte(static_cast<std::uint8_t>(b));
    any = any || typed[b - 0x80] != 0;
  }
  if (any) input_.Decoder().SetByteCharset(typed);
}

void NcursesTerminal::CloseScreen() {
  if (screen_ != nullptr) delscreen(screen_);
  screen_ = nullptr;
  if (out_file_ != nullptr) std::fclose(out_file_);
  if (in_file_ != nullptr) std::fclose(in_file_);
  out_file_ = in_file_ = nullptr;
}

base::Result<void> NcursesTerminal::Open(const char* term_type, const char* charset) {
  const char* type = term_type != nullptr ? term_type : std::getenv("TERM");
  if (type == nullptr || *type == '\0')
    return base::FailureBecause("TERM is not set: the terminal type is unknown");
  if (!AwaitForeground()) {
    // Ended before it was brought to the foreground: the terminal is the
    // shell's and stays untouched; Read reports the request to end.
    left_to_shell_ = true;
    return {};
  }
  have_saved_modes_ = tcgetattr(out_fd_, &saved_modes_) == 0;

  const int out_copy = dup(out_fd_);
  const int in_copy = dup(in_fd_);
  out_file_ = out_copy >= 0 ? fdopen(out_copy, "w") : nullptr;
  in_file_ = in_copy >= 0 ? fdopen(in_copy, "r") : nullptr;
  if (out_file_ == nullptr && out_copy >= 0) close(out_copy);
  if (in_file_ == nullptr && in_copy >= 0) close(in_copy);
  if (out_file_ != nullptr && in_file_ != nullptr) screen_ = newterm(type, out_file_, in_file_);
  if (screen_ == nullptr) {
    CloseScreen();
    return base::FailureBecause(std::string("cannot use the terminal of type \"") + type + "\"");
  }
  set_term(screen_);
  caps_ = CurrentCapabilities();
  if (caps_.cup == nullptr) {
    // Nothing was sent yet: the terminal is as it was.
    CloseScreen();
    if (have_saved_modes_) tcsetattr(out_fd_, TCSANOW, &saved_modes_);
    return base::FailureBecause("the terminal cannot place the cursor, which a full-screen program needs");
  }
  const char* no_color = std::getenv("NO_COLOR");
  const bool can_color =
      (caps_.setaf != nullptr && caps_.setab != nullptr) || (caps_.setf != nullptr && caps_.setb != nullptr);
  if ((no_color != nullptr && *no_color != '\0') || caps_.colors < 8 || !can_color) {
    color_mode_ = TColorMode::Mono;
  } else if (caps_.colors < 16) {
    color_mode_ = TColorMode::Color8;
  } else {
    color_mode_ = TColorMode::Color16;
  }

  restored_ = false;
  raw();
  noecho();
  nonl();
  // ncurses sends its set-up (the alternate screen among it) with its first
  // refresh; do that now, before anything of ours is written.
  wrefresh(stdscr);
  have_program_modes_ = tcgetattr(out_fd_, &program_modes_) == 0;

  input_.SetEscDelay(EscDelayOfEnvironment(input_.EscDelayMs()));
  set_escdelay(input_.EscDelayMs());
  AddDescriptionKeys(input_.Decoder());
  LoadCharset(charset);
  output_ = std::make_unique<TTerminalOutput>(out_fd_, caps_, glyphs_, color_mode_);
  // Terminals that must be told to make the line-drawing set ready (the
  // VT100) are told so.
  for (const TGlyph& glyph : glyphs_) {
    if (glyph.line_drawing) {
      output_->Emit(caps_.enacs);
      break;
    }
  }
  ReadSize();
  ArmRestore();
  if (caps_.mouse) output_->Append(kMouseOn);
  output_->Append(kPasteOn);
  output_->Flush();
  return {};
}

void NcursesTerminal::ArmRestore() {
  if (signals_ == nullptr) return;
  std::string reset = kPasteOff;
  if (caps_.mouse) reset += kMouseOff;
  for (const char* cap : {caps_.rmacs, caps_.sgr0, caps_.cnorm, caps_.rmcup}) {
    AppendCapability(reset, cap, caps_.padding);
  }
  reset += "\r\n";
  signals_->ArmRestore(out_fd_, reset, have_saved_modes_ ? &saved_modes_ : nullptr);
}

NcursesTerminal::~NcursesTerminal() {
  Restore();
  CloseScreen();
}

void NcursesTerminal::Restore() {
  if (restored_) return;
  restored_ = true;
  if (!InForeground()) {
    // Stopped without warning and ended from the background: the shell has
    // the terminal, and setting its modes from here would stop the program.
    if (signals_ != nullptr) signals_->DisarmRestore();
    left_to_shell_ = true;
    return;
  }
  GiveBack();
}

void NcursesTerminal::GiveBack() {
  if (signals_ != nullptr) signals_->DisarmRestore();
  output_->Append(kPasteOff);
  if (caps_.mouse) output_->Append(kMouseOff);
  output_->ResetPen();
  // A terminal without an alternate screen (the Linux console) would keep
  // the program's last screen under the shell's next lines: clear it.
  if (caps_.smcup == nullptr) output_->Emit(caps_.clear);
  output_->Emit(caps_.cnorm);
  output_->Flush();
  endwin();
  std::fflush(out_file_);
  if (have_saved_modes_) tcsetattr(out_fd_, TCSANOW, &saved_modes_);
}

void NcursesTerminal::TakeBack(Screens screens) {
  if (screens == Screens::GivenBack) {
    // After endwin, ncurses's next refresh takes the terminal again: its
    // modes, the alternate screen, the keypad as it was.
    wrefresh(stdscr);
  } else {
    // Stopped without warning: the screen may have been switched meanwhile.
    output_->Emit(caps_.smcup);
  }
  if (have_program_modes_) tcsetattr(out_fd_, TCSANOW, &program_modes_);
  if (caps_.mouse) output_->Append(kMouseOn);
  output_->Append(kPasteOn);
  output_->Flush();
  ArmRestore();
  news_.continued = false;
  output_->ForgetShown();
  ReadSize();
}

void NcursesTerminal::Suspend() {
  GiveBack();
  restored_ = true;
  stopped_ = true;
  stopped_with_ = Screens::GivenBack;
  if (signals_ != nullptr) signals_->StopProgram();
  news_.stop = false;
  Resume();
}

bool NcursesTerminal::InForeground() const {
  const pid_t foreground = tcgetpgrp(out_fd_);
  return foreground < 0 || foreground == getpgrp();
}

bool NcursesTerminal::AwaitForeground() {
  // Without a signal policy nothing reports a continue or a request to end:
  // ncurses's first change of the modes stops the program instead.
  if (signals_ == nullptr) return true;
  while (!InForeground()) {
    signals_->StopProgram();
    CollectNews();
    if (news_.terminate != 0) return false;
    // Not continued: the program was not stopped (the shell that started it
    // is gone), and waiting would wait for nothing.
    if (!news_.continued) return true;
    news_.continued = false;
  }
  return true;
}

bool NcursesTerminal::Resume() {
  CollectNews();
  news_.stop = false;
  news_.continued = false;
  // Taking the terminal from the background would stop the program again
  // (SIGTTOU) and take the shell's terminal from it; a request to end needs
  // no terminal.
  if (news_.terminate != 0 || !InForeground()) return false;
  stopped_ = false;
  restored_ = false;
  TakeBack(stopped_with_);
  return true;
}

void NcursesTerminal::SetTrace(TInputTrace* trace) {
  trace_ = trace;
  input_.SetTrace(trace);
  if (trace_ == nullptr) return;
  trace_->EscDelay(input_.EscDelayMs());
  trace_->Size(size_);
}

bool NcursesTerminal::LoadDescriptionKeys(const char* term_type, TKeyDecoder& decoder) {
  if (term_type == nullptr || *term_type == '\0') return false;
  return WithDescription(term_type, [&decoder] { AddDescriptionKeys(decoder); });
}

void NcursesTerminal::ReadSize() {
  struct winsize ws {};
  int rows = 0;
  int cols = 0;
  if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    rows = ws.ws_row;
    cols = ws.ws_col;
  } else {
    rows = LINES;
    cols = COLS;
  }
  if (rows < 1) rows = 1;
  if (cols < 1) cols = 1;
  if (rows != LINES || cols != COLS) resize_term(rows, cols);
  size_ = {cols, rows};
  output_->SetSize(size_);
  if (trace_ != nullptr) trace_->Size(size_);
}

void NcursesTerminal::CollectNews() {
  if (signals_ == nullptr) return;
  const TSignalNews news = signals_->TakeNews();
  if (news.terminate != 0) news_.terminate = news.terminate;
  news_.resized = news_.resized || news.resized;
  news_.continued = news_.continued || news.continued;
  news_.stop = news_.stop || news.stop;
}

TInput NcursesTerminal::Read(int timeout_ms) {
  const std::int64_t start = input_.Now();
  const int wake_fd = signals_ != nullptr ? signals_->WakeFd() : -1;
  for (;;) {
    CollectNews();
    TInput input;
    if (news_.terminate != 0) {
      input.kind = TInput::Kind::Terminate;
      input.signal = news_.terminate;
      if (!left_to_shell_) news_.terminate = 0;
      return input;
    }
    if (input_.Closed()) {
      input.kind = TInput::Kind::Terminate;
      input.signal = SIGHUP;
      return input;
    }
    if (stopped_) {
      // Stopped and continued in the background: nothing of the terminal is
      // touched, its input is not read, until fg brings the program to the
      // foreground. The shell's fg continues a stopped program, but gives a
      // running one the terminal without a signal: the foreground is looked
      // at every kStoppedLookMs as well.
      if ((news_.continued || InForeground()) && Resume()) {
        input.kind = TInput::Kind::Resize;
        return input;
      }
      news_.continued = false;
      if (!WaitWhileStopped(start, timeout_ms, wake_fd)) return input;
      continue;
    }
    if (news_.stop && !restored_) {
      Suspend();
      input.kind = TInput::Kind::Resize;
      return input;
    }
    if (news_.continued && !restored_ && !InForeground()) {
      // Continued in the background after a stop the program did not see
      // coming (SIGSTOP, then bg or kill): the terminal is the shell's, as
      // the stop left it, until fg.
      if (signals_ != nullptr) signals_->DisarmRestore();
      restored_ = true;
      stopped_ = true;
      stopped_with_ = Screens::Kept;
      news_.continued = false;
      continue;
    }
    if (news_.continued && !restored_) {
      // Continued after a stop the program did not see coming (SIGSTOP):
      // the shell may have put its own modes back.
      TakeBack(Screens::Kept);
      input.kind = TInput::Kind::Resize;
      return input;
    }
    if (news_.resized) {
      news_.resized = false;
      ReadSize();
      output_->ForgetShown();
      input.kind = TInput::Kind::Resize;
      return input;
    }
    if (input_.Take(input.event)) {
      const bool plain_ctrl =
          input.event.what == evKeyDown && input.event.keyDown.controlKeyState == kbCtrlShift;
      if (plain_ctrl && input.event.keyDown.keyCode == kbCtrlZ && !restored_) {
        // Ctrl+Z suspends, as the shell user expects of it.
        Suspend();
        input.kind = TInput::Kind::Resize;
        return input;
      }
      if (plain_ctrl && input.event.keyDown.keyCode == kCtrlL) {
        // Ctrl+L draws the whole screen again, whatever the terminal shows.
        ReadSize();
        output_->ForgetShown();
        input.kind = TInput::Kind::Resize;
        return input;
      }
      input.kind = TInput::Kind::Event;
      return input;
    }

    int wait = -1;
    if (timeout_ms >= 0)
      wait = static_cast<int>(std::max<std::int64_t>(0, start + timeout_ms - input_.Now()));
    const bool ready = input_.Wait(input_.WaitLimit(wait), wake_fd);
    // A typed character that cannot go into a name is refused aloud.
    if (input_.TakeRefused() > 0) Beep();
    if (ready || input_.HasEvents() || input_.Closed()) continue;
    if (signals_ != nullptr) {
      CollectNews();
      if (news_.terminate != 0 || news_.resized || news_.continued || news_.stop) continue;
    }
    if (input_.Decoder().Pending()) continue;
    if (input_.TakeAutoRepeat(input.event)) {
      input.kind = TInput::Kind::Event;
      return input;
    }
    if (timeout_ms >= 0 && input_.Now() - start >= timeout_ms) return input;
  }
}

bool NcursesTerminal::WaitWhileStopped(std::int64_t start, int timeout_ms, int wake_fd) {
  int wait = -1;
  if (timeout_ms >= 0) {
    wait = static_cast<int>(std::max<std::int64_t>(0, start + timeout_ms - input_.Now()));
    if (wait == 0) return false;
  }
  if (wait < 0 || wait > kStoppedLookMs) wait = kStoppedLookMs;
  struct pollfd fd = {wake_fd, POLLIN, 0};
  poll(&fd, 1, wait);
  return true;
}

void NcursesTerminal::Show(const TScreenBuffer& screen, TPoint cursor, TCursorShape shape) {
  if (restored_) return;
  output_->Show(screen, cursor, shape);
}

void NcursesTerminal::Beep() {
  if (restored_) return;
  output_->Beep();
}
