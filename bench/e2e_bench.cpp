// The program as a person meets it: started in a pseudo-terminal of 80x25,
// side by side with a peer, Debian's `dialog --msgbox Hello 10 40` (for the
// focus move, `dialog --menu` with the same 100 names). The runs alternate
// (program first in even pairs, the peer first in odd ones); each figure is
// the median over the pairs, and "ratio" the median of the pairs' own
// ratios, program over peer (below 1: the program does better).
//
// - first frame: from just before the fork to the last byte of the first
//   frame, the frame counted as settled after 100 ms without output;
// - unbound key: the bytes written after a key that changes nothing (F12);
// - focus move: Down in a list of 100 names, time to the last byte of the
//   answer and its bytes ("per_cell" divides them by the cells a focus move
//   changes, counted in the process by the memory terminal);
// - lone Esc: a single Esc byte in a dialog, time to the first byte of its
//   effect (the dialog closing);
// - peak memory: the child's peak resident set (VmHWM) with the 100-name
//   roster open for the program and the message box shown for the peer;
//   wait4's ru_maxrss after the exit is reported beside it.
//
// The program is ROLLKIT_BENCH_PROGRAM or the build's own; the peer is
// `dialog` on the PATH; ROLLKIT_E2E_PAIRS sets the pairs (at least 15 by
// default). Each child runs in a new temporary directory with
// ROLLKIT_PRINTER pointing into it.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "roster/roster_window.h"
#include "tv/desktop.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kSettle{100};
constexpr milliseconds kFirstWait{5000};
constexpr int kDefaultPairs = 15;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int Pairs() {
  const char* text = std::getenv("ROLLKIT_E2E_PAIRS");
  const int n = text != nullptr ? std::atoi(text) : 0;
  return n > 0 ? n : kDefaultPairs;
}

std::string ProgramPath() {
  const char* text = std::getenv("ROLLKIT_BENCH_PROGRAM");
  return text != nullptr && *text != '\0' ? text : ROLLKIT_PROGRAM;
}

// The peer's path on the PATH, or empty.
std::string PeerPath() {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t at = 0;
  while (at <= dirs.size()) {
    const std::size_t end = std::min(dirs.find(':', at), dirs.size());
    const std::string candidate = dirs.substr(at, end - at) + "/dialog";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    at = end + 1;
  }
  return {};
}

// What came out of the terminal in one burst.
struct Burst {
  std::size_t bytes = 0;
  Clock::time_point first{};
  Clock::time_point last{};
  std::string text;
  bool Any() const { return bytes > 0; }
};

// A program started on a new pseudo-terminal of 80x25, in `cwd`, with
// the environment `env` only.
class PtyProgram {
 public:
  PtyProgram(const std::vector<std::string>& argv, const std::string& cwd,
             const std::vector<std::string>& env) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    struct winsize ws {};
    ws.ws_row = 25;
    ws.ws_col = 80;
    started_ = Clock::now();
    pid_ = ::forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ < 0) throw std::runtime_error("forkpty failed");
    if (pid_ == 0) {
      if (::chdir(cwd.c_str()) != 0) ::_exit(126);
      ::execve(args[0], args.data(), envp.data());
      ::_exit(127);
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ~PtyProgram() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
  }
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  Clock::time_point Started() const { return started_; }

  // The most resident memory the program has had since its exec, in KiB
  // (VmHWM), or -1 when it cannot be read. Unlike the ru_maxrss that wait4
  // reports, it leaves out the pages the child had as a copy of this
  // process before the exec.
  long PeakKib() const {
    std::FILE* f = std::fopen(("/proc/" + std::to_string(pid_) + "/status").c_str(), "r");
    if (f == nullptr) return -1;
    long kib = -1;
    char line[256];
    while (std::fgets(line, sizeof line, f) != nullptr)
      if (std::strncmp(line, "VmHWM:", 6) == 0) kib = std::strtol(line + 6, nullptr, 10);
    std::fclose(f);
    return kib;
  }

  // Reads what the program writes until `settle` passes without a byte,
  // waiting at most `first_wait` for the first one.
  Burst Settle(milliseconds settle = kSettle, milliseconds first_wait = kFirstWait) {
    Burst burst;
    for (;;) {
      const milliseconds wait = burst.Any() ? settle : first_wait;
      struct pollfd pfd = {master_, POLLIN, 0};
      const int ready = ::poll(&pfd, 1, static_cast<int>(wait.count()));
      if (ready <= 0) break;
      char buf[65536];
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) {
        if (n < 0 && errno == EAGAIN) continue;
        break;  // the program ended and closed its side
      }
      const Clock::time_point now = Clock::now();
      if (!burst.Any()) burst.first = now;
      burst.last = now;
      burst.bytes += static_cast<std::size_t>(n);
      burst.text.append(buf, static_cast<std::size_t>(n));
    }
    return burst;
  }

  // Sends bytes as typed; returns the moment they were written.
  Clock::time_point Send(std::string_view bytes) {
    const Clock::time_point at = Clock::now();
    while (!bytes.empty()) {
      const ssize_t n = ::write(master_, bytes.data(), bytes.size());
      if (n < 0 && errno == EAGAIN) continue;
      if (n <= 0) break;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return at;
  }

  // Waits for the program to end (at most `limit`, then it is killed),
  // reading its output meanwhile; returns its peak resident memory in KiB,
  // or -1 when it had to be killed.
  long Finish(milliseconds limit = milliseconds(5000)) {
    const Clock::time_point until = Clock::now() + limit;
    int status = 0;
    struct rusage usage {};
    for (;;) {
      const pid_t done = ::wait4(pid_, &status, WNOHANG, &usage);
      if (done == pid_) break;
      if (Clock::now() > until) {
        ::kill(pid_, SIGKILL);
        ::wait4(pid_, &status, 0, &usage);
        reaped_ = true;
        return -1;
      }
      char buf[4096];
      while (::read(master_, buf, sizeof buf) > 0) {
      }
      std::this_thread::sleep_for(milliseconds(2));
    }
    reaped_ = true;
    return usage.ru_maxrss;
  }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  bool reaped_ = false;
  Clock::time_point started_;
};

