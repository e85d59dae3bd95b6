// NcursesTerminal on a pseudo-terminal made by the test: what it writes for
// each colour mode, how little it writes for a redraw, and what Read makes
// of bytes, resizes, signals and a hang-up.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "tv/terminal/ncurses_terminal.h"

namespace {

class Pty {
 public:
  Pty(int width, int height) {
    struct winsize ws {};
    ws.ws_col = static_cast<unsigned short>(width);
    ws.ws_row = static_cast<unsigned short>(height);
    if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) throw std::runtime_error("openpty failed");
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ~Pty() {
    CloseMaster();
    close(slave_);
  }
  int Slave() const { return slave_; }
  void CloseMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }
  void Type(const std::string& bytes) const {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  void SetSize(int width, int height) const {
    struct winsize ws {};
    ws.ws_col = static_cast<unsigned short>(width);
    ws.ws_row = static_cast<unsigned short>(height);
    ioctl(master_, TIOCSWINSZ, &ws);
  }
  // What the terminal side received, once output has settled.
  std::string Received() const {
    std::string out;
    char buf[65536];
    for (;;) {
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n > 0) {
        out.append(buf, static_cast<std::size_t>(n));
        continue;
      }
      struct pollfd pfd = {master_, POLLIN, 0};
      if (poll(&pfd, 1, 20) <= 0) break;
    }
    return out;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

// The terminals made here without a character set of their own take the
// locale's: a UTF-8 one, whatever the test was started in.
class Utf8Locale : public testing::Environment {
 public:
  void SetUp() override { setenv("LC_ALL", "C.UTF-8", 1); }
};
[[maybe_unused]] testing::Environment* const kUtf8Locale = testing::AddGlobalTestEnvironment(new Utf8Locale);

TScreenBuffer Screen(int width, int height, std::uint8_t attr = 0x07) {
  TScreenBuffer screen(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) screen.At(x, y) = {'.', attr};
  }
  return screen;
}

TEST(NcursesPtyTest, RefusesWhatIsNotAUsableTerminal) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_THROW(NcursesTerminal(fds[0], fds[1], "xterm"), std::runtime_error);
  close(fds[0]);
  close(fds[1]);
  Pty pty(80, 25);
  // In a child process: ncurses keeps a little memory of a failed start.
  EXPECT_EXIT(
      {
        try {
          NcursesTerminal term(pty.Slave(), pty.Slave(), "no-such-terminal-type");
        } catch (const std::runtime_error&) {
          _exit(7);
        }
        _exit(0);
      },
      testing::ExitedWithCode(7), "");
  EXPECT_THROW(NcursesTerminal(pty.Slave(), pty.Slave(), "dumb"),
               std::runtime_error);  // cannot place the cursor
  EXPECT_EQ(pty.Received(), "");
  // Nothing is left behind: a terminal can be made afterwards.
  NcursesTerminal term(pty.Slave(), pty.Slave(), "xterm-256color");
  EXPECT_EQ(term.Size(), (TPoint{80, 25}));
}

TEST(NcursesPtyTest, ColourModesFollowTheTerminalAndNoColor) {
  struct Case {
    const char* term;
    const char* no_color;
    TColorMode mode;
  };
  const Case cases[] = {
      {"xterm-256color", nullptr, TColorMode::Color16}, {"xterm", nullptr, TColorMode::Color8},
      {"linux", nullptr, TColorMode::Color8},           {"vt100", nullptr, TColorMode::Mono},
      {"xterm-256color", "1", TColorMode::Mono},        {"xterm-256color", "", TColorMode::Color16},
  };
  for (const Case& c : cases) {
    if (c.no_color != nullptr) {
      setenv("NO_COLOR", c.no_color, 1);
    } else {
      unsetenv("NO_COLOR");
    }
    Pty pty(80, 25);
    NcursesTerminal term(pty.Slave(), pty.Slave(), c.term);
    EXPECT_EQ(term.ColorMode(), c.mode) << c.term << " NO_COLOR=" << (c.no_color ? c.no_color : "(unset)");
  }
  unsetenv("NO_COLOR");
}

