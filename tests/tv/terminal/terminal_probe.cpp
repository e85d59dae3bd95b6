// A small program for the end-to-end test of NcursesTerminal: it draws a
// frame of box characters around the terminal, writes every event it reads
// as a line of text inside it, and keeps the cursor after a prompt.
//   Ctrl+Q  ends normally      Ctrl+T  throws an exception nobody catches
//   Ctrl+K  aborts             a termination signal ends with exit code 3
// After the terminal is given back it prints one line on the normal screen.

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <stdexcept>
#include <string>

#include "app/signal_policy.h"
#include "tv/terminal/describe_event.h"
#include "tv/terminal/ncurses_terminal.h"

namespace {

void Put(TScreenBuffer& screen, int x, int y, const std::string& cp437, std::uint8_t attr) {
  for (char c : cp437) {
    if (x >= 0 && x < screen.Width() && y >= 0 && y < screen.Height()) {
      screen.At(x, y) = {static_cast<std::uint8_t>(c), attr};
    }
    ++x;
  }
}

std::string Describe(const TInput& in) { return DescribeEvent(in.event); }

void Draw(NcursesTerminal& term, const std::deque<std::string>& log) {
  const TPoint size = term.Size();
  TScreenBuffer screen(size.x, size.y);
  const std::uint8_t frame = 0x1F;
  for (int y = 0; y < size.y; ++y) {
    for (int x = 0; x < size.x; ++x) screen.At(x, y) = {' ', frame};
  }
  for (int x = 1; x < size.x - 1; ++x) {
    screen.At(x, 0).ch = 0xCD;
    screen.At(x, size.y - 1).ch = 0xCD;
  }
  for (int y = 1; y < size.y - 1; ++y) {
    screen.At(0, y).ch = 0xBA;
    screen.At(size.x - 1, y).ch = 0xBA;
  }
  screen.At(0, 0).ch = 0xC9;
  screen.At(size.x - 1, 0).ch = 0xBB;
  screen.At(0, size.y - 1).ch = 0xC8;
  screen.At(size.x - 1, size.y - 1).ch = 0xBC;
  Put(screen, 2, 0, " Probe \xB0\xB1\xB2\xDB ", 0x70);
  Put(screen, 2, 1,
      "size " + std::to_string(size.x) + "x" + std::to_string(size.y) + " pid " + std::to_string(getpid()),
      frame);
  int y = 2;
  for (const std::string& line : log) Put(screen, 2, y++, line, frame);
  Put(screen, 2, y, "> ", 0x1E);
  term.Show(screen, {4, y}, TCursorShape::Underline);
}

}  // namespace

int main() {
  std::setlocale(LC_ALL, "");
  int code = 0;
  std::string farewell;
  {
    base::Result<std::unique_ptr<SignalPolicy>> installed = SignalPolicy::Install();
    if (!installed.Ok()) {
      std::fprintf(stderr, "terminal_probe: %s\n", installed.Error().reason.c_str());
      return 1;
    }
    SignalPolicy& signals = **installed;
    base::Result<std::unique_ptr<NcursesTerminal>> started = NcursesTerminal::Start(&signals);
    if (!started.Ok()) {
      std::fprintf(stderr, "terminal_probe: %s\n", started.Error().reason.c_str());
      return 1;
    }
    NcursesTerminal& term = **started;
    std::deque<std::string> log;
    for (bool running = true; running;) {
      Draw(term, log);
      const TInput in = term.Read(-1);
      switch (in.kind) {
        case TInput::Kind::None:
          break;
        case TInput::Kind::Resize:
          log.push_back("resize " + std::to_string(term.Size().x) + "x" + std::to_string(term.Size().y));
          break;
        case TInput::Kind::Terminate:
          farewell = "probe: terminated by signal " + std::to_string(in.signal);
          code = 3;
          running = false;
          break;
        case TInput::Kind::Event:
          if (in.event.what == evKeyDown && in.event.keyDown.keyCode == 0x11) {
            farewell = "probe: done";
            running = false;
          } else if (in.event.what == evKeyDown && in.event.keyDown.keyCode == 0x14) {
            throw std::runtime_error("probe: thrown on request");
          } else if (in.event.what == evKeyDown && in.event.keyDown.keyCode == 0x0B) {
            std::abort();
          } else {
            log.push_back(Describe(in));
          }
          break;
      }
      while (!log.empty() && static_cast<int>(log.size()) > term.Size().y - 4) log.pop_front();
    }
    term.Restore();
  }
  std::printf("%s\n", farewell.c_str());
  return code;
}