// A directory for one child, with the 100-name roster CLASS.RST in it.
class ChildDir {
 public:
  ChildDir() { bench::WriteRoster(dir_.File("CLASS.RST"), *bench::NameList(bench::Names(100))); }
  std::string Path() const { return dir_.Path().string(); }
  std::vector<std::string> Env() const {
    return {"TERM=xterm-256color", "LC_ALL=C.UTF-8", "PATH=/usr/bin:/bin", "HOME=" + dir_.Path().string(),
            "ROLLKIT_PRINTER=" + dir_.File("printer.out")};
  }

 private:
  TempDir dir_;
};

// The keys as an xterm sends them.
constexpr std::string_view kEnter = "\r";
constexpr std::string_view kEsc = "\x1b";
constexpr std::string_view kDown = "\x1b[B";
constexpr std::string_view kF3 = "\x1bOR";
constexpr std::string_view kF12 = "\x1b[24~";
constexpr std::string_view kAltX = "\x1bx";

std::vector<std::string> PeerMsgBox(const std::string& peer) {
  return {peer, "--msgbox", "Hello", "10", "40"};
}

// `dialog --menu` with the 100 names, as many rows as the screen allows.
std::vector<std::string> PeerMenu(const std::string& peer) {
  std::vector<std::string> argv = {peer, "--menu", "Students", "25", "80", "18"};
  const std::vector<std::string> names = bench::Names(100);
  for (std::size_t i = 0; i < names.size(); ++i) {
    argv.push_back(std::to_string(i + 1));
    argv.push_back(names[i]);
  }
  return argv;
}

// Starts the program, waits for the greeting, closes it and opens CLASS.RST
// through F3 and its file dialog; the roster window is then on the screen
// with the list focused.
bool OpenClassRoster(PtyProgram& p) {
  p.Settle();
  p.Send(kEnter);
  p.Settle();
  p.Send(kF3);
  p.Settle();
  p.Send("CLASS.RST");
  p.Settle();
  p.Send(kEnter);
  const Burst shown = p.Settle();
  return shown.text.find("CLASS.RST") != std::string::npos;
}

// What one benchmark gathers: per pair, the program's and the peer's value.
struct Figure {
  std::vector<double> ours;
  std::vector<double> peer;
  std::vector<double> Ratios() const {
    std::vector<double> r;
    for (std::size_t i = 0; i < ours.size() && i < peer.size(); ++i)
      if (peer[i] > 0) r.push_back(ours[i] / peer[i]);
    return r;
  }
};

