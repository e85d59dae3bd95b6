// A random-input soak of the whole application: a long, seeded stream of
// keys, mouse events and resizes goes into the real RosterApp on the memory
// terminal, with a file printer and the current directory in a temporary
// folder. After every event the soak checks that the open list is sorted,
// free of duplicates and at most 100 names long, that the menu bar and the
// status line are on the screen, and that no file changed but through the
// commands that write files: Save, Save as Text File, the printer, and
// Delete a File (which may only remove).
//
// ROLLKIT_SOAK_SEED picks another seed and ROLLKIT_SOAK_EVENTS a longer or
// shorter run. A failure names the seed and the event, so that the same
// run can be replayed.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/file_printer.h"
#include "resources/commands.h"
#include "support/app_fixture.h"
#include "support/temp_dir.h"
#include "tv/desktop.h"
#include "tv/file_dialog.h"
#include "tv/history.h"
#include "tv/menu.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kDefaultSeed = 20261220;
constexpr long kDefaultEvents = 4000;
constexpr int kMaxNames = 100;

long EnvNumber(const char* name, long fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  return end != nullptr && *end == '\0' && value >= 0 ? value : fallback;
}

// --- Telling where a crash happened ----------------------------------------

// The seed and the event being handled, for a crash that ends the process
// before any check can speak.
volatile unsigned long crash_seed = 0;
volatile long crash_event = -1;

void WriteCrashNote() {
  char text[96];
  const int n =
      std::snprintf(text, sizeof text, "\nsoak: died at event %ld of seed %lu\n", crash_event, crash_seed);
  if (n > 0) (void)!::write(2, text, static_cast<std::size_t>(n));
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer reports its own findings and then calls this.
class CrashNote {
 public:
  CrashNote() { __sanitizer_set_death_callback(WriteCrashNote); }
  ~CrashNote() { __sanitizer_set_death_callback(nullptr); }
};
#else
extern "C" void OnFatalSignal(int signal_number) {
  WriteCrashNote();
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}
class CrashNote {
 public:
  CrashNote() {
    for (int s : kSignals) old_[Index(s)] = std::signal(s, OnFatalSignal);
  }
  ~CrashNote() {
    for (int s : kSignals) std::signal(s, old_[Index(s)]);
  }

 private:
  static constexpr int kSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
  static std::size_t Index(int s) {
    return static_cast<std::size_t>(std::find(std::begin(kSignals), std::end(kSignals), s) -
                                    std::begin(kSignals));
  }
  void (*old_[std::size(kSignals)])(int) = {};
};
#endif

// --- The files of the sandbox ------------------------------------------------

// A temporary folder that is the current directory while it lives:
//   ROOT/printer.out      the printer's file
//   ROOT/zone/            file dialogs may show this folder and below
//   ROOT/zone/work/       the current directory
// A file dialog can write or delete one folder above the one it shows (a
// name field holding "../NAME"), so keeping the dialogs inside zone/ keeps
// every write inside ROOT.
class Sandbox {
 public:
  Sandbox() : root_(temp_.Path()) {
    fs::create_directories(root_ / "zone" / "work");
    old_cwd_ = fs::current_path();
    fs::current_path(root_ / "zone" / "work");
  }
  ~Sandbox() {
    std::error_code ignored;
    fs::current_path(old_cwd_, ignored);
  }
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  const fs::path& Root() const { return root_; }
  std::string PrinterFile() const { return (root_ / "printer.out").string(); }
  // True when a file dialog showing `directory` (absolute, ending in '/')
  // stays where its writes land inside the sandbox.
  bool DialogMayShow(const std::string& directory) const {
    const std::string zone = (root_ / "zone").string() + "/";
    return directory.compare(0, zone.size(), zone) == 0;
  }

 private:
  TempDir temp_{"rollkit-soak"};
  fs::path root_;
  fs::path old_cwd_;
};

struct FileStamp {
  bool directory = false;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t mtime_ns = 0;
  bool operator==(const FileStamp&) const = default;
};
using Snapshot = std::map<std::string, FileStamp>;

Snapshot Scan(const fs::path& root) {
  Snapshot files;
  std::error_code error;
  for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0) continue;
    FileStamp stamp;
    stamp.directory = S_ISDIR(st.st_mode);
    stamp.inode = st.st_ino;
    stamp.size = static_cast<std::uint64_t>(st.st_size);
    stamp.mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    files[fs::relative(it->path(), root).string()] = stamp;
  }
  return files;
}

