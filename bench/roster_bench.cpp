// The program's work inside the process: composing a whole 80x25 screen
// with a full roster window, a focus move in the list, the largest roster
// the file format allows (16,380 names of 255 characters) opened, shown,
// saved and scrolled through, and a class list pasted into a roster window.

#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.h"
#include "resources/commands.h"
#include "roster/open_save.h"
#include "roster/roster_window.h"
#include "tv/desktop.h"

namespace {

constexpr int kLargestCount = kMaxCollectionSize;  // 16,380
constexpr std::size_t kLongestName = 255;

// Opens the roster file at `path` as the program does once its file dialog
// has named it: reads the file and puts a roster window around it on the
// desktop. Returns the window, or null when the file could not be read.
RosterWindow* OpenRoster(RosterApp& app, const std::string& path) {
  RosterLoadResult result = LoadRosterFile(path);
  if (result.outcome != RosterLoadOutcome::Opened) return nullptr;
  TRect bounds = app.GetExtent();
  bounds.Grow(-1, -1);
  RosterWindow* window =
      Desktop->Insert(std::make_unique<RosterWindow>(bounds, "CLASS.RST", std::move(result.document), app));
  app.UpdateCommands();
  return window;
}

// The largest roster, written once per run of the benchmark program.
const std::string& LargestRosterFile() {
  static TempDir dir;
  static const std::string path = [] {
    const std::string p = dir.File("LARGEST.RST");
    bench::WriteRoster(p, *bench::NameList(bench::Names(kLargestCount, kLongestName)));
    return p;
  }();
  return path;
}

const std::string& HundredNamesFile() {
  static TempDir dir;
  static const std::string path = [] {
    const std::string p = dir.File("CLASS.RST");
    bench::WriteRoster(p, *bench::NameList(bench::Names(100)));
    return p;
  }();
  return path;
}

// A whole redraw of the program's 80x25 screen into its screen buffer, with
// a roster window full of names on the desktop.
void BM_ComposeRosterScreen(benchmark::State& state) {
  bench::MemoryApp m(80, 25);
  if (OpenRoster(*m.app, HundredNamesFile()) == nullptr) return state.SkipWithError("cannot open the roster");
  for (auto _ : state) {
    m.app->Compose();
    benchmark::DoNotOptimize(m.app->ScreenCells().At(40, 12));
  }
  state.counters["cells"] = 80 * 25;
}
BENCHMARK(BM_ComposeRosterScreen)->Unit(benchmark::kMicrosecond);

// Down then Up in the list of 100 names, each composed and shown: the
// "cells" counter is what one focus move changes on the screen (the
// end-to-end benchmark divides its bytes by it).
void BM_FocusMove(benchmark::State& state) {
  bench::MemoryApp m(80, 25);
  RosterWindow* window = OpenRoster(*m.app, HundredNamesFile());
  if (window == nullptr) return state.SkipWithError("cannot open the roster");
  m.app->Flush();
  std::size_t changed = 0;
  std::size_t moves = 0;
  bool down = true;
  for (auto _ : state) {
    m.Key(down ? kbDown : kbUp);
    m.app->Flush();
    changed += m.term.LastChangedCells();
    ++moves;
    down = !down;
  }
  if (window->ListBox->focused > 1) state.SkipWithError("the keys did not reach the list");
  state.counters["cells"] = static_cast<double>(changed) / static_cast<double>(moves);
}
BENCHMARK(BM_FocusMove)->Unit(benchmark::kMicrosecond);

// Reading the largest roster file, building its window and showing it.
void BM_OpenAndShowLargestRoster(benchmark::State& state) {
  const std::string& path = LargestRosterFile();
  bench::MemoryApp m(80, 25);
  for (auto _ : state) {
    RosterWindow* window = OpenRoster(*m.app, path);
    if (window == nullptr) return state.SkipWithError("cannot open the roster");
    m.app->Flush();
    state.PauseTiming();
    Desktop->Delete(window);
    m.app->Flush();
    state.ResumeTiming();
  }
  state.counters["names"] = kLargestCount;
}
BENCHMARK(BM_OpenAndShowLargestRoster)->Unit(benchmark::kMillisecond);

// Writing the largest roster as Save does (the free-space check, the file
// written anew and renamed over the old one); with the data handed to the
// disk (fsync) as the program does, and without, to tell the disk's share.
class NoSyncCalls : public host::FileCalls {
 public:
  int Sync(int) override { return 0; }
  int SyncDirectory(const std::string&) override { return 0; }
};

void BM_SaveLargestRoster(benchmark::State& state) {
  const bool sync = state.range(0) != 0;
  TempDir dir;
  bench::MemoryApp m(80, 25);
  RosterWindow* window = OpenRoster(*m.app, LargestRosterFile());
  if (window == nullptr) return state.SkipWithError("cannot open the roster");
  NoSyncCalls no_sync;
  host::FileCalls& calls = sync ? host::SystemFileCalls() : no_sync;
  const std::string target = dir.File("SAVED.RST");
  window->Document().FileName = target;
  // The file read is not the one saved to: nothing is known of the target
  // yet, so the first save has nothing to check it against.
  window->Document().Identity = host::FileIdentity{};
  for (auto _ : state) {
    if (SaveRoster(window->Document(), m.app->FreeSpace(), calls) != SaveOutcome::Saved)
      return state.SkipWithError("save failed");
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(target));
}
BENCHMARK(BM_SaveLargestRoster)->Arg(1)->Arg(0)->ArgNames({"fsync"})->Unit(benchmark::kMillisecond);

// Page Down from the first name to the last, the screen composed and shown
// after every key; "pages" is the number of keys, and the time per page is
// the total divided by it.
void BM_ScrollLargestRoster(benchmark::State& state) {
  bench::MemoryApp m(80, 25);
  RosterWindow* window = OpenRoster(*m.app, LargestRosterFile());
  if (window == nullptr) return state.SkipWithError("cannot open the roster");
  TListBox& list = *window->ListBox;
  int pages = 0;
  for (auto _ : state) {
    state.PauseTiming();
    list.FocusItem(0);
    m.app->Flush();
    state.ResumeTiming();
    pages = 0;
    while (list.focused < list.range - 1) {
      m.Key(kbPgDn);
      m.app->Flush();
      ++pages;
      if (pages > kLargestCount) return state.SkipWithError("Page Down does not reach the end");
    }
  }
  state.counters["pages"] = pages;
  // Seconds per key, shown with a unit prefix (u for microseconds).
  state.counters["per_page"] =
      benchmark::Counter(pages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ScrollLargestRoster)->Unit(benchmark::kMillisecond);

// Ctrl+PgDn (to the last name) and Ctrl+PgUp (to the first) in turn, each
// composed and shown.
void BM_JumpThroughLargestRoster(benchmark::State& state) {
  bench::MemoryApp m(80, 25);
  RosterWindow* window = OpenRoster(*m.app, LargestRosterFile());
  if (window == nullptr) return state.SkipWithError("cannot open the roster");
  bool to_end = true;
  for (auto _ : state) {
    m.Key(to_end ? kbCtrlPgDn : kbCtrlPgUp);
    m.app->Flush();
    to_end = !to_end;
  }
  if (window->ListBox->focused != 0 && window->ListBox->focused != kLargestCount - 1)
    state.SkipWithError("the keys did not reach the ends of the list");
}
BENCHMARK(BM_JumpThroughLargestRoster)->Unit(benchmark::kMicrosecond);

// A bracketed paste into an empty roster window, from its bytes as the
// terminal reads them to the screen shown with the names in the list: the
// real key decoder, the one evPaste, the names added by the Add rules, the
// message box shown and answered, and the window shown again. Argument: the
// pasted text's bytes (100 names of about 15 bytes, and 1 MiB, of which the
// first 100 names go in and the rest are counted).
void BM_PasteIntoRosterWindow(benchmark::State& state) {
  const std::size_t size = static_cast<std::size_t>(state.range(0));
  const std::string bytes = bench::BracketedPaste(size);
  bench::MemoryApp m(80, 25);
  TRect bounds = m.app->GetExtent();
  bounds.Grow(-1, -1);
  int added = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto document =
        std::make_unique<RosterDocument>(std::make_unique<TStringCollection>(45, 15), "CLASS.RST");
    RosterWindow* window =
        Desktop->Insert(std::make_unique<RosterWindow>(bounds, "CLASS.RST", std::move(document), *m.app));
    m.app->UpdateCommands();
    m.app->Flush();
    state.ResumeTiming();
    m.term.PushBytes(bytes);
    m.term.PushKey(kbEnter);  // the message's OK
    TEvent event;
    m.app->GetEvent(event);
    if (event.what != evPaste) return state.SkipWithError("the paste did not arrive as one event");
    m.app->HandleEvent(event);
    m.app->Flush();
    state.PauseTiming();
    added = window->Document().Count();
    Desktop->Delete(window);
    state.ResumeTiming();
  }
  if (added != kMaxStudents) state.SkipWithError("the pasted names did not go in");
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_PasteIntoRosterWindow)->Arg(1500)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
