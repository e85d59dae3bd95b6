// The terminal's whole input path: bytes typed into a pseudo-terminal reach
// the events through NcursesTerminal itself (its polling, reading and
// pumping, the decoder with the xterm-256color keys, the lone-Esc delay, a
// stalled bracketed paste, a held button's repeat), on a clock the target
// moves, so that no input waits in real time.
//
// The input is a script of steps, each led by one byte: its two high bits
// choose what happens, its low six bits (n) how much.
//   0: type the next n + 1 bytes;
//   1: let up to n * 16 ms pass (a Read with that timeout);
//   2: type one of the sequences a terminal sends (paste marks, mouse
//      reports, a lone Esc, keys), chosen by n;
//   3: read what is there (a Read that does not wait).
// Ctrl+Z suspends the terminal's program, and the process stops with
// SIGTSTP as under a shell. The fuzzer makes itself a session of its own
// first: its process group is then orphaned, where the system discards that
// signal, so the suspend and resume run without stopping anything. Where it
// cannot (it leads its process group already), Ctrl+Z is left out of what is
// typed.
// Every event must be one the terminal can give: a key with a code, a mouse
// event, a repeat only while a button is held, a paste without control
// bytes other than TAB, CR and LF; no hang-up or termination, no hang.
// (A resize is one too: the terminal reports one after a resume.)

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "tv/terminal/ncurses_terminal.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

constexpr std::string_view kSequences[] = {"\x1b[200~",
                                           "\x1b[201~",
                                           "\x1b",
                                           "\x1b[<0;10;5M",
                                           "\x1b[<0;10;5m",
                                           "\x1b[<32;11;5M",
                                           "\x1b[<64;3;3M",
                                           "\x1b[<65;3;3M",
                                           "\x1b[M #$",
                                           "\x1b[M##$",
                                           "\x1b[A",
                                           "\x1bOP",
                                           "\x1b[1;5D",
                                           "\x1b[3~",
                                           "\x1b[15~",
                                           "\x1bx",
                                           "\r",
                                           "\t",
                                           "\x7f",
                                           "\xc3\xbc",
                                           "\xe4\xb8\xad",
                                           "\x1b[<2;80;25M",
                                           "\x1b[<0;1;1m",
                                           "\x1b[<35;40;12M",
                                           "\x1b[200~\x1b[A",
                                           "\x1b[201~\x1b[201~"};

// True when Ctrl+Z may be typed (see above).
bool MayTypeSuspend() {
  static const bool own_session = setsid() >= 0;
  return own_session;
}

class Session {
 public:
  Session() {
    struct winsize ws {};
    ws.ws_col = 80;
    ws.ws_row = 25;
    Check(openpty(&master_, &slave_, nullptr, nullptr, &ws) == 0);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ~Session() {
    Drain();
    close(master_);
    close(slave_);
  }
  int Slave() const { return slave_; }

  // Types `bytes` and waits until the terminal's side holds them all, so
  // that the manual clock never runs ahead of bytes still on their way.
  void Type(std::string_view typed) {
    std::string kept(typed);
    if (!MayTypeSuspend()) kept.erase(std::remove(kept.begin(), kept.end(), '\x1a'), kept.end());
    std::string_view bytes = kept;
    while (!bytes.empty()) {
      const std::size_t chunk = std::min<std::size_t>(bytes.size(), 256);
      const ssize_t n = write(master_, bytes.data(), chunk);
      if (n <= 0) return;  // the terminal's side is full: the rest is dropped
      int held = 0;
      for (int tries = 0; tries < 1000; ++tries) {
        if (ioctl(slave_, FIONREAD, &held) == 0 && held >= n) break;
        struct pollfd pfd = {slave_, POLLIN, 0};
        poll(&pfd, 1, 1);
      }
      bytes.remove_prefix(static_cast<std::size_t>(n));
      if (held > 2048) return;  // the reader must catch up first
    }
  }
  // Throws away what the terminal wrote.
  void Drain() {
    char buf[4096];
    while (read(master_, buf, sizeof buf) > 0) {
    }
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

// The terminal takes the signals a program must answer (SIGALRM among
// them); the fuzzer needs its own back, for its time limit and its crash
// reports. The terminal gives the fuzzer's back when it goes.
class FuzzerSignals {
 public:
  // Saves the fuzzer's handlers and holds its signals back (its time limit
  // comes by SIGALRM every second), so that none reaches the terminal's
  // handlers while it starts.
  FuzzerSignals() {
    sigemptyset(&held_);
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
      sigaction(kSignals[i], nullptr, &saved_[i]);
      sigaddset(&held_, kSignals[i]);
    }
    pthread_sigmask(SIG_BLOCK, &held_, &before_);
  }
  // Puts the fuzzer's handlers back and lets its signals through again.
  void Restore() const {
    for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &saved_[i], nullptr);
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  }

 private:
  static constexpr int kSignals[] = {SIGALRM, SIGSEGV, SIGBUS,  SIGABRT, SIGILL, SIGFPE,
                                     SIGINT,  SIGTERM, SIGXFSZ, SIGUSR1, SIGUSR2};
  struct sigaction saved_[std::size(kSignals)]{};
  sigset_t held_{};
  sigset_t before_{};
};

// The checks on the events of one Read.
struct Watcher {
  bool held = false;

