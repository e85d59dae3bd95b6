// NcursesTerminal on a pseudo-terminal made by the test: what it writes for
// each colour mode, how little it writes for a redraw, and what Read makes
// of bytes and a hang-up. What it makes of signals is the signal policy's
// test (tests/app).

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
#include "tv/terminal/pty.h"

namespace {

// The terminals made here without a character set of their own take the
// locale's: a UTF-8 one, whatever the test was started in.
class Utf8Locale : public testing::Environment {
 public:
  void SetUp() override { setenv("LC_ALL", "C.UTF-8", 1); }
};
[[maybe_unused]] testing::Environment* const kUtf8Locale = testing::AddGlobalTestEnvironment(new Utf8Locale);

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
    pty.Type("1~");
    TInput in = term.Read(1000);
    ASSERT_EQ(in.kind, TInput::Kind::Event);
    ASSERT_EQ(in.event.what, evPaste);
    EXPECT_EQ(in.event.paste.Text(), "Young, Amy\rDavis, Dan\r");
    pty.Type("d");
    in = term.Read(1000);
    EXPECT_EQ(in.event.what, evKeyDown);
    EXPECT_EQ(in.event.keyDown.keyCode, 'd');
  }
  EXPECT_NE(pty.Received().find("\x1b[?2004l"), std::string::npos);
}

// A pasted text holding an end mark, padded so that the mark ends a read
// (the terminal's buffer hands out 4095 bytes at a time; a larger one would
// hand out 4096): the rest of the terminal's write is read with it, and the
// bytes after the mark are pasted text, not keys.
TEST(NcursesPtyTest, AnEndMarkInAPasteCannotEndItAtAReadBoundary) {
  for (const std::size_t boundary : {4095u, 4096u}) {
    SCOPED_TRACE(boundary);
    Pty pty(80, 25);
    NcursesTerminal term(pty.Slave(), pty.Slave(), "xterm-256color");
    pty.Received();
    const std::string start = "\x1b[200~";
    const std::string inner = "\x1b[201~";
    const std::string padding(boundary - start.size() - inner.size(), 'x');
    pty.Type(start + padding + inner + "\tdy \r\x1b[201~");
    TInput in = term.Read(1000);
    ASSERT_EQ(in.event.what, evPaste);
    EXPECT_EQ(in.event.paste.Text(), padding + "\tdy \r");
    EXPECT_EQ(term.Read(100).kind, TInput::Kind::None) << "no key came out of the paste";
  }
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
