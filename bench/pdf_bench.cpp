// The largest printout, the attendance sheet of 100 names (three pages), as
// a PDF inside the process: the whole job as the program runs it (the
// printer's test, the drawing, the file written and flushed), and the
// drawing alone. The first job of a process, which loads the drawing
// libraries and the fonts, is timed once and shown as `first_job_ms`.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_support.h"
#include "host/pdf_printer.h"
#include "host/pdf_render.h"
#include "print/print_option.h"
#include "print/roster_sheet.h"

namespace {

// The printout's bytes, as the program sends them to a printer: the
// attendance sheet of 100 names, some with accented letters.
std::string LargestPrintout() {
  std::vector<std::string> names = bench::Names(98);
  names.push_back("M\x81ller, J\x81rgen");
  names.push_back(
      "N\xA3\xA4"
      "ez, Zo\x89");
  auto list = bench::NameList(names);
  const std::vector<std::string> sorted(list->begin(), list->end());
  host::FakePrinter printer;
  const host::FixedClock clock{{2026, 12, 18, 5}};
  PrintRosterSheet(
      printer, [](std::string_view) { return true; }, sorted, "/r/CLASS.RST", poAttendanceSheet, clock);
  return printer.Output();
}

struct PdfFixture {
  TempDir dir{"rollkit-pdf-bench"};
  std::string bytes = LargestPrintout();
  std::string path = dir.File("CLASS.pdf");
  double first_job_ms = 0;
  std::string error;

  PdfFixture() {
    ::setenv("PAPERSIZE", "a4", 1);
    const auto start = std::chrono::steady_clock::now();
    if (!Job()) return;
    first_job_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  bool Job() {
    host::PdfPrinter printer(path);
    if (!printer.BeginJob("Roster CLASS") || printer.Write(bytes) != bytes.size() || !printer.EndJob()) {
      error = printer.LastError();
      return false;
    }
    return true;
  }
};

PdfFixture& Fixture() {
  static PdfFixture fixture;
  return fixture;
}

void BM_PdfLargestPrintout(benchmark::State& state) {
  PdfFixture& f = Fixture();
  if (!f.error.empty()) {
    state.SkipWithError(f.error.c_str());
    return;
  }
  for (auto _ : state) {
    if (!f.Job()) {
      state.SkipWithError(f.error.c_str());
      return;
    }
  }
  state.counters["first_job_ms"] = f.first_job_ms;
  state.counters["pdf_bytes"] = static_cast<double>(std::filesystem::file_size(f.path));
}
BENCHMARK(BM_PdfLargestPrintout)->Unit(benchmark::kMillisecond);

void BM_PdfDrawLargestPrintout(benchmark::State& state) {
  PdfFixture& f = Fixture();
  if (!f.error.empty()) {
    state.SkipWithError(f.error.c_str());
    return;
  }
  const std::vector<host::PrintedPage> pages = host::PrintedPages(f.bytes);
  const host::PaperSize a4{"a4", 595.276, 841.89};
  std::string pdf, error;
  for (auto _ : state) {
    if (!host::RenderPdf(pages, a4, "Roster CLASS", pdf, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  state.counters["pages"] = static_cast<double>(pages.size());
}
BENCHMARK(BM_PdfDrawLargestPrintout)->Unit(benchmark::kMillisecond);

}  // namespace
