#include "tv/terminal/ncurses_terminal.h"

// Function-like ncurses macros (clear(), move(), timeout() ...) would clash
// with ordinary C++ names.
#define NCURSES_NOMACROS
#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

#include "text/charset.h"
#include "text/cp437.h"
#include "tv/terminal/capability.h"

namespace {

// --- State shared with the signal handlers --------------------------------
//
// The handlers touch only these: flags, a pipe that wakes Read, and the
// precomputed bytes and terminal modes that give the terminal back.

volatile std::sig_atomic_t g_terminate_signal = 0;
volatile std::sig_atomic_t g_resized = 0;
volatile std::sig_atomic_t g_continued = 0;
volatile std::sig_atomic_t g_stop_requested = 0;
volatile std::sig_atomic_t g_restore_pending = 0;  // 1 while a terminal is taken
int g_wake_pipe[2] = {-1, -1};
int g_reset_fd = -1;
char g_reset_bytes[256];
std::size_t g_reset_length = 0;
struct termios g_saved_modes;
bool g_have_saved_modes = false;
// The modes the program runs in (raw, no echo), set again after a stop.
struct termios g_program_modes;
bool g_have_program_modes = false;

NcursesTerminal* g_active = nullptr;
std::terminate_handler g_previous_terminate = nullptr;

// What each signal does while a terminal is taken.
enum class SignalRole {
  Default,    // left as it was
  Terminate,  // Read reports it as Kind::Terminate: the names are rescued
  Crash,      // the terminal is given back, then the signal takes its course
  Resize,     // Read reports a resize
  Continue,   // Read sets the terminal's modes again and reports a resize
  Stop,       // Read gives the terminal back and stops the program
  Ignore,     // a write fails with its error instead (EPIPE, EFBIG)
};

// Every signal whose default action ends the process is either a crash (the
// program's own fault: the state cannot be trusted, so nothing is written
// but the terminal's reset) or a request to end, which rescues the names.
SignalRole RoleOf(int sig) {
  switch (sig) {
    case SIGHUP:
    case SIGINT:
    case SIGTERM:
    case SIGQUIT:
    case SIGUSR1:
    case SIGUSR2:
    case SIGALRM:
    case SIGXCPU:
    case SIGVTALRM:
    case SIGPROF:
    case SIGPWR:
    case SIGSTKFLT:
    case SIGTRAP:
    case SIGSYS:
    case SIGIO:
      return SignalRole::Terminate;
    case SIGSEGV:
    case SIGABRT:
    case SIGBUS:
    case SIGFPE:
    case SIGILL:
      return SignalRole::Crash;
    case SIGWINCH:
      return SignalRole::Resize;
    case SIGCONT:
      return SignalRole::Continue;
    case SIGTSTP:
      return SignalRole::Stop;
    case SIGPIPE:
    case SIGXFSZ:
      return SignalRole::Ignore;
    default:
      // The real-time signals end the process by default too.
      return sig >= SIGRTMIN && sig <= SIGRTMAX ? SignalRole::Terminate : SignalRole::Default;
  }
}

struct sigaction g_previous_actions[NSIG];
bool g_installed[NSIG] = {};

// Ctrl+L, which redraws the screen in most full-screen programs.
constexpr TKeyCode kCtrlL = kbCtrlA + ('L' - 'A');

constexpr const char* kMouseOn = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
constexpr const char* kMouseOff = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";
// Bracketed paste: the terminal marks pasted text, which then arrives as one
// evPaste instead of keystrokes. A terminal without it ignores the mode.
constexpr const char* kPasteOn = "\x1b[?2004h";
constexpr const char* kPasteOff = "\x1b[?2004l";

void Wake() {
  if (g_wake_pipe[1] >= 0) {
    const int saved_errno = errno;
    const char byte = 0;
    [[maybe_unused]] ssize_t ignored = write(g_wake_pipe[1], &byte, 1);
    errno = saved_errno;
  }
}

// Writes the reset bytes and puts the terminal modes back. Only
// async-signal-safe calls: it runs inside the crash handlers.
void RestoreFromSignal() {
  if (!g_restore_pending) return;
  g_restore_pending = 0;
  std::size_t done = 0;
  while (done < g_reset_length) {
    const ssize_t n = write(g_reset_fd, g_reset_bytes + done, g_reset_length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (g_have_saved_modes) tcsetattr(g_reset_fd, TCSANOW, &g_saved_modes);
}

extern "C" void OnTerminateSignal(int sig) {
  g_terminate_signal = sig;
  Wake();
}

extern "C" void OnResizeSignal(int) {
  g_resized = 1;
  Wake();
}

extern "C" void OnContinueSignal(int) {
  g_continued = 1;
  Wake();
}

extern "C" void OnStopSignal(int) {
  g_stop_requested = 1;
  Wake();
}

extern "C" void OnCrashSignal(int sig, siginfo_t* info, void*) {
  RestoreFromSignal();
  // Hand the signal to whoever had it before (the default action, or a
  // sanitizer's report) and let it take its course. A fault of the program
  // itself comes again when the handler returns, now to that handler, with
  // its own context; one sent by a process is raised again.
  sigaction(sig, &g_previous_actions[sig], nullptr);
  if (info == nullptr || info->si_code <= 0) raise(sig);
}

void OnTerminate() {
  NcursesTerminal::RestoreActive();
  if (g_previous_terminate != nullptr) g_previous_terminate();
  std::abort();
}

void InstallHandlers() {
  for (int sig = 1; sig < NSIG; ++sig) {
    const SignalRole role = RoleOf(sig);
    if (role == SignalRole::Default) continue;
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    switch (role) {
      case SignalRole::Default:
        break;
      case SignalRole::Terminate:
        // Without SA_RESTART: a call that waits (a write to a stuck device,
        // an open of a FIFO) returns EINTR, so that the program gets back to
        // its event loop and rescues the names at once.
        action.sa_handler = OnTerminateSignal;
        break;
      case SignalRole::Crash:
        action.sa_sigaction = OnCrashSignal;
        action.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
        break;
      case SignalRole::Resize:
        action.sa_handler = OnResizeSignal;
        action.sa_flags = SA_RESTART;
        break;
      case SignalRole::Continue:
        action.sa_handler = OnContinueSignal;
        action.sa_flags = SA_RESTART;
        break;
      case SignalRole::Stop:
        action.sa_handler = OnStopSignal;
        action.sa_flags = SA_RESTART;
        break;
      case SignalRole::Ignore:
        action.sa_handler = SIG_IGN;
        break;
    }
    g_installed[sig] = sigaction(sig, &action, &g_previous_actions[sig]) == 0;
  }
  g_previous_terminate = std::set_terminate(OnTerminate);
}

void RemoveHandlers() {
  for (int sig = 1; sig < NSIG; ++sig) {
    if (g_installed[sig]) sigaction(sig, &g_previous_actions[sig], nullptr);
    g_installed[sig] = false;
  }
  std::set_terminate(g_previous_terminate);
  g_previous_terminate = nullptr;
}

void OpenWakePipe() {
  if (g_wake_pipe[0] >= 0) return;
  if (pipe(g_wake_pipe) != 0)
    throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
  for (int fd : g_wake_pipe) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
}

void DrainWakePipe() {
  char buf[64];
  while (read(g_wake_pipe[0], buf, sizeof buf) > 0) {
  }
}

std::int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A string capability, or null where the description lacks it.
const char* StringCap(const char* name) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1) || *value == '\0') return nullptr;
  return value;
}

