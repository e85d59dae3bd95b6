// A 10,000-row class list saved by a spreadsheet program (.xlsx, 305 KB,
// its sheet 3.2 MB of XML) read into rows of cells, beside `unzip -p` of
// that sheet's part alone, in alternating pairs.
//
// The program's side runs in a child forked from the benchmark, which has
// not read a workbook before: it reads the file, loads libzip and pugixml
// as the first workbook of a run does, and reads the sheet, checking that all
// of its rows are there. The peer is spawned with its output to /dev/null.
// Each figure is the median over the pairs; `ratio` is the median of the
// pairs' own ratios, reader over peer. `in_process_ms` is the read of the
// same bytes once the libraries are loaded, and `child_growth_kib` how much
// the child's resident memory grows past what it had from the benchmark.

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "sheet/workbook.h"

extern char** environ;

namespace {

const std::string kWorkbook = std::string(ROLLKIT_BENCH_DIR) + "/fixtures/class_list_10000.xlsx";
constexpr std::size_t kRows = 10002;  // a title, the header, 10,000 students

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

int Pairs() {
  const char* n = std::getenv("ROLLKIT_WORKBOOK_PAIRS");
  return n != nullptr ? std::max(1, std::atoi(n)) : 21;
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A figure of /proc/self/status in KiB ("VmRSS", "VmHWM").
long StatusKib(const std::string& key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key + ":", 0) == 0) return std::atol(line.c_str() + key.size() + 1);
  }
  return 0;
}

struct ChildRun {
  double seconds = 0;
  long growth_kib = 0;
};

// The workbook read in a forked child, from the fork to its exit.
ChildRun ReadInChild() {
  int report[2];
  if (::pipe(report) != 0) throw std::runtime_error("cannot make a pipe");
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("cannot fork");
  if (pid == 0) {
    ::close(report[0]);
    const long before = StatusKib("VmRSS");
    const sheet::SheetRows read = sheet::ReadWorkbook(FileBytes(kWorkbook), "");
    const long growth = StatusKib("VmHWM") - before;
    const bool whole = read.Ok() && read.rows.size() == kRows;
    if (::write(report[1], &growth, sizeof growth) != sizeof growth) ::_exit(2);
    ::_exit(whole ? 0 : 1);
  }
  ::close(report[1]);
  ChildRun run;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  run.seconds = Seconds(start);
  if (::read(report[0], &run.growth_kib, sizeof run.growth_kib) != sizeof run.growth_kib) run.growth_kib = -1;
  ::close(report[0]);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("the workbook was not read whole");
  return run;
}

// `unzip -p WORKBOOK xl/worksheets/sheet1.xml` to /dev/null, from the spawn
// to its exit.
double UnzipSheet() {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> argv = {"unzip", "-p", kWorkbook, "xl/worksheets/sheet1.xml"};
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start unzip");
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  const double seconds = Seconds(start);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("unzip failed");
  return seconds;
}

bool LibrariesLoaded() { return ::dlopen("libzip.so.4", RTLD_NOW | RTLD_NOLOAD) != nullptr; }

void BM_ReadWorkbookBesideUnzip(benchmark::State& state) {
  // Read before the pairs, the libraries would be in every child already.
  const bool preloaded = LibrariesLoaded();
  std::vector<double> ours, theirs, ratios, growth;
  for (auto _ : state) {
    for (int i = 0; i < Pairs(); ++i) {
      ChildRun a;
      double b = 0;
      if (i % 2 == 0) {
        a = ReadInChild();
        b = UnzipSheet();
      } else {
        b = UnzipSheet();
        a = ReadInChild();
      }
      ours.push_back(a.seconds);
      theirs.push_back(b);
      ratios.push_back(a.seconds / b);
      growth.push_back(static_cast<double>(a.growth_kib));
    }
    state.SetIterationTime(Median(ours));
  }
  const std::string bytes = FileBytes(kWorkbook);
  std::vector<double> in_process;
  for (int i = 0; i < Pairs(); ++i) {
    const auto start = std::chrono::steady_clock::now();
    const sheet::SheetRows read = sheet::ReadWorkbook(bytes, "");
    in_process.push_back(Seconds(start));
    if (!read.Ok() || read.rows.size() != kRows) {
      state.SkipWithError("the workbook was not read whole");
      return;
    }
  }
  state.counters["reader_ms"] = Median(ours) * 1e3;
  state.counters["peer_ms"] = Median(theirs) * 1e3;
  state.counters["ratio"] = Median(ratios);
  state.counters["in_process_ms"] = Median(in_process) * 1e3;
  state.counters["child_growth_kib"] = Median(growth);
  state.counters["libraries_preloaded"] = preloaded ? 1 : 0;
}
BENCHMARK(BM_ReadWorkbookBesideUnzip)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
