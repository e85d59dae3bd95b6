// What NcursesTerminal sends to a real pseudo-terminal: the bytes of a first
// full frame, of a redraw that changes nothing, and of a redraw that changes
// one cell. The "bytes" counter is what the terminal's side of the pty
// received per Show.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "bench_support.h"
#include "roster/open_save.h"
#include "roster/roster_window.h"
#include "tv/desktop.h"
#include "tv/terminal/ncurses_terminal.h"

namespace {

constexpr int kSettleMs = 20;

// A pseudo-terminal of 80x25 with an NcursesTerminal on its program side.
class PtyTerminal {
 public:
  PtyTerminal() {
    struct winsize ws {};
    ws.ws_row = 25;
    ws.ws_col = 80;
    if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) throw std::runtime_error("openpty failed");
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    term_ = std::make_unique<NcursesTerminal>(slave_, slave_, "xterm-256color", "UTF-8");
    Drain(kSettleMs);
  }
  ~PtyTerminal() {
    term_.reset();
    Drain(kSettleMs);
    close(slave_);
    close(master_);
  }
  NcursesTerminal& Term() { return *term_; }
  int Master() const { return master_; }

  // Reads what the terminal side received until nothing more arrives for
  // `settle_ms` (the pty passes output on asynchronously); returns the count.
  std::size_t Drain(int settle_ms = 1) {
    std::size_t total = 0;
    char buf[65536];
    for (;;) {
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n > 0) {
        total += static_cast<std::size_t>(n);
        continue;
      }
      struct pollfd pfd = {master_, POLLIN, 0};
      if (poll(&pfd, 1, settle_ms) <= 0) break;
    }
    return total;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::unique_ptr<NcursesTerminal> term_;
};

// A screen like the program's: a menu bar, a desktop of ░, a window with a
// double frame and some names, a status line.
TScreenBuffer ProgramScreen() {
  TScreenBuffer s(80, 25);
  for (int y = 0; y < 25; ++y) {
    for (int x = 0; x < 80; ++x) s.At(x, y) = {0xB0, 0x17};
  }
  auto put = [&](int x, int y, const char* text, std::uint8_t attr) {
    for (; *text != '\0' && x < 80; ++text) s.At(x++, y) = {static_cast<std::uint8_t>(*text), attr};
  };
  for (int x = 0; x < 80; ++x) s.At(x, 0) = {' ', 0x70}, s.At(x, 24) = {' ', 0x70};
  put(1, 0, " File  Roster  Print  Help", 0x70);
  put(1, 24, "F1 Help  F2 Save  F3 Open  Alt-X Exit", 0x70);
  for (int y = 3; y < 20; ++y) {
    for (int x = 10; x < 60; ++x) s.At(x, y) = {' ', 0x1F};
    s.At(10, y).ch = 0xBA;
    s.At(59, y).ch = 0xBA;
  }
  for (int x = 11; x < 59; ++x) s.At(x, 3).ch = 0xCD, s.At(x, 19).ch = 0xCD;
  s.At(10, 3).ch = 0xC9, s.At(59, 3).ch = 0xBB, s.At(10, 19).ch = 0xC8, s.At(59, 19).ch = 0xBC;
  put(30, 3, " Untitled.RST ", 0x1F);
  const char* names[] = {"Adams, Ann", "Brown, Bob", "Chavez, Carla", "M\x81ller, J\x81rgen"};
  for (int i = 0; i < 4; ++i) put(12, 5 + i, names[i], i == 0 ? 0x30 : 0x1E);
  return s;
}

void BM_FirstFullFrame(benchmark::State& state) {
  const TScreenBuffer screen = ProgramScreen();
  std::size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto pty = std::make_unique<PtyTerminal>();
    state.ResumeTiming();
    pty->Term().Show(screen, {12, 5}, TCursorShape::Hidden);
    state.PauseTiming();
    bytes = pty->Drain(kSettleMs);
    pty.reset();
    state.ResumeTiming();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_FirstFullFrame)->Unit(benchmark::kMicrosecond)->Iterations(20);

void BM_UnchangedRedraw(benchmark::State& state) {
  PtyTerminal pty;
  const TScreenBuffer screen = ProgramScreen();
  pty.Term().Show(screen, {12, 5}, TCursorShape::Underline);
  pty.Drain(kSettleMs);
  const std::size_t counted_before = pty.Term().BytesWritten();
  for (auto _ : state) pty.Term().Show(screen, {12, 5}, TCursorShape::Underline);
  const double shows = static_cast<double>(state.iterations());
  state.counters["bytes"] = static_cast<double>(pty.Drain(kSettleMs)) / shows;
  state.counters["counted"] = static_cast<double>(pty.Term().BytesWritten() - counted_before) / shows;
}
BENCHMARK(BM_UnchangedRedraw)->Unit(benchmark::kMicrosecond);