// The ANSI colour number of a PC colour (PC: blue 1, red 4; ANSI: red 1, blue 4).
int AnsiColor(int pc) {
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsi[pc & 7] + (pc & 8);
}

// Box drawing and shapes as the VT100's line-drawing set has them (the
// character that selects each in `acsc`), for a terminal whose character set
// lacks them. Double lines are drawn single.
char LineDrawingOf(char32_t ch) {
  switch (ch) {
    case U'─':
    case U'═':
      return 'q';
    case U'│':
    case U'║':
      return 'x';
    case U'┌':
    case U'╔':
    case U'╒':
    case U'╓':
      return 'l';
    case U'┐':
    case U'╗':
    case U'╕':
    case U'╖':
      return 'k';
    case U'└':
    case U'╚':
    case U'╘':
    case U'╙':
      return 'm';
    case U'┘':
    case U'╝':
    case U'╛':
    case U'╜':
      return 'j';
    case U'├':
    case U'╠':
    case U'╞':
    case U'╟':
      return 't';
    case U'┤':
    case U'╣':
    case U'╡':
    case U'╢':
      return 'u';
    case U'┴':
    case U'╩':
    case U'╧':
    case U'╨':
      return 'v';
    case U'┬':
    case U'╦':
    case U'╤':
    case U'╥':
      return 'w';
    case U'┼':
    case U'╬':
    case U'╪':
    case U'╫':
      return 'n';
    case U'░':
    case U'▒':
    case U'▓':
      return 'a';
    case U'█':
    case U'■':
      return '0';
    case U'▲':
      return '-';
    case U'▼':
      return '.';
    case U'◄':
      return ',';
    case U'►':
      return '+';
    case U'°':
      return 'f';
    case U'±':
      return 'g';
    case U'·':
    case U'∙':
      return '~';
    case U'≤':
      return 'y';
    case U'≥':
      return 'z';
    case U'π':
      return '{';
    case U'£':
      return '}';
    default:
      return 0;
  }
}