// What one cell of an attribute looks like on the wire, after a first frame
// of plain cells: the bytes between the cursor move and the character.
TEST(NcursesPtyTest, AttributesAsEachModeShowsThem) {
  struct Case {
    const char* term;
    const char* no_color;
    std::uint8_t attr;
    std::string wire;  // what follows "\x1b[1;1H" up to and including the cell
  };
  const Case cases[] = {
      {"xterm-256color", nullptr, 0x1F, "\x1b[97m\x1b[44mx"},   // white on blue
      {"xterm-256color", nullptr, 0xC4, "\x1b[31m\x1b[101mx"},  // red on bright red
      {"xterm", nullptr, 0x1F, "\x1b[1m\x1b[44mx"},             // bright shown bold (grey is the pen already)
      {"xterm", nullptr, 0xC4, "\x1b[31m\x1b[41mx"},            // bright background dimmed
      {"xterm", nullptr, 0x78, "\x1b[2m\x1b[30m\x1b[47mx"},     // greyed: dim, never bold
      {"xterm", nullptr, 0x08, "\x1b[2mx"},                     // greyed on black: dim white
      {"vt100", nullptr, 0x0F, "\x1b[1mx"},                     // no padding shown
      {"xterm-256color", "1", 0x0F, "\x1b[1mx"},                // bright: bold
      {"xterm-256color", "1", 0x70, "\x1b[7mx"},                // reverse
      {"xterm-256color", "1", 0x01, "\x1b[4mx"},                // underline
      {"xterm-256color", "1", 0x00, " "},                       // hidden: a blank
  };
  for (const Case& c : cases) {
    if (c.no_color != nullptr) setenv("NO_COLOR", c.no_color, 1);
    Pty pty(4, 2);
    NcursesTerminal term(pty.Slave(), pty.Slave(), c.term);
    unsetenv("NO_COLOR");
    TScreenBuffer screen = Screen(4, 2);
    // The hidden cursor is left away from the cell, and then right after it.
    term.Show(screen, {3, 1}, TCursorShape::Hidden);
    pty.Received();
    screen.At(0, 0) = {'x', c.attr};
    term.Show(screen, {1, 0}, TCursorShape::Hidden);
    std::string wire = pty.Received();
    // Leave out the reset that starts a change of attributes.
    const std::string start = "\x1b[1;1H";
    ASSERT_EQ(wire.rfind(start, 0), 0u) << c.term << " " << int(c.attr);
    wire.erase(0, start.size());
    for (const std::string reset : {"\x1b(B\x1b[m", "\x1b[m\x0f", "\x1b[m"}) {
      if (wire.rfind(reset, 0) == 0) {
        wire.erase(0, reset.size());
        break;
      }
    }
    EXPECT_EQ(wire, c.wire) << c.term << " NO_COLOR=" << (c.no_color ? c.no_color : "") << " attr "
                            << int(c.attr);
  }
}

TEST(NcursesPtyTest, SendsOnlyWhatChanged) {
  Pty pty(80, 25);
  NcursesTerminal term(pty.Slave(), pty.Slave(), "xterm-256color");
  pty.Received();
  TScreenBuffer screen = Screen(80, 25, 0x1F);
  screen.At(5, 5) = {0xC9, 0x1F};
  term.Show(screen, {10, 3}, TCursorShape::Underline);
  const std::string first = pty.Received();
  EXPECT_NE(first.find("╔"), std::string::npos);
  EXPECT_GE(first.size(), 2000u);

  term.Show(screen, {10, 3}, TCursorShape::Underline);
  EXPECT_EQ(pty.Received(), "");

  screen.At(40, 12).ch = 'x';
  term.Show(screen, {10, 3}, TCursorShape::Underline);
  // Move there, the character, move back to the input line's cursor.
  EXPECT_EQ(pty.Received(), "\x1b[13;41Hx\x1b[4;11H");

  // A screen larger than the terminal is shown clipped; a smaller one leaves
  // the rest blank.
  const std::size_t before = term.BytesWritten();
  term.Show(Screen(100, 40, 0x1F), {10, 3}, TCursorShape::Underline);
  EXPECT_EQ(term.BytesWritten() - before, pty.Received().size());
  term.Show(Screen(2, 2, 0x1F), {0, 0}, TCursorShape::Hidden);
  EXPECT_NE(pty.Received().find("\x1b[37m\x1b[40m "), std::string::npos);
}

TEST(NcursesPtyTest, AHiddenCursorIsLeftAtItsPlace) {
  Pty pty(80, 25);
  NcursesTerminal term(pty.Slave(), pty.Slave(), "xterm-256color");
  TScreenBuffer screen = Screen(80, 25, 0x1F);
  term.Show(screen, {0, 0}, TCursorShape::Hidden);
  pty.Received();
  // Only the cursor moves, hidden, as the focus goes from one place to
  // another; a place off the screen leaves it where it was.
  term.Show(screen, {12, 4}, TCursorShape::Hidden);
  EXPECT_EQ(pty.Received(), "\x1b[5;13H");
  term.Show(screen, {3, 7}, TCursorShape::Hidden);
  EXPECT_EQ(pty.Received(), "\x1b[8;4H");
  term.Show(screen, {80, 7}, TCursorShape::Hidden);
  EXPECT_EQ(pty.Received(), "");
  // The place where a field shows its cursor is the same.
  term.Show(screen, {3, 7}, TCursorShape::Underline);
  EXPECT_EQ(pty.Received().find("\x1b[8;4H"), std::string::npos);
}

