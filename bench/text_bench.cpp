// Code page 437 conversion of imported names: a class list of 10,000 rows in
// UTF-8, a third of them with letters code page 437 has only through
// transliteration, converted one row at a time as an import does it.

#include <benchmark/benchmark.h>

#include <string>
#include <thread>
#include <vector>

#include "text/transliterate.h"

namespace {

std::vector<std::string> ImportRows() {
  const char* const last[] = {"Wałęsa", "Müller", "Yılmaz", "Nguyễn", "Smith", "O’Brien", "Dvořák", "García"};
  const char* const first[] = {"Łucja", "Ayşe", "Zoë", "Søren", "John", "Chloé", "Jiří", "Ana"};
  std::vector<std::string> rows;
  rows.reserve(10000);
  for (int i = 0; i < 10000; ++i) rows.push_back(std::string(last[i % 8]) + ", " + first[(i / 8) % 8]);
  return rows;
}

void BM_TransliterateImport(benchmark::State& state) {
  const std::vector<std::string> rows = ImportRows();
  for (auto _ : state) {
    int refused = 0;
    for (const std::string& row : rows) {
      text::Cp437Conversion converted = text::ToCp437(row);
      refused += converted.refused;
      benchmark::DoNotOptimize(converted.text.data());
    }
    benchmark::DoNotOptimize(refused);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rows.size()));
}
BENCHMARK(BM_TransliterateImport)->Unit(benchmark::kMillisecond);

// The same import on a fresh thread each time, which starts without any
// transliteration remembered: the first import of a run pays for opening the
// converter and asking it about each new character once.
void BM_TransliterateImportFirstTime(benchmark::State& state) {
  const std::vector<std::string> rows = ImportRows();
  for (auto _ : state) {
    std::thread([&rows] {
      for (const std::string& row : rows) benchmark::DoNotOptimize(text::ToCp437(row).text.data());
    }).join();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rows.size()));
}
BENCHMARK(BM_TransliterateImportFirstTime)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