// Plain ASCII for the shapes where neither the character set nor the line-
// drawing set has them.
char AsciiOf(char32_t ch) {
  switch (LineDrawingOf(ch)) {
    case 'q':
      return '-';
    case 'x':
      return '|';
    case 'l':
    case 'k':
    case 'm':
    case 'j':
    case 't':
    case 'u':
    case 'v':
    case 'w':
    case 'n':
      return '+';
    case 'a':
    case '0':
      return '#';
    case '-':
      return '^';
    case '.':
      return 'v';
    case ',':
      return '<';
    case '+':
      return '>';
    case '~':
      return '.';
    default:
      break;
  }
  switch (ch) {
    case U'▄':
    case U'▀':
    case U'▌':
    case U'▐':
      return ' ';
    case U'↑':
      return '^';
    case U'↓':
      return 'v';
    case U'←':
      return '<';
    case U'→':
      return '>';
    case U'•':
    case U'◘':
    case U'○':
    case U'◙':
      return '*';
    default:
      return 0;
  }
}

}  // namespace

NcursesTerminal::NcursesTerminal() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    throw std::runtime_error("standard input and output must be a terminal");
  }
  Open(STDIN_FILENO, STDOUT_FILENO, nullptr, nullptr);
}

NcursesTerminal::NcursesTerminal(int in_fd, int out_fd, const char* term_type, const char* charset) {
  if (!isatty(in_fd) || !isatty(out_fd))
    throw std::runtime_error("the input and output given are not a terminal");
  Open(in_fd, out_fd, term_type, charset);
}

void NcursesTerminal::LoadCharset(const char* charset) {
  const std::string name = charset != nullptr ? charset : text::Charset::OfEnvironment();
  if (text::Charset::IsUtf8(name)) {
    for (int b = 0; b < 256; ++b) {
      std::string s;
      text::AppendUtf8(s, text::Cp437ToUnicode(static_cast<std::uint8_t>(b)));
      std::memcpy(glyphs_[b].bytes, s.data(), s.size());
      glyphs_[b].length = static_cast<std::uint8_t>(s.size());
    }
    return;
  }
  // The line-drawing set's characters this terminal has, and how to select
  // them: `acsc` pairs each with the byte that draws it.
  bool line_drawing[128] = {};
  char line_drawing_byte[128] = {};
  if (smacs_ != nullptr && rmacs_ != nullptr) {
    if (const char* acsc = StringCap("acsc")) {
      for (const char* p = acsc; p[0] != '\0' && p[1] != '\0'; p += 2) {
        const auto c = static_cast<unsigned char>(p[0]);
        if (c < 128) {
          line_drawing[c] = true;
          line_drawing_byte[c] = p[1];
        }
      }
    }
  }
  text::Charset set(name);
  for (int b = 0; b < 256; ++b) {
    Glyph& glyph = glyphs_[b];
    const char32_t ch = text::Cp437ToUnicode(static_cast<std::uint8_t>(b));
    auto put = [&glyph](std::string_view form) {
      std::memcpy(glyph.bytes, form.data(), form.size());
      glyph.length = static_cast<std::uint8_t>(form.size());
    };
    const char acs = LineDrawingOf(ch);
    const char ascii = AsciiOf(ch);
    if (std::optional<std::string> exact = set.Encode(ch); exact && !exact->empty() && exact->size() <= 4) {
      put(*exact);
    } else if (acs != 0 && line_drawing[static_cast<unsigned char>(acs)]) {
      put(std::string_view(&line_drawing_byte[static_cast<unsigned char>(acs)], 1));
      glyph.line_drawing = true;
    } else if (ascii != 0) {
      put(std::string_view(&ascii, 1));
    } else if (std::optional<std::string> near = set.Transliterate(ch); near && near->size() == 1) {
      // A letter with its accent left off, where one character stands for it.
      put(*near);
    } else {
      put("?");
    }
  }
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
  if (any) decoder_.SetByteCharset(typed);
}

