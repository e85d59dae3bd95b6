#pragma once

// The real terminal, driven through ncursesw. ncurses sets the terminal up,
// reads its description and gives the screen back; this class reads the raw
// input bytes and decodes them with TKeyDecoder, and writes the screen
// itself from the description's capabilities, keeping a copy of what the
// terminal shows so that only changed cells are sent. It asks the terminal
// for mouse reports and for bracketed paste, and gives both up on every way
// out.
//
// Only one NcursesTerminal may exist at a time: it owns the process's signal
// handlers and the std::terminate handler (which gives the terminal back
// before the program aborts). Every signal whose default action ends the
// process is handled:
//   - a request to end (SIGHUP, SIGINT, SIGTERM, SIGQUIT, SIGUSR1, SIGUSR2,
//     SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF, SIGPWR, SIGSTKFLT, SIGTRAP, SIGSYS,
//     SIGIO and the real-time signals) only sets a flag, which Read reports as
//     Kind::Terminate. Its handler is installed without SA_RESTART, so that a
//     call waiting elsewhere returns EINTR and the program gets back to Read;
//   - a crash (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL) gives the terminal
//     back and lets the signal take its course;
//   - SIGPIPE and SIGXFSZ are ignored: the write fails with EPIPE or EFBIG.
// SIGWINCH is a Kind::Resize. SIGTSTP and Ctrl+Z give the terminal back and
// stop the program; SIGCONT, after any stop, sets the program's modes,
// mouse reports and bracketed paste again, and Read reports a Kind::Resize
// so that the whole screen is drawn again. Ctrl+L also draws it all again.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "tv/terminal/key_decoder.h"
#include "tv/terminal/terminal.h"

struct screen;

class NcursesTerminal : public Terminal {
 public:
  // The process's terminal on standard input and output. Throws
  // std::runtime_error when they are not a terminal or $TERM names no known
  // terminal type.
  NcursesTerminal();
  // A terminal on the descriptors given (borrowed: the caller keeps them
  // open for the object's life), of `term_type` ($TERM when null), whose
  // character set is `charset` (as iconv names it; the locale's when null).
  // Throws as the default constructor does.
  NcursesTerminal(int in_fd, int out_fd, const char* term_type = nullptr, const char* charset = nullptr);
  ~NcursesTerminal() override;

  TPoint Size() const override { return size_; }
  TColorMode ColorMode() const override { return color_mode_; }
  TInput Read(int timeout_ms) override;
  void Show(const TScreenBuffer& screen, TPoint cursor, TCursorShape shape) override;
  void Beep() override;
  // Bytes written for screens, cursor moves and beeps (not counting what
  // ncurses writes to set the terminal up and give it back).
  std::size_t BytesWritten() const override { return bytes_written_; }

  // Gives the terminal back as it was: the mouse off, the normal screen and
  // cursor, the terminal's own modes. Calling it again does nothing; the
  // destructor calls it.
  void Restore();
  // Restores the NcursesTerminal that exists, if any. Safe to call at any
  // time (the program calls it on its way out, whatever happened).
  static void RestoreActive();

  // Milliseconds a lone Esc waits for a following byte ($ESCDELAY, or 40:
  // a terminal sends a key's whole sequence at once, and a person pressing
  // Esc should see it act within a frame or two).
  int EscDelayMs() const { return esc_delay_ms_; }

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
  void UseManualClock(std::int64_t* now_ms) { manual_ms_ = now_ms; }

 private:
  // What a code page 437 byte is sent as: bytes of the terminal's character
  // set, drawn in the line-drawing set where `line_drawing`.
  struct Glyph {
    char bytes[4] = {};
    std::uint8_t length = 0;
    bool line_drawing = false;
  };

  struct Pen {
    bool bold = false;
    bool underline = false;
    bool reverse = false;
    bool dim = false;
    int fg = -1;
    int bg = -1;
    friend bool operator==(const Pen&, const Pen&) = default;
  };

  // Whether the terminal was given back (endwin) before a stop.
  enum class Screens { GivenBack, Kept };

  void Open(int in_fd, int out_fd, const char* term_type, const char* charset);
  // Fills glyphs_ and teaches the decoder the typed bytes, for `charset`.
  void LoadCharset(const char* charset);
  // Gives the terminal back for a while: its own modes, the normal screen,
  // no mouse reports, no bracketed paste.
  void GiveBack();
  // Takes the terminal again after a stop, and draws everything anew.
  void TakeBack(Screens screens);
  // Gives the terminal back, stops the process group and takes the terminal
  // again once continued.
  void Suspend();
  void LoadCapabilities();
  void LoadKeySequences();
  // The key sequences of the description ncurses has current.
  static void AddDescriptionKeys(TKeyDecoder& decoder);
  void ReadSize();
  // The time on the terminal's clock, in milliseconds.
  std::int64_t Now() const;
  bool WaitForInput(int wait_ms);
  void Pump(bool input_ready);

  Pen PenFor(std::uint8_t attr, bool& hidden) const;
  void SetPen(const Pen& pen);
  void MoveTo(int x, int y);
  void PutCell(int x, int y, const TScreenCell& cell);
  void Emit(const char* capability);
  void Flush();

  int in_fd_ = -1;
  int out_fd_ = -1;
  std::FILE* in_file_ = nullptr;
  std::FILE* out_file_ = nullptr;
  screen* screen_ = nullptr;
  bool restored_ = true;

  TPoint size_{80, 25};
  TColorMode color_mode_ = TColorMode::Color16;
  int esc_delay_ms_ = 40;

  // Capabilities of the terminal description (null where it lacks one).
  const char* cup_ = nullptr;
  const char* cuf_ = nullptr;
  const char* cr_ = nullptr;
  const char* clear_ = nullptr;
  const char* sgr0_ = nullptr;
  const char* bold_ = nullptr;
  const char* smul_ = nullptr;
  const char* dim_ = nullptr;
  const char* rev_ = nullptr;
  const char* setaf_ = nullptr;
  const char* setab_ = nullptr;
  const char* setf_ = nullptr;
  const char* setb_ = nullptr;
  const char* bel_ = nullptr;
  const char* smacs_ = nullptr;
  const char* rmacs_ = nullptr;
  bool auto_margin_ = false;
  bool eat_newline_glitch_ = false;
  bool mouse_ = false;

  // Input.
  TKeyDecoder decoder_;
  std::deque<TEvent> events_;
  std::int64_t last_byte_ms_ = 0;
  // A mouse button held down without moving repeats as evMouseAuto: first
  // after kAutoDelayMs, then every kAutoRepeatMs, until it is released.
  static constexpr int kAutoDelayMs = 400;
  static constexpr int kAutoRepeatMs = 100;
  void NoteMouse(const TEvent& event);
  bool held_ = false;
  TPoint held_where_;
  std::uint8_t held_buttons_ = 0;
  std::int64_t next_auto_ms_ = 0;
  bool input_closed_ = false;
  std::int64_t* manual_ms_ = nullptr;  // the caller's clock, or null

  // The character set: UTF-8 everywhere but in a locale of another set.
  std::array<Glyph, 256> glyphs_{};
  bool line_drawing_on_ = false;

  // What the terminal shows: `shown_` is valid only while !repaint_all_.
  TScreenBuffer shown_;
  bool repaint_all_ = true;
  Pen pen_;
  bool pen_known_ = false;
  int cur_x_ = -1;  // the terminal's cursor; -1 where unknown
  int cur_y_ = -1;
  TCursorShape shape_ = TCursorShape::Underline;
  bool shape_known_ = false;

  std::string out_;
  std::size_t bytes_written_ = 0;
};
