#pragma once

// What the program's benchmarks share: roster names and roster files written
// by the program's own writer, and the application on a memory terminal with
// its real forms and fake host services. Temporary directories come from the
// tests' TempDir.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/roster_app.h"
#include "resources/forms.h"
#include "roster/model/roster_file.h"
#include "support/fake_printer.h"
#include "support/fake_services.h"
#include "support/temp_dir.h"
#include "tv/stream/buf_stream.h"
#include "tv/stream/memory_stream.h"
#include "tv/stream/resource_file.h"
#include "tv/terminal/memory_terminal.h"

namespace bench {

// A bracketed paste as a terminal sends it: `size` bytes of a class list
// ("Student0, Ann", one name a line ended by CR, as terminals paste line
// breaks) between the paste's start and end marks.
inline std::string BracketedPaste(std::size_t size) {
  std::string text;
  for (int i = 0; text.size() < size; ++i) text += "Student" + std::to_string(i) + ", Ann\r";
  text.resize(size);
  return "\x1b[200~" + text + "\x1b[201~";
}

// Makes `dir` the current directory while it lives.
class InDirectory {
 public:
  explicit InDirectory(const std::string& dir) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~InDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(old_, ignored);
  }
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  std::filesystem::path old_;
};

// `count` different names "Last, First", each `length` characters long when
// length is above the natural one (padded with letters), in sorted order
// once inserted.
inline std::vector<std::string> Names(int count, std::size_t length = 0) {
  static const char* const last[] = {"Adams",  "Baker", "Chavez", "Dunn",  "Evans", "Fischer", "Garcia",
                                     "Hughes", "Ito",   "Jones",  "Kowal", "Lopez", "Moreau",  "Nakamura"};
  static const char* const first[] = {"Ann", "Ben", "Cleo", "Dev", "Eli", "Fay", "Gus", "Hana"};
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    char number[16];
    std::snprintf(number, sizeof number, "%05d", i);
    std::string name = std::string(last[i % 14]) + (i >= 14 * 8 ? number : "") + ", " + first[(i / 14) % 8];
    if (name.size() < length) {
      name.push_back(' ');
      while (name.size() < length) name.push_back(static_cast<char>('a' + name.size() % 26));
    }
    names.push_back(name);
  }
  return names;
}

inline std::unique_ptr<TStringCollection> NameList(const std::vector<std::string>& names) {
  auto list = std::make_unique<TStringCollection>(static_cast<int>(names.size()), 0);
  list->SetDuplicates(false);
  for (const std::string& n : names) list->Insert(n);
  return list;
}

// Writes a roster file with the program's writer; throws when it fails.
inline void WriteRoster(const std::string& path, const TStringCollection& list) {
  RegisterProgramTypes();
  TBufStream out(path, stCreate);
  WriteRosterFile(out, list);
  if (out.Status() != stOk || !out.Close()) throw std::runtime_error("cannot write " + path);
}

// The program's resource data, built in memory by the code that builds the
// program's own.
inline std::unique_ptr<TResourceFile> ProgramResourceData() { return InMemoryProgramResources(); }

// The application on a memory terminal, its greeting closed, outside any
// event loop: a benchmark hands it events and composes its screen directly.
struct MemoryApp {
  MemoryTerminal term;
  host::FakeFreeSpace free_space{std::uint64_t{1} << 34};
  host::FixedClock clock{{2026, 12, 18, 5}};
  host::FakePrinter printer;
  std::unique_ptr<RosterApp> app;

  MemoryApp(int width, int height) : term(width, height) {
    term.PushKey(kbEnter);
    app = std::make_unique<RosterApp>(term, ProgramResourceData(),
                                      RosterApp::Services{free_space, clock, printer});
  }
  // Delivers one key as the main loop would.
  void Key(TKeyCode code) {
    TEvent event = TEvent::Key(code);
    app->HandleEvent(event);
  }
};

}  // namespace bench