// One cell changes between two characters of the same colour, with the
// cursor shown elsewhere (as in a dialog's input line) or hidden.
void BM_OneChangedCell(benchmark::State& state) {
  const bool cursor_shown = state.range(0) != 0;
  const TCursorShape shape = cursor_shown ? TCursorShape::Underline : TCursorShape::Hidden;
  PtyTerminal pty;
  TScreenBuffer screen = ProgramScreen();
  pty.Term().Show(screen, {12, 5}, shape);
  pty.Drain(kSettleMs);
  std::size_t bytes = 0;
  std::size_t shows = 0;
  for (auto _ : state) {
    screen.At(40, 12).ch = screen.At(40, 12).ch == 'x' ? 'y' : 'x';
    pty.Term().Show(screen, {12, 5}, shape);
    state.PauseTiming();
    bytes += pty.Drain();
    ++shows;
    state.ResumeTiming();
  }
  bytes += pty.Drain(kSettleMs);
  state.counters["bytes"] = static_cast<double>(bytes) / static_cast<double>(shows);
}
BENCHMARK(BM_OneChangedCell)->Arg(0)->Arg(1)->ArgNames({"cursor"})->Unit(benchmark::kMicrosecond);

// A bracketed paste from its first byte written on the terminal's side of
// the pty to the frame shown after it: the decoder gathering the paste
// across reads, the one evPaste, and one Show of a screen with a changed
// cell. Argument: the pasted text's bytes (100 names of about 15 bytes, and
// 1 MiB). A second thread types, as a terminal would, while Read gathers.
void BM_PasteToScreen(benchmark::State& state) {
  const std::size_t size = static_cast<std::size_t>(state.range(0));
  const std::string bytes = bench::BracketedPaste(size);
  PtyTerminal pty;
  TScreenBuffer screen = ProgramScreen();
  pty.Term().Show(screen, {12, 5}, TCursorShape::Hidden);
  pty.Drain(kSettleMs);
  std::size_t pasted = 0;
  for (auto _ : state) {
    std::thread typist([&] {
      std::size_t done = 0;
      while (done < bytes.size()) {
        const ssize_t n = write(pty.Master(), bytes.data() + done, bytes.size() - done);
        if (n > 0) {
          done += static_cast<std::size_t>(n);
        } else {
          struct pollfd pfd = {pty.Master(), POLLOUT, 0};
          poll(&pfd, 1, 10);
        }
      }
    });
    TInput in;
    do {
      in = pty.Term().Read(5000);
    } while (in.kind == TInput::Kind::Event && in.event.what != evPaste);
    pasted = in.event.paste.Text().size();
    screen.At(40, 12).ch = screen.At(40, 12).ch == 'x' ? 'y' : 'x';
    pty.Term().Show(screen, {12, 5}, TCursorShape::Hidden);
    typist.join();
    state.PauseTiming();
    pty.Drain();
    state.ResumeTiming();
  }
  if (pasted != size) state.SkipWithError("the paste did not arrive whole");
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_PasteToScreen)->Arg(1500)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// Keys that arrive together: the program on the pty with the largest roster
// (16,380 names, 288 pages of the list) open, and 288 Page Down written on
// the terminal's side in one write, so that they come in one read. "bytes"
// is what the terminal's side received for them until the output settled,
// "frames" how often the program showed its screen meanwhile. The program's
// own event loop runs; a second thread types and counts.
void BM_ManyKeysInOneRead(benchmark::State& state) {
  constexpr int kKeys = 288;
  TempDir dir;
  const std::string path = dir.File("LARGEST.RST");
  bench::WriteRoster(path, *bench::NameList(bench::Names(kMaxCollectionSize, 255)));
  std::size_t bytes = 0;
  std::size_t frames = 0;
  for (auto _ : state) {
    PtyTerminal pty;
    host::FakeFreeSpace free_space{std::uint64_t{1} << 34};
    host::FixedClock clock{{2026, 12, 18, 5}};
    host::FakePrinter printer;
    // Enter closes the greeting, which the application shows as it is made.
    if (write(pty.Master(), "\r", 1) != 1) return state.SkipWithError("cannot type");
    RosterApp app(pty.Term(), bench::ProgramResourceData(), {free_space, clock, printer});
    RosterLoadResult loaded = LoadRosterFile(path);
    if (loaded.outcome != RosterLoadOutcome::Opened) return state.SkipWithError("cannot open the roster");
    TRect bounds = app.GetExtent();
    bounds.Grow(-1, -1);
    Desktop->Insert(std::make_unique<RosterWindow>(bounds, "LARGEST.RST", std::move(loaded.document), app));
    app.UpdateCommands();
    std::size_t shown_before = 0;
    std::thread typist([&] {
      pty.Drain(kSettleMs * 5);
      std::string keys;
      for (int i = 0; i < kKeys; ++i) keys += "\x1b[6~";
      shown_before = app.FramesShown();
      if (write(pty.Master(), keys.data(), keys.size()) == static_cast<ssize_t>(keys.size()))
        bytes = pty.Drain(kSettleMs * 5);
      frames = app.FramesShown() - shown_before;
      // Alt+X: the roster is unchanged, so the program ends at once.
      [[maybe_unused]] const ssize_t quit = write(pty.Master(), "\x1bx", 2);
    });
    app.Run();
    typist.join();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(BM_ManyKeysInOneRead)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