void NcursesTerminal::Open(int in_fd, int out_fd, const char* term_type, const char* charset) {
  if (g_active != nullptr) throw std::logic_error("only one NcursesTerminal may exist at a time");
  const char* type = term_type != nullptr ? term_type : std::getenv("TERM");
  if (type == nullptr || *type == '\0')
    throw std::runtime_error("TERM is not set: the terminal type is unknown");
  in_fd_ = in_fd;
  out_fd_ = out_fd;
  OpenWakePipe();

  g_have_saved_modes = tcgetattr(out_fd_, &g_saved_modes) == 0;
  g_reset_fd = out_fd_;
  g_terminate_signal = 0;
  g_resized = 0;
  g_continued = 0;
  g_stop_requested = 0;
  // Our handlers go in first, so that ncurses leaves these signals to us.
  InstallHandlers();

  const int out_copy = dup(out_fd_);
  const int in_copy = dup(in_fd_);
  out_file_ = out_copy >= 0 ? fdopen(out_copy, "w") : nullptr;
  in_file_ = in_copy >= 0 ? fdopen(in_copy, "r") : nullptr;
  if (out_file_ != nullptr && in_file_ != nullptr) screen_ = newterm(type, out_file_, in_file_);
  if (screen_ == nullptr) {
    if (out_file_ != nullptr)
      std::fclose(out_file_);
    else if (out_copy >= 0)
      close(out_copy);
    if (in_file_ != nullptr)
      std::fclose(in_file_);
    else if (in_copy >= 0)
      close(in_copy);
    out_file_ = in_file_ = nullptr;
    RemoveHandlers();
    throw std::runtime_error(std::string("cannot use the terminal of type \"") + type + "\"");
  }
  set_term(screen_);
  try {
    LoadCapabilities();
  } catch (...) {
    // Nothing was sent yet: the terminal is as it was.
    delscreen(screen_);
    screen_ = nullptr;
    std::fclose(out_file_);
    std::fclose(in_file_);
    out_file_ = in_file_ = nullptr;
    RemoveHandlers();
    if (g_have_saved_modes) tcsetattr(out_fd_, TCSANOW, &g_saved_modes);
    throw;
  }
  g_active = this;
  restored_ = false;
  raw();
  noecho();
  nonl();
  // ncurses sends its set-up (the alternate screen among it) with its first
  // refresh; do that now, before anything of ours is written.
  wrefresh(stdscr);
  g_have_program_modes = tcgetattr(out_fd_, &g_program_modes) == 0;

  if (const char* env = std::getenv("ESCDELAY"); env != nullptr && *env != '\0') {
    char* end = nullptr;
    const long ms = std::strtol(env, &end, 10);
    if (end != env && ms >= 0 && ms <= 10000) esc_delay_ms_ = static_cast<int>(ms);
  }
  set_escdelay(esc_delay_ms_);

  LoadKeySequences();
  LoadCharset(charset);
  // Terminals that must be told to make the line-drawing set ready (the
  // VT100) are told so.
  for (const Glyph& glyph : glyphs_) {
    if (glyph.line_drawing) {
      Emit(StringCap("enacs"));
      break;
    }
  }
  ReadSize();

  // What a crash writes to give the terminal back.
  std::string reset = kPasteOff;
  if (mouse_) reset += kMouseOff;
  for (const char* cap : {"rmacs", "sgr0", "cnorm", "rmcup"}) {
    AppendCapability(reset, StringCap(cap));
  }
  reset += "\r\n";
  g_reset_length = std::min(reset.size(), sizeof g_reset_bytes);
  std::memcpy(g_reset_bytes, reset.data(), g_reset_length);
  g_restore_pending = 1;

  if (mouse_) out_ += kMouseOn;
  out_ += kPasteOn;
  Flush();
}

NcursesTerminal::~NcursesTerminal() {
  Restore();
  if (screen_ != nullptr) delscreen(screen_);
  if (out_file_ != nullptr) std::fclose(out_file_);
  if (in_file_ != nullptr) std::fclose(in_file_);
  RemoveHandlers();
  g_active = nullptr;
}

void NcursesTerminal::Restore() {
  if (restored_) return;
  restored_ = true;
  GiveBack();
}

void NcursesTerminal::GiveBack() {
  g_restore_pending = 0;
  out_ += kPasteOff;
  if (mouse_) out_ += kMouseOff;
  if (line_drawing_on_) Emit(rmacs_);
  line_drawing_on_ = false;
  Emit(sgr0_);
  // A terminal without an alternate screen (the Linux console) would keep
  // the program's last screen under the shell's next lines: clear it.
  if (StringCap("smcup") == nullptr) Emit(clear_);
  Flush();
  curs_set(1);
  endwin();
  std::fflush(out_file_);
  if (g_have_saved_modes) tcsetattr(out_fd_, TCSANOW, &g_saved_modes);
}

void NcursesTerminal::TakeBack(Screens screens) {
  if (screens == Screens::GivenBack) {
    // After endwin, ncurses's next refresh takes the terminal again: its
    // modes, the alternate screen, the keypad as it was.
    wrefresh(stdscr);
  } else {
    // Stopped without warning: the screen may have been switched meanwhile.
    if (const char* smcup = StringCap("smcup")) Emit(smcup);
  }
  if (g_have_program_modes) tcsetattr(out_fd_, TCSANOW, &g_program_modes);
  if (mouse_) out_ += kMouseOn;
  out_ += kPasteOn;
  Flush();
  g_restore_pending = 1;
  g_continued = 0;
  repaint_all_ = true;
  pen_known_ = false;
  shape_known_ = false;
  cur_x_ = cur_y_ = -1;
  ReadSize();
}