// The commands that may change files (CheckFiles tells what each may change).
enum class Writer { Save, Text, Print, Delete };

// --- The soak ----------------------------------------------------------------

class Soak;

// The application with its writing operations watched: each notes that it
// runs, so that the files it changes are put down to it.
class SoakApp : public RosterApp {
 public:
  SoakApp(Terminal& terminal, Services services, Soak& soak)
      : RosterApp(terminal, ProgramResources(), services), soak_(soak) {}

  SaveOutcome SaveRoster(RosterDocument& document) override;
  void SaveRosterAsText() override;
  void PrintRoster() override;
  void PrintOrderForm() override;
  void DeleteFileCommand() override;

 private:
  Soak& soak_;
};

class Soak {
 public:
  Soak(std::uint32_t seed, long events) : seed_(seed), budget_(events), rng_(seed) {}

  // Runs the whole soak; failures are reported through gtest.
  void Run();

  // Brackets a writing command: files it changes count as its own.
  class Scope {
   public:
    Scope(Soak& soak, Writer writer) : soak_(soak), writer_(writer) {
      soak_.active_.insert(writer_);
      ++soak_.ran_[writer_];
    }
    ~Scope() {
      // The command runs in the handling of the event after the last one
      // checked.
      soak_.CheckFiles(soak_.checked_ + 1);
      soak_.active_.erase(soak_.active_.find(writer_));
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    Soak& soak_;
    Writer writer_;
  };

 private:
  struct Step {
    std::string what;
    std::function<void(MemoryTerminal&)> push;
  };

  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  bool Chance(int percent) { return Pick(100) < percent; }
  TKeyCode PrintableKey();
  std::vector<Step> NextSteps();
  void OnDry();
  // The checks after event `event` (1 for the first) was handled.
  void Check(long event);
  void CheckFiles(long event);
  void Fail(const std::string& what, long event);
  std::string Where(long event) const;

  Sandbox sandbox_;
  const std::uint32_t seed_;
  const long budget_;
  std::mt19937 rng_;
  MemoryTerminal term_{80, 25};
  host::FakeFreeSpace free_space_{std::uint64_t{1} << 34};
  host::FixedClock clock_{{2026, 12, 18, 5}};
  std::unique_ptr<host::FilePrinter> printer_;

