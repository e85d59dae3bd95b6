// The command line as a user runs it: the built program started, run to its
// exit and timed, beside a system program doing the comparable work on the
// same bytes, in alternating pairs.
//
// - import: `rollkit import` of a 10,000-row CSV file (written and dry run),
//   beside glibc's `iconv -f UTF-8 -t CP437//TRANSLIT` of that file;
// - export: `rollkit export` of the largest roster (16,380 names of 255
//   characters) to UTF-8, beside `iconv -f CP437 -t UTF-8` of the same names
//   as the program's own text export;
// - start to exit: `rollkit export` of a 100-name roster beside `cat` of
//   that roster file;
// - PDF: `rollkit print --sheet attendance --pdf` of the 100-name roster
//   (the largest printout, three pages) beside the print spooler's text
//   filter `texttopdf` (cups-filters) on the same sheet as the spooler gets
//   it, where that filter is installed.
// Each figure is the median over the pairs; `ratio` is the median of the
// pairs' own ratios, program over peer.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_support.h"
#include "print/print_option.h"
#include "print/roster_sheet.h"
#include "roster/text_export.h"

extern char** environ;

namespace {

std::string Program() {
  const char* other = std::getenv("ROLLKIT_BENCH_PROGRAM");
  return other != nullptr ? other : ROLLKIT_PROGRAM;
}

// Runs `argv` in `dir` with standard input from /dev/null and standard output
// and error to /dev/null; the wall time from the spawn to the exit, in
// seconds. Throws when it does not exit with status 0.
double TimeRun(const std::vector<std::string>& argv, const std::string& dir) {
  bench::InDirectory in(dir);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + argv[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(argv[0] + " failed");
  return std::chrono::duration<double>(end - start).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

int Pairs() {
  const char* n = std::getenv("ROLLKIT_CLI_PAIRS");
  return n != nullptr ? std::max(1, std::atoi(n)) : 21;
}

// The files the benchmarks run on, made once.
struct Files {
  TempDir dir;
  std::string csv;      // 10,000 rows
  std::string csv30;    // the first 30 of them
  std::string largest;  // the largest roster
  std::string cp437;    // its names as the program's text export
  std::string small;    // 100 names

  Files() {
    std::string rows = "Last Name,First Name,Grade,Email\r\n";
    const char* const odd[] = {"Wa\xC5\x82\xC4\x99sa", "Y\xC4\xB1lmaz", "O\xE2\x80\x99Neil",
                               "Dvo\xC5\x99\xC3\xA1k"};
    std::vector<std::string> names = bench::Names(10000);
    for (int i = 0; i < 10000; ++i) {
      const std::string& name = names[static_cast<std::size_t>(i)];
      std::string last = name.substr(0, name.find(','));
      std::string first = name.substr(name.find(',') + 2);
      if (i % 3 == 0) last = std::string(odd[i % 4]) + std::to_string(i);
      rows += "\"" + last + "\"," + first + ",7," + first + "." + std::to_string(i) + "@school.example\r\n";
    }
    csv = dir.File("class.csv");
    std::ofstream(csv, std::ios::binary) << rows;
    std::size_t end = 0;
    for (int line = 0; line < 31; ++line) end = rows.find('\n', end) + 1;
    csv30 = dir.File("class30.csv");
    std::ofstream(csv30, std::ios::binary) << rows.substr(0, end);

    auto list = bench::NameList(bench::Names(16380, 255));
    largest = dir.File("LARGEST.RST");
    bench::WriteRoster(largest, *list);
    cp437 = dir.File("LARGEST.TXT");
    std::ofstream(cp437, std::ios::binary) << NamesAsText(*list);

    small = dir.File("CLASS.RST");
    bench::WriteRoster(small, *bench::NameList(bench::Names(100)));
  }
};

Files& TheFiles() {
  static Files files;
  return files;
}

// Times `program` and `peer` in alternating pairs and reports both.
void RunPairs(benchmark::State& state, const std::vector<std::string>& program,
              const std::vector<std::string>& peer, const std::function<void()>& before_program = nullptr) {
  Files& f = TheFiles();
  std::vector<double> ours, theirs, ratios;
  for (auto _ : state) {
    for (int i = 0; i < Pairs(); ++i) {
      double a = 0, b = 0;
      if (i % 2 == 0) {
        if (before_program) before_program();
        a = TimeRun(program, f.dir.Path().string());
        b = TimeRun(peer, f.dir.Path().string());
      } else {
        b = TimeRun(peer, f.dir.Path().string());
        if (before_program) before_program();
        a = TimeRun(program, f.dir.Path().string());
      }
      ours.push_back(a);
      theirs.push_back(b);
      ratios.push_back(a / b);
    }
    state.SetIterationTime(Median(ours));
  }
  state.counters["program_ms"] = Median(ours) * 1e3;
  state.counters["peer_ms"] = Median(theirs) * 1e3;
  state.counters["ratio"] = Median(ratios);
}

void BM_CLI_ImportBesideIconv(benchmark::State& state) {
  Files& f = TheFiles();
  const std::string roster = f.dir.File("IMPORTED.RST");
  RunPairs(state, {Program(), "import", f.csv, roster},
           {"iconv", "-f", "UTF-8", "-t", "CP437//TRANSLIT", f.csv}, [&] { std::remove(roster.c_str()); });
}
BENCHMARK(BM_CLI_ImportBesideIconv)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CLI_ImportDryRunBesideIconv(benchmark::State& state) {
  Files& f = TheFiles();
  RunPairs(state, {Program(), "import", "--dry-run", f.csv, f.dir.File("DRY.RST")},
           {"iconv", "-f", "UTF-8", "-t", "CP437//TRANSLIT", f.csv});
}
BENCHMARK(BM_CLI_ImportDryRunBesideIconv)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CLI_Import30DryRunBesideIconv(benchmark::State& state) {
  Files& f = TheFiles();
  RunPairs(state, {Program(), "import", "--dry-run", f.csv30, f.dir.File("DRY30.RST")},
           {"iconv", "-f", "UTF-8", "-t", "CP437//TRANSLIT", f.csv30});
}
BENCHMARK(BM_CLI_Import30DryRunBesideIconv)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The 10,000-row workbook a spreadsheet program saved (bench/fixtures),
// imported, beside unzip -p of its sheet's part.
void BM_CLI_ImportWorkbookBesideUnzip(benchmark::State& state) {
  Files& f = TheFiles();
  const std::string workbook = std::string(ROLLKIT_BENCH_DIR) + "/fixtures/class_list_10000.xlsx";
  RunPairs(state, {Program(), "import", "--dry-run", workbook, f.dir.File("BOOK.RST")},
           {"unzip", "-p", workbook, "xl/worksheets/sheet1.xml"});
}
BENCHMARK(BM_CLI_ImportWorkbookBesideUnzip)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CLI_ExportLargestBesideIconv(benchmark::State& state) {
  Files& f = TheFiles();
  RunPairs(state, {Program(), "export", f.largest}, {"iconv", "-f", "CP437", "-t", "UTF-8", f.cp437});
}
BENCHMARK(BM_CLI_ExportLargestBesideIconv)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CLI_StartToExitBesideCat(benchmark::State& state) {
  Files& f = TheFiles();
  RunPairs(state, {Program(), "export", f.small}, {"cat", f.small});
}
BENCHMARK(BM_CLI_StartToExitBesideCat)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

constexpr char kTextToPdf[] = "/usr/lib/cups/filter/texttopdf";

void BM_CLI_PdfLargestBesideTexttopdf(benchmark::State& state) {
  if (::access(kTextToPdf, X_OK) != 0) {
    state.SkipWithError("cups-filters' texttopdf is not installed");
    return;
  }
  Files& f = TheFiles();
  // The sheet as the spooler's text filter gets it (UTF-8, without the line
  // end after the last page break), and the filter's settings for it.
  host::FakePrinter printer;
  printer.SetTextForm(host::PrinterText::Utf8);
  const host::FixedClock clock{{2026, 12, 18, 5}};
  auto list = bench::NameList(bench::Names(100));
  const std::vector<std::string> names(list->begin(), list->end());
  (void)PrintRosterSheet(
      printer, [](std::string_view) { return true; }, names, f.small, poAttendanceSheet, clock);
  std::string text = printer.Output();
  text.resize(text.size() - 2);
  const std::string sheet = f.dir.File("CLASS.txt");
  std::ofstream(sheet, std::ios::binary) << text;
  ::setenv("CHARSET", "utf-8", 1);
  ::setenv("CONTENT_TYPE", "text/plain", 1);
  ::setenv("PAPERSIZE", "a4", 1);
  RunPairs(state, {Program(), "print", f.small, "--sheet", "attendance", "--pdf", f.dir.File("CLASS.pdf")},
           {kTextToPdf, "1", "bench", "CLASS", "1", "", sheet});
}
BENCHMARK(BM_CLI_PdfLargestBesideTexttopdf)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