void NcursesTerminal::Suspend() {
  GiveBack();
  // Stop as the terminal's own suspend key would stop the program: the
  // whole process group, with the default action of SIGTSTP. The call
  // returns once the shell continues the program.
  struct sigaction stop {};
  struct sigaction ours {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, &ours);
  sigset_t unblock;
  sigset_t previous;
  sigemptyset(&unblock);
  sigaddset(&unblock, SIGTSTP);
  pthread_sigmask(SIG_UNBLOCK, &unblock, &previous);
  kill(0, SIGTSTP);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
  g_stop_requested = 0;
  TakeBack(Screens::GivenBack);
}

void NcursesTerminal::RestoreActive() {
  if (g_active != nullptr) {
    g_active->Restore();
  } else {
    RestoreFromSignal();
  }
}

void NcursesTerminal::LoadCapabilities() {
  cup_ = StringCap("cup");
  cuf_ = StringCap("cuf");
  cr_ = StringCap("cr");
  clear_ = StringCap("clear");
  sgr0_ = StringCap("sgr0");
  bold_ = StringCap("bold");
  smul_ = StringCap("smul");
  dim_ = StringCap("dim");
  rev_ = StringCap("rev");
  setaf_ = StringCap("setaf");
  setab_ = StringCap("setab");
  setf_ = StringCap("setf");
  setb_ = StringCap("setb");
  bel_ = StringCap("bel");
  smacs_ = StringCap("smacs");
  rmacs_ = StringCap("rmacs");
  auto_margin_ = tigetflag("am") > 0;
  eat_newline_glitch_ = tigetflag("xenl") > 0;
  mouse_ = StringCap("kmous") != nullptr;
  if (cup_ == nullptr) {
    throw std::runtime_error("the terminal cannot place the cursor, which a full-screen program needs");
  }

  const int colors = tigetnum("colors");
  const char* no_color = std::getenv("NO_COLOR");
  const bool can_color = (setaf_ != nullptr && setab_ != nullptr) || (setf_ != nullptr && setb_ != nullptr);
  if ((no_color != nullptr && *no_color != '\0') || colors < 8 || !can_color) {
    color_mode_ = TColorMode::Mono;
  } else if (colors < 16) {
    color_mode_ = TColorMode::Color8;
  } else {
    color_mode_ = TColorMode::Color16;
  }
}

void NcursesTerminal::LoadKeySequences() { AddDescriptionKeys(decoder_); }

bool NcursesTerminal::LoadDescriptionKeys(const char* term_type, TKeyDecoder& decoder) {
  if (term_type == nullptr || *term_type == '\0') return false;
  return WithDescription(term_type, [&decoder] { AddDescriptionKeys(decoder); });
}

void NcursesTerminal::AddDescriptionKeys(TKeyDecoder& decoder) {
  struct Named {
    const char* name;
    TKeyCode code;
    std::uint16_t shift;
  };
  static constexpr Named kStandard[] = {
      {"kcuu1", kbUp, 0},
      {"kcud1", kbDown, 0},
      {"kcub1", kbLeft, 0},
      {"kcuf1", kbRight, 0},
      {"khome", kbHome, 0},
      {"kend", kbEnd, 0},
      {"kpp", kbPgUp, 0},
      {"knp", kbPgDn, 0},
      {"kich1", kbIns, 0},
      {"kdch1", kbDel, 0},
      {"kcbt", kbShiftTab, kbShift},
      {"kf1", kbF1, 0},
      {"kf2", kbF2, 0},
      {"kf3", kbF3, 0},
      {"kf4", kbF4, 0},
      {"kf5", kbF5, 0},
      {"kf6", kbF6, 0},
      {"kf7", kbF7, 0},
      {"kf8", kbF8, 0},
      {"kf9", kbF9, 0},
      {"kf10", kbF10, 0},
      {"kf11", kbF11, 0},
      {"kf12", kbF12, 0},
      {"kri", kbUp, kbShift},
      {"kind", kbDown, kbShift},
  };
  for (const Named& key : kStandard) {
    if (const char* s = StringCap(key.name)) decoder.AddSequence(s, key.code, key.shift);
  }
  // The extended capabilities name modified keys by a suffix: 2 Shift,
  // 3 Alt, 4 Shift+Alt, 5 Ctrl, 6 Ctrl+Shift, 7 Ctrl+Alt.
  struct Base {
    const char* prefix;
    TKeyCode code;
  };
  static constexpr Base kExtended[] = {
      {"kUP", kbUp},   {"kDN", kbDown},  {"kLFT", kbLeft}, {"kRIT", kbRight}, {"kHOM", kbHome},
      {"kEND", kbEnd}, {"kPRV", kbPgUp}, {"kNXT", kbPgDn}, {"kIC", kbIns},    {"kDC", kbDel},
  };
  for (const Base& base : kExtended) {
    // Without a suffix (kLFT, kHOM, ...) the name is the shifted key.
    for (int mod = 1; mod <= 7; ++mod) {
      const std::string name = mod == 1 ? std::string(base.prefix) : base.prefix + std::to_string(mod);
      const char* s = StringCap(name.c_str());
      if (s == nullptr) continue;
      const int bits = mod == 1 ? 1 : mod - 1;
      std::uint16_t shift = 0;
      if (bits & 1) shift |= kbShift;
      if (bits & 2) shift |= kbAltShift;
      if (bits & 4) shift |= kbCtrlShift;
      TKeyCode code = base.code;
      if (shift & kbCtrlShift) code = CtrlKeyCode(code);
      decoder.AddSequence(s, code, shift);
    }
  }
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
}