void Report(benchmark::State& state, const char* name, const Figure& f, const char* unit, bool manual_time) {
  const std::vector<double> ratios = f.Ratios();
  state.counters[std::string(unit)] = Median(f.ours);
  state.counters[std::string("peer_") + unit] = Median(f.peer);
  if (!ratios.empty()) {
    state.counters["ratio"] = Median(ratios);
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
  }
  if (manual_time) state.SetIterationTime(Median(f.ours) / (std::string(unit) == "ms" ? 1e3 : 1.0));
  std::fprintf(stderr, "%s, %zu pairs; %s per pair (program/peer):", name, f.ours.size(), unit);
  for (std::size_t i = 0; i < f.ours.size() && i < f.peer.size(); ++i)
    std::fprintf(stderr, " %.4g/%.4g", f.ours[i], f.peer[i]);
  std::fprintf(stderr, "\n");
}

// Runs `pairs` pairs, alternating which side starts.
void RunPairs(int pairs, const std::function<void()>& ours, const std::function<void()>& peer) {
  for (int i = 0; i < pairs; ++i) {
    if (i % 2 == 0) {
      ours();
      peer();
    } else {
      peer();
      ours();
    }
  }
}

bool Ready(benchmark::State& state, const std::string& peer) {
  if (::access(ProgramPath().c_str(), X_OK) != 0) {
    state.SkipWithError("the program is not built");
    return false;
  }
  if (peer.empty()) {
    state.SkipWithError("the peer `dialog` is not installed (Debian: apt-get install dialog)");
    return false;
  }
  return true;
}