TEST(NcursesPtyTest, ABracketedPasteArrivesWholeAcrossReads) {
  Pty pty(80, 25);
  std::string wire;
  {
    NcursesTerminal term(pty.Slave(), pty.Slave(), "xterm-256color");
    wire = pty.Received();
    EXPECT_NE(wire.find("\x1b[?2004h"), std::string::npos);

    pty.Type("\x1b[200~Young, Amy\rDav");
    EXPECT_EQ(term.Read(100).kind, TInput::Kind::None);  // the paste waits for its end
    pty.Type("is, Dan\r\x1b[20");
    pty.Type("1~d");
    TInput in = term.Read(1000);
    ASSERT_EQ(in.kind, TInput::Kind::Event);
    ASSERT_EQ(in.event.what, evPaste);
    EXPECT_EQ(in.event.paste.Text(), "Young, Amy\rDavis, Dan\r");
    in = term.Read(1000);
    EXPECT_EQ(in.event.what, evKeyDown);
    EXPECT_EQ(in.event.keyDown.keyCode, 'd');
  }
  EXPECT_NE(pty.Received().find("\x1b[?2004l"), std::string::npos);
}

TEST(NcursesPtyTest, ATypedCharacterThatGivesNoKeyRingsTheBell) {
  Pty pty(80, 25);
  NcursesTerminal term(pty.Slave(), pty.Slave(), "xterm-256color");
  pty.Received();
  pty.Type("\xc5\x82");  // ł, which is l
  TInput in = term.Read(1000);
  ASSERT_EQ(in.kind, TInput::Kind::Event);
  EXPECT_EQ(in.event.keyDown.keyCode, 'l');
  EXPECT_EQ(pty.Received(), "");
  pty.Type("\xe4\xb8\xad");  // 中, which has no form in code page 437
  EXPECT_EQ(term.Read(100).kind, TInput::Kind::None);
  EXPECT_EQ(pty.Received(), "\a");
}

// Outside a UTF-8 locale the screen is drawn in the locale's character set,
// with the line-drawing set for frames and ASCII where neither has a glyph,
// and typed or pasted bytes are read in that set.
TEST(NcursesPtyTest, ALocaleOfAnotherCharacterSetIsDrawnAndReadInIt) {
  struct Case {
    const char* charset;
    std::string wire;  // "╔═ Müller ☺▄" after the colours
    std::string typed;
    TKeyCode key;  // what `typed` is
  };
  const Case cases[] = {
      {"ISO-8859-1", "\x1b(0lq\x1b(B M\xfcller ? ", "\xfc", 0x81},
      // ASCII gives bytes above it no meaning: they are taken as UTF-8.
      {"ANSI_X3.4-1968", "\x1b(0lq\x1b(B Muller ? ", "\xc3\xbc", 0x81},
      {"UTF-8", "╔═ Müller ☺▄", "\xc3\xbc", 0x81},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.charset);
    Pty pty(12, 2);
    NcursesTerminal term(pty.Slave(), pty.Slave(), "xterm-256color", c.charset);
    TScreenBuffer screen = Screen(12, 2);
    const std::string cp437 = "\xc9\xcd M\x81ller \x01\xdc";
    for (int x = 0; x < 12; ++x) screen.At(x, 0).ch = static_cast<std::uint8_t>(cp437[x]);
    term.Show(screen, {0, 0}, TCursorShape::Hidden);
    const std::string wire = pty.Received();
    EXPECT_NE(wire.find("\x1b[40m" + c.wire), std::string::npos) << wire;

    pty.Type(c.typed + "\x1b[200~M" + c.typed + "ller\x1b[201~");
    TInput in = term.Read(1000);
    EXPECT_EQ(in.event.keyDown.keyCode, c.key);
    in = term.Read(1000);
    ASSERT_EQ(in.event.what, evPaste);
    EXPECT_EQ(in.event.paste.Text(), "Müller");
  }
}