  long sent_ = 0;         // events pushed into the script so far
  long checked_ = 0;      // the last event whose checks ran
  int ending_tries_ = 0;  // rounds of the quit sequence pushed
  bool failed_ = false;
  // The events pushed lately (a long burst goes in at once), by number.
  std::deque<std::pair<long, std::string>> recent_;
  Snapshot files_;
  std::multiset<Writer> active_;
  std::map<Writer, int> ran_;
  // What the run reached, told at its end.
  int starts_ = 0;
  int most_names_ = 0;
  int resizes_ = 0;
  int dialogs_called_back_ = 0;
  int files_changed_ = 0;
};

SaveOutcome SoakApp::SaveRoster(RosterDocument& document) {
  Soak::Scope scope(soak_, Writer::Save);
  return RosterApp::SaveRoster(document);
}
void SoakApp::SaveRosterAsText() {
  Soak::Scope scope(soak_, Writer::Text);
  RosterApp::SaveRosterAsText();
}
void SoakApp::PrintRoster() {
  Soak::Scope scope(soak_, Writer::Print);
  RosterApp::PrintRoster();
}
void SoakApp::PrintOrderForm() {
  Soak::Scope scope(soak_, Writer::Print);
  RosterApp::PrintOrderForm();
}
void SoakApp::DeleteFileCommand() {
  Soak::Scope scope(soak_, Writer::Delete);
  RosterApp::DeleteFileCommand();
}

std::string Soak::Where(long event) const {
  std::ostringstream out;
  out << "seed " << seed_ << " (ROLLKIT_SOAK_SEED=" << seed_ << "), event " << event << " of " << budget_
      << "; the last events:";
  for (const auto& [number, what] : recent_)
    if (number > event - 12 && number <= event) out << "\n  " << number << ": " << what;
  out << "\nthe screen:\n" << term_.Dump();
  return out.str();
}

void Soak::Fail(const std::string& what, long event) {
  if (failed_) return;
  failed_ = true;
  ADD_FAILURE() << what << "\nat " << Where(event);
}

TKeyCode Soak::PrintableKey() {
  // Letters most, then what names hold, then bytes above 127 (sorted as
  // unsigned) and wildcards. No '/': a typed path could leave the sandbox.
  static const std::string common = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  static const std::string other = "0123456789 ,.-'*?";
  static const std::uint8_t high[] = {0x81, 0x82, 0x84, 0x8E, 0x94, 0x99, 0x9A, 0xA4, 0xA5, 0xE1, 0xFE};
  const int kind = Pick(10);
  if (kind < 7)
    return static_cast<TKeyCode>(common[static_cast<std::size_t>(Pick(static_cast<int>(common.size())))]);
  if (kind < 9) {
    const char c = other[static_cast<std::size_t>(Pick(static_cast<int>(other.size())))];
    return c == ' ' ? kbSpace : static_cast<TKeyCode>(static_cast<std::uint8_t>(c));
  }
  return high[Pick(static_cast<int>(std::size(high)))];
}

std::vector<Soak::Step> Soak::NextSteps() {
  auto key = [](std::string what, TKeyCode code, std::uint16_t shift = 0) {
    return Step{std::move(what), [code, shift](MemoryTerminal& t) { t.PushKey(code, shift); }};
  };
  auto hex = [](TKeyCode code) {
    char text[16];
    std::snprintf(text, sizeof text, "key %04X", code);
    return std::string(text);
  };
  const TPoint size = term_.Size();
  const int roll = Pick(1000);
  if (roll < 280) {
    const TKeyCode k = PrintableKey();
    return {key(hex(k), k)};
  }
  auto typed_name = [&](std::vector<Step>& steps) {
    const int length = 1 + Pick(14);
    for (int i = 0; i < length; ++i) {
      const TKeyCode k = PrintableKey();
      steps.push_back(key(hex(k), k));
    }
    steps.push_back(key("Enter", kbEnter));
  };
  if (roll < 350) {
    // A name typed and confirmed.
    std::vector<Step> steps;
    typed_name(steps);
    return steps;
  }
  if (roll < 360) {
    // A long series of names, each after the Add button's Alt+A (which an
    // open input box ignores): what fills a roster to its limit and past.
    std::vector<Step> steps;
    const int names = 40 + Pick(90);
    for (int n = 0; n < names; ++n) {
      steps.push_back(key("Alt+A", kbAltA));
      typed_name(steps);
    }
    return steps;
  }
  if (roll < 375) {
    // A command picked from a menu by its hot letter.
    static const std::string file = "NOWSTDPF";
    if (Chance(10)) return {key("Alt+H", kbAltH), key("h", 'h')};
    const char c = file[static_cast<std::size_t>(Pick(static_cast<int>(file.size())))];
    return {key("Alt+F", kbAltF), key(std::string(1, c), static_cast<TKeyCode>(c))};
  }
  if (roll < 465) return {key("Enter", kbEnter)};
  if (roll < 500) return {key("Esc", kbEsc)};
  if (roll < 550) return {Chance(70) ? key("Tab", kbTab) : key("Shift+Tab", kbShiftTab, kbShift)};
  if (roll < 650) {
    static const TKeyCode arrows[] = {kbUp, kbDown, kbLeft, kbRight};
    const TKeyCode k = arrows[Pick(4)];
    return {key(hex(k), k)};
  }
  if (roll < 690) {
    static const TKeyCode moves[] = {kbHome,     kbEnd,     kbPgUp,     kbPgDn,
                                     kbCtrlHome, kbCtrlEnd, kbCtrlPgUp, kbCtrlPgDn};
    const TKeyCode k = moves[Pick(8)];
    return {key(hex(k), k)};
  }
  if (roll < 720) {
    static const TKeyCode edits[] = {kbBack, kbDel, kbIns, kbSpace};
    const TKeyCode k = edits[Pick(4)];
    return {key(hex(k), k)};
  }
  if (roll < 735) {
    const TKeyCode k = static_cast<TKeyCode>(kbCtrlA + Pick(26));
    return {key(hex(k) + " with Ctrl", k, kbCtrlShift)};
  }
  if (roll < 790) {
    // The program's own F-keys come up more often than the rest.
    static const TKeyCode fkeys[] = {kbF1,  kbF2, kbF3, kbF5, kbF10, kbF2, kbF3,  kbF5,
                                     kbF10, kbF4, kbF6, kbF7, kbF8,  kbF9, kbF11, kbF12};
    const TKeyCode k = fkeys[Pick(static_cast<int>(std::size(fkeys)))];
    return {key(hex(k), k)};
  }
  if (roll < 860) {
    // Alt+letters: the menus' and buttons' hot letters most; never Alt+X,
    // which would end the run at once.
    static const std::string hot = "AEDCSNWFHOTPAEDCSNWF";
    const char c = Chance(80) ? hot[static_cast<std::size_t>(Pick(static_cast<int>(hot.size())))]
                              : static_cast<char>('A' + Pick(26));
    if (c == 'X') return {key("Alt+A", kbAltA)};
    return {key(std::string("Alt+") + c, GetAltCode(c))};
  }
  const int x = Pick(std::max(1, size.x));
  const int y = Pick(std::max(1, size.y));
  const std::string at = " at " + std::to_string(x) + "," + std::to_string(y);
  if (roll < 950) {
    const int kind = Pick(10);
    if (kind < 6) return {Step{"click" + at, [x, y](MemoryTerminal& t) { t.Click(x, y); }}};
    if (kind < 8) return {Step{"double click" + at, [x, y](MemoryTerminal& t) { t.DoubleClick(x, y); }}};
    if (kind < 9)
      return {Step{"right click" + at, [x, y](MemoryTerminal& t) { t.Click(x, y, mbRightButton); }}};
    const TPoint to{Pick(std::max(1, size.x)), Pick(std::max(1, size.y))};
    return {Step{"drag" + at + " to " + std::to_string(to.x) + "," + std::to_string(to.y),
                 [x, y, to](MemoryTerminal& t) {
                   t.Drag({x, y}, to);
                 }}};
  }
  if (roll < 990) {
    const std::uint8_t direction = Chance(50) ? mwUp : mwDown;
    return {Step{std::string("wheel ") + (direction == mwUp ? "up" : "down") + at,
                 [x, y, direction](MemoryTerminal& t) { t.Wheel(x, y, direction); }}};
  }
  // Now and then the terminal changes size, and half the time goes back.
  const int w = Chance(50) ? 80 : 20 + Pick(101);
  const int h = w == 80 ? 25 : 8 + Pick(43);
  return {Step{"resize to " + std::to_string(w) + "x" + std::to_string(h), [this, w, h](MemoryTerminal& t) {
                 ++resizes_;
                 t.PushResize(w, h);
               }}};
}

void Soak::OnDry() {
  if (sent_ < budget_ && !failed_) {
    std::vector<Step> steps;
    // A file dialog that came to show a folder outside the zone is closed
    // before it gets anything else.
    bool outside = false;
    if (Desktop != nullptr)
      for (const auto& view : Desktop->Subviews())
        if (auto* dialog = dynamic_cast<TFileDialog*>(view.get()))
          outside = outside || !sandbox_.DialogMayShow(dialog->Directory());
    if (outside) {
      ++dialogs_called_back_;
      steps.push_back(Step{"Esc (a file dialog left the zone)", [](MemoryTerminal& t) { t.PushKey(kbEsc); }});
    } else {
      steps = NextSteps();
    }
    if (static_cast<long>(steps.size()) > budget_ - sent_)
      steps.resize(static_cast<std::size_t>(budget_ - sent_));
    for (Step& step : steps) {
      ++sent_;
      recent_.emplace_back(sent_, step.what);
      if (recent_.size() > 2000) recent_.pop_front();
      step.push(term_);
      term_.PushCall([this, event = sent_] { Check(event); });
    }
    return;
  }
  // The budget is spent: back to the main loop, and out.
  if (++ending_tries_ > 40)
    throw std::runtime_error("the program did not come back to its main loop to quit");
  for (int i = 0; i < 5; ++i) term_.PushKey(kbEsc);
  term_.PushEvent(TEvent::Command(cmQuit));
  term_.PushKey('n');  // "File modified, save?": No
}

void Soak::Check(long event) {
  checked_ = event;
  crash_event = event + 1;
  if (failed_) return;
  if (RosterWindow* window = Desktop != nullptr ? FindRosterWindow(*Desktop) : nullptr) {
    const TStringCollection& list = window->Document().StudentList();
    most_names_ = std::max(most_names_, list.Count());
    if (list.Count() > kMaxNames)
      return Fail("the list holds " + std::to_string(list.Count()) + " names", event);
    for (int i = 1; i < list.Count(); ++i) {
      const std::string& a = list.At(i - 1);
      const std::string& b = list.At(i);
      // Byte by byte as unsigned, a name before every longer one it starts.
      const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
      if (c > 0 || (c == 0 && a.size() >= b.size()))
        return Fail("the list is out of order or holds a name twice at " + std::to_string(i) + ": \"" + a +
                        "\" then \"" + b + "\"",
                    event);
    }
  }
  const TPoint size = term_.Size();
  // A dropped menu that needs more rows than the screen has moves up over
  // the bars (its shadow one row lower); elsewhere they must show.
  auto covered = [](int row) {
    if (Application == nullptr) return false;
    for (const auto& view : Application->Subviews())
      if (dynamic_cast<TMenuBox*>(view.get()) != nullptr) {
        const TRect r = view->GetBounds();
        if (row >= r.a.y && row <= r.b.y) return true;
      }
    return false;
  };
  if (size.x >= 12) {
    const std::string top = term_.Row(0);
    if (!covered(0) && (top.find("File") == std::string::npos || top.find("Help") == std::string::npos))
      return Fail("the menu bar is not on the first row", event);
    if (!covered(size.y - 1) && term_.Row(size.y - 1).find("F10 Menu") == std::string::npos)
      return Fail("the status line is not on the last row", event);
  }
  CheckFiles(event);
}

void Soak::CheckFiles(long event) {
  if (failed_) return;
  Snapshot now = Scan(sandbox_.Root());
  const std::string printer = "printer.out";
  const bool saving = active_.contains(Writer::Save) || active_.contains(Writer::Text);
  const bool printing = active_.contains(Writer::Print);
  const bool deleting = active_.contains(Writer::Delete);
  std::string wrong;
  for (const auto& [name, stamp] : now) {
    auto before = files_.find(name);
    // A folder changes whenever a file in it comes or goes; only a new
    // folder counts.
    if (before != files_.end() && (before->second == stamp || (stamp.directory && before->second.directory)))
      continue;
    ++files_changed_;
    const bool allowed = !stamp.directory && (name == printer ? printing : saving);
    if (!allowed) wrong += "\n  " + name + (before == files_.end() ? " appeared" : " changed");
  }
  for (const auto& [name, stamp] : files_) {
    if (now.contains(name)) continue;
    ++files_changed_;
    if (!deleting || stamp.directory) wrong += "\n  " + name + " went";
  }
  files_ = std::move(now);
  if (!wrong.empty()) Fail("files changed outside the commands that write them:" + wrong, event);
}

void Soak::Run() {
  CrashNote note;
  crash_seed = seed_;
  std::fprintf(stderr, "soak: seed %u, %ld events, in %s\n", seed_, budget_, sandbox_.Root().c_str());
  ClearHistory();
  printer_ = std::make_unique<host::FilePrinter>(sandbox_.PrinterFile());
  files_ = Scan(sandbox_.Root());
  term_.SetOnDry([this] { OnDry(); });
  const RosterApp::Services services{free_space_, clock_, *printer_};
  try {
    // A quit chosen by the random keys (the File menu's Exit) starts the
    // program again until the events are spent.
    while (!failed_ && (starts_ == 0 || sent_ < budget_)) {
      ++starts_;
      SoakApp app(term_, services, *this);
      app.Run();
      // The screen still shows the last frame before the quit; only the
      // files can be looked at.
      CheckFiles(checked_);
    }
  } catch (const std::exception& e) {
    Fail(std::string("exception: ") + e.what(), checked_ + 1);
  }
  crash_event = -1;
  std::fprintf(stderr,
               "soak: %ld events, %d starts, at most %d names, %d resizes, %d saves, %d text exports, "
               "%d printouts, %d deletions, %d file changes, %d file dialogs called back\n",
               sent_, starts_, most_names_, resizes_, ran_[Writer::Save], ran_[Writer::Text],
               ran_[Writer::Print], ran_[Writer::Delete], files_changed_, dialogs_called_back_);
}

TEST(Soak, RandomInputKeepsTheListTheScreenAndTheFilesSound) {
  const auto seed = static_cast<std::uint32_t>(EnvNumber("ROLLKIT_SOAK_SEED", kDefaultSeed));
  const long events = EnvNumber("ROLLKIT_SOAK_EVENTS", kDefaultEvents);
  Soak soak(seed, events);
  soak.Run();
}

}  // namespace