// Waits up to wait_ms (negative: without limit) for input or a signal.
// Returns true when input bytes are ready.
std::int64_t NcursesTerminal::Now() const { return manual_ms_ != nullptr ? *manual_ms_ : NowMs(); }

bool NcursesTerminal::WaitForInput(int wait_ms) {
  struct pollfd fds[2] = {{in_fd_, POLLIN, 0}, {g_wake_pipe[0], POLLIN, 0}};
  // On a manual clock nothing sleeps: the wait passes at once on the clock,
  // and even a wait of nothing takes a millisecond, so that a Read that
  // goes round until a delay has passed comes to its end.
  const int n = poll(fds, 2, manual_ms_ != nullptr ? 0 : wait_ms);
  const bool ready = n > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
  if (!ready && manual_ms_ != nullptr && wait_ms >= 0) *manual_ms_ += std::max(wait_ms, 1);
  if (n <= 0) return false;
  if (fds[1].revents != 0) DrainWakePipe();
  return ready;
}

// Reads what input is there and decodes it into events_.
void NcursesTerminal::Pump(bool input_ready) {
  std::vector<TEvent> events;
  const std::int64_t now = Now();
  if (input_ready) {
    char buf[4096];
    const ssize_t n = read(in_fd_, buf, sizeof buf);
    if (n > 0) {
      decoder_.Feed(std::string_view(buf, static_cast<std::size_t>(n)), now, events);
      last_byte_ms_ = now;
      // A typed character that cannot go into a name is refused aloud.
      if (decoder_.TakeRefused() > 0) Beep();
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      input_closed_ = true;  // the terminal hung up
    }
  } else if ((decoder_.Pending() && now - last_byte_ms_ >= esc_delay_ms_) ||
             (decoder_.PasteOpen() && now - last_byte_ms_ >= TKeyDecoder::kPasteStallMs)) {
    decoder_.Expire(now, events);
  }
  events_.insert(events_.end(), events.begin(), events.end());
}

TInput NcursesTerminal::Read(int timeout_ms) {
  const std::int64_t start = Now();
  for (;;) {
    TInput input;
    if (g_terminate_signal != 0) {
      input.kind = TInput::Kind::Terminate;
      input.signal = g_terminate_signal;
      g_terminate_signal = 0;
      return input;
    }
    if (input_closed_) {
      input.kind = TInput::Kind::Terminate;
      input.signal = SIGHUP;
      return input;
    }
    if (g_stop_requested != 0 && !restored_) {
      Suspend();
      input.kind = TInput::Kind::Resize;
      return input;
    }
    if (g_continued != 0 && !restored_) {
      // Continued after a stop the program did not see coming (SIGSTOP):
      // the shell may have put its own modes back.
      TakeBack(Screens::Kept);
      input.kind = TInput::Kind::Resize;
      return input;
    }
    if (g_resized != 0) {
      g_resized = 0;
      ReadSize();
      repaint_all_ = true;
      input.kind = TInput::Kind::Resize;
      return input;
    }
    if (!events_.empty()) {
      input.event = events_.front();
      events_.pop_front();
      NoteMouse(input.event);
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
        repaint_all_ = true;
        input.kind = TInput::Kind::Resize;
        return input;
      }
      input.kind = TInput::Kind::Event;
      return input;
    }

    const std::int64_t now = Now();
    int wait = -1;
    if (timeout_ms >= 0) wait = static_cast<int>(std::max<std::int64_t>(0, start + timeout_ms - now));
    if (decoder_.Pending() || decoder_.PasteOpen()) {
      const std::int64_t delay = decoder_.PasteOpen() ? TKeyDecoder::kPasteStallMs : esc_delay_ms_;
      const int esc_wait = static_cast<int>(std::max<std::int64_t>(0, last_byte_ms_ + delay - now));
      if (wait < 0 || esc_wait < wait) wait = esc_wait;
    }
    if (held_) {
      const int auto_wait = static_cast<int>(std::max<std::int64_t>(0, next_auto_ms_ - now));
      if (wait < 0 || auto_wait < wait) wait = auto_wait;
    }
    const bool ready = WaitForInput(wait);
    Pump(ready);
    if (!events_.empty() || ready || g_terminate_signal != 0 || g_resized != 0 || g_continued != 0 ||
        g_stop_requested != 0 || input_closed_)
      continue;
    if (decoder_.Pending()) continue;
    if (held_ && Now() >= next_auto_ms_) {
      next_auto_ms_ = Now() + kAutoRepeatMs;
      input.kind = TInput::Kind::Event;
      input.event.what = evMouseAuto;
      input.event.mouse.where = held_where_;
      input.event.mouse.buttons = held_buttons_;
      return input;
    }
    if (timeout_ms >= 0 && Now() - start >= timeout_ms) return input;
  }
}