TEST(NcursesPtyTest, ReadsKeysResizesSignalsAndHangUp) {
  Pty pty(80, 25);
  setenv("ESCDELAY", "30", 1);
  NcursesTerminal term(pty.Slave(), pty.Slave(), "xterm-256color");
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

TEST(NcursesPtyTest, EverySignalThatWouldEndTheProgramIsReportedAsTerminate) {
  Pty pty(80, 25);
  NcursesTerminal term(pty.Slave(), pty.Slave(), "xterm-256color");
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

TEST(NcursesPtyTest, ATerminationSignalEndsACallThatWaitsElsewhere) {
  Pty pty(80, 25);
  NcursesTerminal term(pty.Slave(), pty.Slave(), "xterm-256color");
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

TEST(NcursesPtyTest, AfterAStopTheModesMouseAndPasteAreSetAgainAndAllIsDrawn) {
  Pty pty(20, 4);
  NcursesTerminal term(pty.Slave(), pty.Slave(), "xterm-256color");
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

}  // namespace

namespace {

// The key sequences of a description reach a decoder as the terminal of
// that type teaches its own.
TEST(NcursesPtyTest, ADescriptionTeachesADecoderItsKeys) {
  struct Case {
    const char* type;
    const char* bytes;
    TKeyCode code;
  };
  const Case cases[] = {
      {"rxvt-unicode", "\x1bOd", kbCtrlLeft},
      {"rxvt-unicode", "\x1b[7^", kbCtrlHome},
      {"linux", "\x1b[[A", kbF1},
      {"xterm-256color", "\x1b[1;5D", kbCtrlLeft},
  };
  for (const Case& c : cases) {
    TKeyDecoder decoder;
    ASSERT_TRUE(NcursesTerminal::LoadDescriptionKeys(c.type, decoder)) << c.type;
    std::vector<TEvent> events;
    decoder.Feed(c.bytes, 0, events);
    decoder.Expire(0, events);
    ASSERT_EQ(events.size(), 1u) << c.type << " " << c.bytes + 1;
    EXPECT_EQ(events[0].keyDown.keyCode, c.code) << c.type << " " << c.bytes + 1;
  }
  // In a child process: ncurses keeps a little memory of a failed start.
  EXPECT_EXIT(
      {
        TKeyDecoder none;
        _exit(NcursesTerminal::LoadDescriptionKeys("no-such-terminal-type", none) ? 0 : 7);
      },
      testing::ExitedWithCode(7), "");
}

}  // namespace

namespace {

// Waits (really) until the terminal's side has the bytes typed.
void AwaitInput(int slave) {
  struct pollfd pfd = {slave, POLLIN, 0};
  poll(&pfd, 1, 1000);
}

// On the caller's clock the lone Esc, a held button's repeat and a stalled
// paste take their time from that clock, and nothing sleeps.
TEST(NcursesPtyTest, OnAManualClockTheTimingPassesWithoutWaiting) {
  Pty pty(80, 25);
  NcursesTerminal term(pty.Slave(), pty.Slave(), "xterm-256color");
  std::int64_t now = 1000;
  term.UseManualClock(&now);
  const auto started = std::chrono::steady_clock::now();

  pty.Type("\x1b");
  AwaitInput(pty.Slave());
  TInput in = term.Read(5000);
  ASSERT_EQ(in.kind, TInput::Kind::Event);
  EXPECT_EQ(in.event.keyDown.keyCode, kbEsc);
  EXPECT_EQ(now, 1000 + term.EscDelayMs());

  pty.Type("\x1b[<0;10;5M");  // the left button pressed, and held
  AwaitInput(pty.Slave());
  EXPECT_EQ(term.Read(0).event.what, evMouseDown);
  const std::int64_t pressed = now;
  in = term.Read(5000);
  EXPECT_EQ(in.event.what, evMouseAuto);
  EXPECT_EQ(now, pressed + 400);
  EXPECT_EQ(term.Read(5000).event.what, evMouseAuto);
  EXPECT_EQ(now, pressed + 500);
  pty.Type("\x1b[<0;10;5m");
  AwaitInput(pty.Slave());
  EXPECT_EQ(term.Read(0).event.what, evMouseUp);
  EXPECT_EQ(term.Read(2000).kind, TInput::Kind::None);  // no repeat after the release

  pty.Type("\x1b[200~Able, Ann");  // a paste whose end never comes
  AwaitInput(pty.Slave());
  in = term.Read(60000);
  ASSERT_EQ(in.kind, TInput::Kind::Event);
  EXPECT_EQ(in.event.what, evPaste);
  EXPECT_EQ(in.event.paste.Text(), "Able, Ann");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
}

}  // namespace