  void See(const TInput& input) {
    // A resize comes after a suspend and resume, so that the screen is drawn
    // anew; no input can end the program.
    // SIGALRM is the fuzzer's own clock tick, caught by the terminal's
    // handlers where a resume put them back before the target restored the
    // fuzzer's (after each step).
    if (input.kind == TInput::Kind::Terminate && input.signal == SIGALRM) return;
    if (input.kind == TInput::Kind::Terminate) {
      std::fprintf(stderr, "the terminal ended with signal %d\n", input.signal);
      __builtin_trap();
    }
    if (input.kind != TInput::Kind::Event) return;
    const TEvent& e = input.event;
    switch (e.what) {
      case evKeyDown:
        Check(e.keyDown.keyCode != kbNoKey);
        break;
      case evMouseDown:
        held = true;
        break;
      case evMouseUp:
        held = false;
        break;
      case evMouseMove:
        held = e.mouse.buttons != 0;
        break;
      case evMouseAuto:
        Check(held);
        break;
      case evMouseWheel:
        break;
      case evPaste:
        for (const char c : e.paste.Text()) {
          const auto b = static_cast<std::uint8_t>(c);
          Check(!((b < 0x20 && c != '\t' && c != '\r' && c != '\n') || b == 0x7F));
        }
        break;
      default:
        Check(false);
    }
    Check((e.what & evMouse) == 0 || (e.mouse.where.x >= 0 && e.mouse.where.y >= 0));
  }
};

void ReadAll(NcursesTerminal& term, Watcher& watcher, int timeout_ms) {
  // A Read with a timeout gives the first event or nothing; what is left
  // comes at once after it.
  TInput input = term.Read(timeout_ms);
  watcher.See(input);
  for (int i = 0; i < 10000 && input.kind != TInput::Kind::None; ++i) {
    input = term.Read(0);
    watcher.See(input);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Session session;
  std::int64_t now = 0;
  const FuzzerSignals fuzzer_signals;
  base::Result<std::unique_ptr<NcursesTerminal>> started =
      NcursesTerminal::Start(session.Slave(), session.Slave(), "xterm-256color");
  // A terminal that does not start is a fault of the harness, not a finding.
  if (!started.Ok()) {
    std::fprintf(stderr, "terminal_input_fuzz: %s\n", started.Error().reason.c_str());
    std::abort();
  }
  NcursesTerminal& term = **started;
  fuzzer_signals.Restore();
  term.UseManualClock(&now);
  session.Drain();
  Watcher watcher;

  std::size_t at = 0;
  while (at < size) {
    const unsigned step = data[at] >> 6;
    const unsigned n = data[at] & 63;
    ++at;
    switch (step) {
      case 0: {
        const std::size_t count = std::min<std::size_t>(n + 1, size - at);
        session.Type(std::string_view(reinterpret_cast<const char*>(data + at), count));
        at += count;
        ReadAll(term, watcher, 0);
        break;
      }
      case 1:
        ReadAll(term, watcher, static_cast<int>(n) * 16);
        break;
      case 2:
        session.Type(kSequences[n % std::size(kSequences)]);
        ReadAll(term, watcher, 0);
        break;
      default:
        ReadAll(term, watcher, 0);
        break;
    }
    session.Drain();
    fuzzer_signals.Restore();  // a resume puts the terminal's back
  }
  // Long enough for any delay to pass: what is held comes out, and then
  // nothing is left but a held button's repeat.
  ReadAll(term, watcher, 5000);
  return 0;
}