void NcursesTerminal::NoteMouse(const TEvent& event) {
  switch (event.what) {
    case evMouseDown:
      held_ = true;
      held_where_ = event.mouse.where;
      held_buttons_ = event.mouse.buttons;
      next_auto_ms_ = Now() + kAutoDelayMs;
      break;
    case evMouseMove:
      held_ = event.mouse.buttons != 0;
      held_where_ = event.mouse.where;
      break;
    case evMouseUp:
      held_ = false;
      break;
    default:
      break;
  }
}

NcursesTerminal::Pen NcursesTerminal::PenFor(std::uint8_t attr, bool& hidden) const {
  Pen pen;
  hidden = false;
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x0F;
  switch (color_mode_) {
    case TColorMode::Color16:
      pen.fg = fg;
      pen.bg = bg;
      break;
    case TColorMode::Color8:
      pen.fg = fg & 7;
      pen.bold = (fg & 8) != 0;
      pen.bg = bg & 7;
      if (fg == 8) {
        // Dark grey marks what is greyed out (disabled menu and status line
        // items): bold would make it stronger than the rest, so it is dim
        // where the terminal can dim, and plain otherwise; on black it is
        // dim white, as black would vanish.
        pen.bold = false;
        pen.dim = dim_ != nullptr;
        pen.fg = pen.bg == 0 ? 7 : 0;
      }
      break;
    case TColorMode::Mono:
      // The monochrome look: 0x07 normal, 0x0F bright, 0x70 reverse,
      // 0x7F reverse bright, 0x08 and 0x78 dim (greyed entries), 0x01
      // underline, 0x00 hidden.
      if ((bg & 7) != 0) {
        pen.reverse = true;
        pen.bold = fg > 8;
        pen.dim = fg == 8;
      } else if (fg == 0) {
        hidden = true;
      } else {
        pen.underline = (fg & 7) == 1;
        pen.bold = fg > 8;
        pen.dim = fg == 8;
      }
      break;
  }
  return pen;
}

void NcursesTerminal::Emit(const char* capability) { AppendCapability(out_, capability); }

void NcursesTerminal::SetPen(const Pen& pen) {
  if (pen_known_ && pen == pen_) return;
  // Attributes can only be switched off all together.
  if (!pen_known_ || (pen_.bold && !pen.bold) || (pen_.underline && !pen.underline) ||
      (pen_.reverse && !pen.reverse) || (pen_.dim && !pen.dim)) {
    Emit(sgr0_);
    // The reset also leaves the line-drawing set.
    line_drawing_on_ = false;
    pen_ = Pen{};
  }
  if (pen.bold && !pen_.bold) Emit(bold_);
  if (pen.underline && !pen_.underline) Emit(smul_);
  if (pen.reverse && !pen_.reverse) Emit(rev_);
  if (pen.dim && !pen_.dim) Emit(dim_);
  if (pen.fg >= 0 && pen.fg != pen_.fg) {
    if (setaf_ != nullptr) {
      Emit(tiparm(setaf_, AnsiColor(pen.fg)));
    } else if (setf_ != nullptr) {
      Emit(tiparm(setf_, pen.fg));
    }
  }
  if (pen.bg >= 0 && pen.bg != pen_.bg) {
    if (setab_ != nullptr) {
      Emit(tiparm(setab_, AnsiColor(pen.bg)));
    } else if (setb_ != nullptr) {
      Emit(tiparm(setb_, pen.bg));
    }
  }
  pen_ = pen;
  pen_known_ = true;
}