void BM_E2E_FirstFrame(benchmark::State& state) {
  const std::string peer = PeerPath();
  if (!Ready(state, peer)) return;
  Figure time, bytes;
  for (auto _ : state) {
    RunPairs(
        Pairs(),
        [&] {
          ChildDir dir;
          PtyProgram p({ProgramPath()}, dir.Path(), dir.Env());
          const Burst frame = p.Settle();
          time.ours.push_back(Ms(frame.last - p.Started()));
          bytes.ours.push_back(static_cast<double>(frame.bytes));
          p.Send(kEnter);
          p.Settle();
          p.Send(kAltX);
          p.Finish();
        },
        [&] {
          ChildDir dir;
          PtyProgram p(PeerMsgBox(peer), dir.Path(), dir.Env());
          const Burst frame = p.Settle();
          time.peer.push_back(Ms(frame.last - p.Started()));
          bytes.peer.push_back(static_cast<double>(frame.bytes));
          p.Send(kEnter);
          p.Finish();
        });
  }
  Report(state, "first frame time", time, "ms", true);
  const std::vector<double> byte_ratios = bytes.Ratios();
  state.counters["bytes"] = Median(bytes.ours);
  state.counters["peer_bytes"] = Median(bytes.peer);
  std::fprintf(stderr, "first frame bytes: program %.0f, peer %.0f (medians)\n", Median(bytes.ours),
               Median(bytes.peer));
}
BENCHMARK(BM_E2E_FirstFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The cells one Down changes in the 100-name list, counted in the process.
double FocusMoveCells() {
  TempDir dir;
  bench::InDirectory here(dir.Path());
  bench::WriteRoster(dir.File("CLASS.RST"), *bench::NameList(bench::Names(100)));
  MemoryTerminal term(80, 25);
  host::FakeFreeSpace space(std::uint64_t{1} << 34);
  host::FixedClock clock({2026, 12, 18, 5});
  host::FakePrinter printer;
  term.PushKey(kbEnter);
  RosterApp app(term, bench::ProgramResourceData(), {space, clock, printer});
  std::size_t cells = 0;
  term.PushKey(kbF3);
  term.PushText("CLASS.RST\r");
  term.PushKey(kbDown);
  term.PushCall([&] { cells = term.LastChangedCells(); });
  term.PushKey(kbAltX);
  app.Run();
  return static_cast<double>(cells);
}

void BM_E2E_FocusMove(benchmark::State& state) {
  const std::string peer = PeerPath();
  if (!Ready(state, peer)) return;
  Figure time, bytes, unbound;
  bool opened = true;
  for (auto _ : state) {
    RunPairs(
        Pairs(),
        [&] {
          ChildDir dir;
          PtyProgram p({ProgramPath()}, dir.Path(), dir.Env());
          opened = OpenClassRoster(p) && opened;
          const Clock::time_point sent = p.Send(kDown);
          const Burst answer = p.Settle();
          time.ours.push_back(answer.Any() ? Ms(answer.last - sent) : 0);
          bytes.ours.push_back(static_cast<double>(answer.bytes));
          p.Send(kF12);
          unbound.ours.push_back(static_cast<double>(p.Settle().bytes));
          p.Send(kAltX);
          p.Finish();
        },
        [&] {
          ChildDir dir;
          PtyProgram p(PeerMenu(peer), dir.Path(), dir.Env());
          p.Settle();
          const Clock::time_point sent = p.Send(kDown);
          const Burst answer = p.Settle();
          time.peer.push_back(answer.Any() ? Ms(answer.last - sent) : 0);
          bytes.peer.push_back(static_cast<double>(answer.bytes));
          p.Send(kF12);
          unbound.peer.push_back(static_cast<double>(p.Settle().bytes));
          p.Send(kEnter);
          p.Finish();
        });
  }
  if (!opened) return state.SkipWithError("the roster did not open");
  Report(state, "focus move time", time, "ms", true);
  const double cells = FocusMoveCells();
  state.counters["bytes"] = Median(bytes.ours);
  state.counters["peer_bytes"] = Median(bytes.peer);
  state.counters["cells"] = cells;
  state.counters["per_cell"] = cells > 0 ? Median(bytes.ours) / cells : 0;
  state.counters["unbound_bytes"] = Median(unbound.ours);
  state.counters["peer_unbound_bytes"] = Median(unbound.peer);
  std::fprintf(stderr,
               "focus move bytes: program %.0f for %.0f changed cells, peer %.0f; after F12: %.0f and %.0f\n",
               Median(bytes.ours), cells, Median(bytes.peer), Median(unbound.ours), Median(unbound.peer));
}
BENCHMARK(BM_E2E_FocusMove)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_E2E_LoneEsc(benchmark::State& state) {
  const std::string peer = PeerPath();
  if (!Ready(state, peer)) return;
  Figure time;
  auto esc = [](PtyProgram& p) {
    p.Settle();
    const Clock::time_point sent = p.Send(kEsc);
    const Burst effect = p.Settle(kSettle, milliseconds(3000));
    return effect.Any() ? Ms(effect.first - sent) : 3000.0;
  };
  for (auto _ : state) {
    RunPairs(
        Pairs(),
        [&] {
          ChildDir dir;
          PtyProgram p({ProgramPath()}, dir.Path(), dir.Env());
          time.ours.push_back(esc(p));
          p.Send(kAltX);
          p.Finish();
        },
        [&] {
          ChildDir dir;
          PtyProgram p(PeerMsgBox(peer), dir.Path(), dir.Env());
          time.peer.push_back(esc(p));
          p.Finish();
        });
  }
  Report(state, "lone Esc", time, "ms", true);
}
BENCHMARK(BM_E2E_LoneEsc)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_E2E_PeakMemory(benchmark::State& state) {
  const std::string peer = PeerPath();
  if (!Ready(state, peer)) return;
  Figure kib, maxrss;
  bool opened = true;
  for (auto _ : state) {
    RunPairs(
        Pairs(),
        [&] {
          ChildDir dir;
          PtyProgram p({ProgramPath()}, dir.Path(), dir.Env());
          opened = OpenClassRoster(p) && opened;
          kib.ours.push_back(static_cast<double>(p.PeakKib()));
          p.Send(kAltX);
          maxrss.ours.push_back(static_cast<double>(p.Finish()));
        },
        [&] {
          ChildDir dir;
          PtyProgram p(PeerMsgBox(peer), dir.Path(), dir.Env());
          p.Settle();
          kib.peer.push_back(static_cast<double>(p.PeakKib()));
          p.Send(kEnter);
          maxrss.peer.push_back(static_cast<double>(p.Finish()));
        });
  }
  if (!opened) return state.SkipWithError("the roster did not open");
  Report(state, "peak resident memory (VmHWM)", kib, "KiB", false);
  state.counters["maxrss_KiB"] = Median(maxrss.ours);
  state.counters["peer_maxrss_KiB"] = Median(maxrss.peer);
  std::fprintf(stderr,
               "ru_maxrss (with the pages of the fork before exec): program %.0f KiB, peer %.0f KiB\n",
               Median(maxrss.ours), Median(maxrss.peer));
}
BENCHMARK(BM_E2E_PeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
