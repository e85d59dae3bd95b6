#pragma once

// What the end-to-end tests share: the built program started in a tmux pane
// of a given size, terminal type and locale, in a temporary directory, with
// a file as its printer; its process id, standard error and exit code kept in
// files beside the working directory; and the roster files read and written
// with the program's own roster format.
//
// The pane runs a small shell script: it prints a line, runs the program
// (with `exec`, so that the recorded process id is the program's), records
// the exit code, prints another line and stays open, so that the screen
// after the program's end can be read: it reads the terminal until the
// terminal goes away, so that nothing outlives the session. The script traps
// the hang-up and termination signals, so that it outlives a closed terminal
// long enough to record the code.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/tmux_session.h"
#include "roster/model/roster_file.h"
#include "roster/model/setting_record.h"
#include "support/private_home.h"
#include "support/temp_dir.h"
#include "text/cp437.h"
#include "tv/stream/buf_stream.h"
#include "tv/stream/string_collection.h"

namespace e2e {

// The lines the pane's script prints before and after the program.
inline constexpr char kBeforeLine[] = "shell-before-rollkit";
inline constexpr char kAfterLine[] = "shell-after-rollkit";
// Shown by the greeting that opens every run.
inline constexpr char kGreeting[] = "WELCOME TO THE CLASSROLLKIT!";

// Whether a terminal type can switch to an alternate screen (xterm can, the
// Linux console cannot).
enum class Screens { NormalAndAlternate, NormalOnly };

struct Terminal {
  std::string term;
  std::string locale;  // LANG and LC_ALL
  int width = 80;
  int height = 25;
};

inline const Terminal kXtermUtf8{"xterm-256color", "C.UTF-8"};

inline std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream types of a roster file: the header record and the list.
inline void RegisterRosterTypes() {
  static std::once_flag registered;
  std::call_once(registered, [] {
    RegisterSettingRecord();
    RegisterObjects();
  });
}

// The names of a roster file as UTF-8 text, read with the program's reader;
// nullopt when the file is not a whole roster file.
inline std::optional<std::vector<std::string>> ReadRosterNames(const std::filesystem::path& path) {
  RegisterRosterTypes();
  TBufStream stream(path.string(), stOpenRead, 1024);
  if (stream.Status() != stOk) return std::nullopt;
  RosterReadResult read = ReadRosterFile(stream);
  if (read.outcome != RosterReadOutcome::Ok) return std::nullopt;
  std::vector<std::string> names;
  read.list->ForEach([&](const std::string& name) { names.push_back(text::Cp437ToUtf8(name)); });
  return names;
}

// Writes a roster file of `names` (UTF-8 text) with the program's writer.
inline bool WriteRosterNames(const std::filesystem::path& path, const std::vector<std::string>& names) {
  RegisterRosterTypes();
  TStringCollection list(45, 15);
  for (const std::string& name : names) list.Insert(text::Utf8ToCp437(name));
  TBufStream stream(path.string(), stCreate, 1024);
  WriteRosterFile(stream, list);
  return stream.Status() == stOk && stream.Close();
}

// The `count` cells of `row` from cell `from` on (a cell is one character).
inline std::string Cells(const std::string& row, int from, int count) {
  std::size_t begin = 0;
  int cell = 0;
  while (begin < row.size() && cell < from) {
    ++begin;
    while (begin < row.size() && (static_cast<unsigned char>(row[begin]) & 0xC0) == 0x80) ++begin;
    ++cell;
  }
  std::size_t end = begin;
  while (end < row.size() && cell < from + count) {
    ++end;
    while (end < row.size() && (static_cast<unsigned char>(row[end]) & 0xC0) == 0x80) ++end;
    ++cell;
  }
  return row.substr(begin, end - begin);
}

inline std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

struct Cell {
  int x = -1;
  int y = -1;
};

// The cell where `text` first appears on the screen, searching from row
// `from_row` down; x and y are -1 when it does not appear.
inline Cell FindText(const std::vector<std::string>& rows, std::string_view text, int from_row = 0) {
  for (int y = std::max(from_row, 0); y < static_cast<int>(rows.size()); ++y) {
    const std::size_t at = rows[y].find(text);
    if (at != std::string::npos) return {CellCount(std::string_view(rows[y]).substr(0, at)), y};
  }
  return {};
}

// What the roster window's title row shows of the title `name`; a file list
// showing the same name does not look like it.
inline std::string WindowTitle(const std::string& name) { return " " + name + " ═"; }

// The roster window on a screen of the standard layout: its list starts on
// screen row 5, and its first column holds cells 3 to 24.
inline constexpr int kListTopRow = 5;
inline constexpr int kListLeftCell = 3;
inline constexpr int kListColumnCells = 23;

// The names the first column of the roster window's list shows, top down,
// up to the first empty row.
inline std::vector<std::string> FirstColumnNames(const std::vector<std::string>& rows) {
  std::vector<std::string> names;
  for (std::size_t y = kListTopRow; y + 1 < rows.size(); ++y) {
    std::string name = TrimRight(Cells(rows[y], kListLeftCell, kListColumnCells));
    if (name.empty()) break;
    names.push_back(name);
  }
  return names;
}

// The text of a box drawn with double lines (a message box on the empty
// desktop): the trimmed insides of its rows, joined without separators, so
// that a word wrapped onto the next row reads whole again. `side` is what
// the box's sides show.
inline std::string BoxText(const std::vector<std::string>& rows, const std::string& side = "║") {
  std::string text;
  for (const std::string& row : rows) {
    const std::size_t left = row.find(side);
    const std::size_t right = row.rfind(side);
    if (left == std::string::npos || right == left) continue;
    std::string inside = row.substr(left + side.size(), right - left - side.size());
    inside.erase(0, inside.find_first_not_of(' '));
    text += TrimRight(inside);
  }
  return text;
}

class RollkitE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    program_ = std::filesystem::path(ROLLKIT_BUILD_DIR) / "rollkit";
    ASSERT_EQ(::access(program_.c_str(), X_OK), 0) << "no program at " << program_;
    work_ = temp_.Path() / "work";
    std::filesystem::create_directory(work_);
  }

  // Ends the session, then lets a program that is still running finish
  // (a hang-up may make it write a file) before the directory goes.
  void TearDown() override {
    tmux_.reset();
    if (std::filesystem::exists(temp_.Path() / "rollkit.pid")) WaitForExit();
  }

  // Starts the program on `terminal` in a new session, with `arguments`,
  // and waits for its greeting. A session started before is ended first.
  ::testing::AssertionResult Start(const Terminal& terminal = kXtermUtf8,
                                   const std::vector<std::string>& arguments = {}) {
    const std::filesystem::path dir = temp_.Path();
    if (tmux_) {
      tmux_.reset();
      if (!WaitForExit()) return ::testing::AssertionFailure() << "the earlier run did not end";
    }
    for (const char* name : {"rollkit.pid", "rollkit.exit", "rollkit.err"})
      std::filesystem::remove(dir / name);
    tmux_ = std::make_unique<TmuxSession>((dir / ("tmux" + std::to_string(++sessions_) + ".sock")).string());
    std::ofstream script(dir / "run.sh");
    script << "trap ':' HUP TERM\n"
           << "unset TMUX TMUX_PANE\n"
           << "export TERM=" << ShellQuote(terminal.term) << " LANG=" << ShellQuote(terminal.locale)
           << " LC_ALL=" << ShellQuote(terminal.locale) << "\n"
           << "export ROLLKIT_PRINTER=" << ShellQuote(Printer().string()) << "\n"
           << "printf '%s\\n' " << kBeforeLine << "\n"
           << "sh -c 'echo $$ > ../rollkit.pid; exec \"$0\" \"$@\" 2> ../rollkit.err' "
           << ShellQuote(program_.string());
    for (const std::string& argument : arguments) script << " " << ShellQuote(argument);
    script << "\n"
           << "echo $? > ../rollkit.exit.new && mv ../rollkit.exit.new ../rollkit.exit\n"
           << "printf '%s\\n' " << kAfterLine << "\n"
           << "exec cat > /dev/null\n";
    script.close();
    if (auto started = tmux_->Start("sh " + ShellQuote((dir / "run.sh").string()), work_.string(),
                                    terminal.width, terminal.height);
        !started)
      return started;
    return tmux_->WaitFor(kGreeting);
  }

  // Starts the program and closes its greeting with Enter.
  ::testing::AssertionResult StartPastGreeting(const Terminal& terminal = kXtermUtf8,
                                               const std::vector<std::string>& arguments = {}) {
    if (auto started = Start(terminal, arguments); !started) return started;
    tmux_->Keys({"Enter"});
    return tmux_->WaitGone(kGreeting);
  }

  // The program's process id, once its start recorded it; -1 if it never did.
  pid_t ProgramPid() {
    const auto deadline = Clock::now() + kDefaultWait;
    while (Clock::now() < deadline) {
      const std::string text = ReadFileBytes(temp_.Path() / "rollkit.pid");
      if (!text.empty() && text.back() == '\n') return static_cast<pid_t>(std::stol(text));
      std::this_thread::sleep_for(kPollInterval);
    }
    return -1;
  }

  // The program's exit code once it has ended; nullopt if it did not end in time.
  std::optional<int> WaitForExit() {
    const auto deadline = Clock::now() + kDefaultWait;
    while (Clock::now() < deadline) {
      const std::string text = ReadFileBytes(temp_.Path() / "rollkit.exit");
      if (!text.empty()) return std::stoi(text);
      std::this_thread::sleep_for(kPollInterval);
    }
    return std::nullopt;
  }

  // Waits until `path` exists.
  ::testing::AssertionResult WaitForFile(const std::filesystem::path& path) {
    return WaitForExists(path, true);
  }
  // Waits until `path` no longer exists.
  ::testing::AssertionResult WaitForFileGone(const std::filesystem::path& path) {
    return WaitForExists(path, false);
  }

  // Waits until the file printer's output holds `count` page ends (form
  // feed, CR, LF): a sheet is written whole inside one command.
  std::string WaitForPrintout(std::size_t count = 1) {
    const auto deadline = Clock::now() + kDefaultWait;
    std::string text;
    for (;;) {
      text = ReadFileBytes(Printer());
      std::size_t ends = 0;
      for (std::size_t at = text.find("\f\r\n"); at != std::string::npos; at = text.find("\f\r\n", at + 1))
        ++ends;
      if (ends >= count || Clock::now() >= deadline) return text;
      std::this_thread::sleep_for(kPollInterval);
    }
  }

  std::string ProgramStderr() { return ReadFileBytes(temp_.Path() / "rollkit.err"); }

  // After the program's end: the pane is back in the shell's modes (normal
  // screen, cursor shown, no mouse reports, no application keypad) and shows
  // the shell's next line. With an alternate screen, the shell's earlier
  // line is back and nothing of the program's screen is left.
  ::testing::AssertionResult TerminalGivenBack(Screens screens = Screens::NormalAndAlternate) {
    if (auto after = tmux_->WaitFor(kAfterLine); !after) return after;
    const std::string modes = tmux_->Format(
        "#{alternate_on} #{cursor_flag} #{mouse_any_flag} #{mouse_sgr_flag} #{keypad_flag} "
        "#{keypad_cursor_flag}");
    if (modes != "0 1 0 0 0 0")
      return ::testing::AssertionFailure()
             << "pane modes (alternate, cursor, mouse, sgr mouse, keypad, cursor keys): " << modes;
    // Without an alternate screen the program's last screen stays, drawn
    // over the shell's earlier lines, as on the Linux console.
    if (screens == Screens::NormalOnly) return ::testing::AssertionSuccess();
    const std::string screen = tmux_->Screen();
    if (screen.find(kBeforeLine) == std::string::npos)
      return ::testing::AssertionFailure() << "the shell's earlier line is gone:\n" << screen;
    if (screen.find("F10 Menu") != std::string::npos)
      return ::testing::AssertionFailure() << "the program's screen is still shown:\n" << screen;
    return ::testing::AssertionSuccess();
  }

  ::testing::AssertionResult WaitForExists(const std::filesystem::path& path, bool want) {
    const auto deadline = Clock::now() + kDefaultWait;
    for (;;) {
      if (std::filesystem::exists(path) == want) return ::testing::AssertionSuccess();
      if (Clock::now() >= deadline)
        return ::testing::AssertionFailure() << path << (want ? " did not appear" : " is still there");
      std::this_thread::sleep_for(kPollInterval);
    }
  }

  std::filesystem::path Printer() const { return temp_.Path() / printer_file_; }

  // Before the directory: the program's $HOME and $TMPDIR hold nothing
  // another run left there.
  PrivateHome home_;
  TempDir temp_;
  std::filesystem::path program_;
  std::filesystem::path work_;  // the program's current directory
  std::unique_ptr<TmuxSession> tmux_;
  int sessions_ = 0;
  std::string printer_file_ = "printer.out";  // ROLLKIT_PRINTER, in the test's directory
};

}  // namespace e2e