void NcursesTerminal::MoveTo(int x, int y) {
  if (x == cur_x_ && y == cur_y_) return;
  if (y == cur_y_ && cur_x_ >= 0) {
    if (x == 0 && cr_ != nullptr) {
      Emit(cr_);
      cur_x_ = 0;
      return;
    }
    if (x > cur_x_ && cuf_ != nullptr) {
      const int gap = x - cur_x_;
      // Writing the few cells between again is shorter than a move, when
      // they need no pen change.
      if (gap <= 3 && !repaint_all_) {
        bool same_pen = true;
        std::string text;
        for (int i = cur_x_; i < x && same_pen; ++i) {
          bool hidden = false;
          const TScreenCell& cell = shown_.At(i, y);
          const Glyph& glyph = glyphs_[cell.ch];
          same_pen = PenFor(cell.attr, hidden) == pen_ && !hidden && glyph.line_drawing == line_drawing_on_;
          text.append(glyph.bytes, glyph.length);
        }
        if (same_pen && text.size() <= 3) {
          out_ += text;
          cur_x_ = x;
          return;
        }
      }
      // tiparm's result lives in a buffer the next call overwrites.
      std::string forward;
      AppendCapability(forward, tiparm(cuf_, gap));
      std::string jump;
      AppendCapability(jump, tiparm(cup_, y, x));
      if (!forward.empty() && (jump.empty() || forward.size() < jump.size())) {
        out_ += forward;
        cur_x_ = x;
        return;
      }
    }
  }
  Emit(tiparm(cup_, y, x));
  cur_x_ = x;
  cur_y_ = y;
}

void NcursesTerminal::PutCell(int x, int y, const TScreenCell& cell) {
  bool hidden = false;
  const Pen pen = PenFor(cell.attr, hidden);
  MoveTo(x, y);
  SetPen(pen);
  const Glyph& glyph = glyphs_[hidden ? ' ' : cell.ch];
  if (glyph.line_drawing != line_drawing_on_) {
    Emit(glyph.line_drawing ? smacs_ : rmacs_);
    line_drawing_on_ = glyph.line_drawing;
  }
  out_.append(glyph.bytes, glyph.length);
  // After the last column the cursor waits to wrap: its place is unknown.
  if (x + 1 >= size_.x) {
    cur_x_ = -1;
    cur_y_ = -1;
  } else {
    cur_x_ = x + 1;
  }
}

void NcursesTerminal::Show(const TScreenBuffer& screen, TPoint cursor, TCursorShape shape) {
  if (restored_) return;
  const int w = size_.x;
  const int h = size_.y;
  if (repaint_all_ || shown_.Width() != w || shown_.Height() != h) {
    repaint_all_ = true;
    shown_.Resize(w, h);
    pen_known_ = false;
    SetPen(Pen{});
    // Clearing the screen also takes the cursor home.
    Emit(clear_);
    cur_x_ = cur_y_ = clear_ != nullptr ? 0 : -1;
  }
  const TScreenCell blank{};
  for (int y = 0; y < h; ++y) {
    // Most rows of most frames are unchanged: compare them whole first.
    if (!repaint_all_ && screen.Width() == w && y < screen.Height() &&
        std::equal(screen.Row(y), screen.Row(y) + w, shown_.Row(y))) {
      continue;
    }
    for (int x = 0; x < w; ++x) {
      const TScreenCell& cell = (x < screen.Width() && y < screen.Height()) ? screen.At(x, y) : blank;
      if (!repaint_all_ && shown_.At(x, y) == cell) continue;
      // A terminal that scrolls when its last cell is written keeps that
      // cell blank.
      if (x == w - 1 && y == h - 1 && auto_margin_ && !eat_newline_glitch_) continue;
      PutCell(x, y, cell);
      shown_.At(x, y) = cell;
    }
  }
  repaint_all_ = false;

  const bool inside = cursor.x >= 0 && cursor.y >= 0 && cursor.x < w && cursor.y < h;
  if (!inside) shape = TCursorShape::Hidden;
  // A hidden cursor is left at its place too: screen readers and braille
  // displays follow it.
  if (inside) MoveTo(cursor.x, cursor.y);
  Flush();
  if (!shape_known_ || shape != shape_) {
    curs_set(shape == TCursorShape::Hidden ? 0 : shape == TCursorShape::Underline ? 1 : 2);
    std::fflush(out_file_);
    shape_ = shape;
    shape_known_ = true;
  }
}

void NcursesTerminal::Beep() {
  if (restored_) return;
  Emit(bel_ != nullptr ? bel_ : "\a");
  Flush();
}

void NcursesTerminal::Flush() {
  std::size_t done = 0;
  while (done < out_.size()) {
    const ssize_t n = write(out_fd_, out_.data() + done, out_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the terminal is gone: nothing more can be shown
    done += static_cast<std::size_t>(n);
  }
  bytes_written_ += done;
  out_.clear();
}
