#pragma once

// What the tests of the roster commands share: the stand-in shell on a memory
// terminal, the current directory moved into a temporary one, a file output
// that fails on command, and a small tmpfs that can be filled up.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "resources/commands.h"
#include "roster/model/setting_record.h"
#include "roster/open_save.h"
#include "support/failing_file_calls.h"
#include "support/private_home.h"
#include "support/small_tmpfs.h"
#include "support/stand_in_shell.h"
#include "support/temp_dir.h"
#include "text/cp437.h"
#include "tv/desktop.h"
#include "tv/program.h"
#include "tv/stream/string_collection.h"
#include "tv/terminal/memory_terminal.h"

// Makes `path` the current directory until the end of the scope.
class CurrentDirectoryGuard {
 public:
  explicit CurrentDirectoryGuard(const std::filesystem::path& path)
      : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
  }
  CurrentDirectoryGuard(const CurrentDirectoryGuard&) = delete;
  CurrentDirectoryGuard& operator=(const CurrentDirectoryGuard&) = delete;
  ~CurrentDirectoryGuard() {
    std::error_code ignored;
    std::filesystem::current_path(saved_, ignored);
  }

 private:
  std::filesystem::path saved_;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The files in a directory, sorted, hidden ones included.
inline std::vector<std::string> FilesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The roster commands' tests: the application on a terminal, the current
// directory in a temporary one (the file dialogs start there).
class RosterCommandTest : public ::testing::Test {
 protected:
  RosterCommandTest() : cwd_(dir.Path()), app(terminal) {}

  // The whole screen's text with blanks and frame lines left out, so that a
  // message can be found whatever its line breaks.
  static std::string Squeezed(std::string_view text) {
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
      text::Utf8Step step = text::DecodeUtf8(text.substr(at));
      std::size_t n = step.status == text::Utf8Step::Status::Ok ? step.length : 1;
      char32_t ch = step.status == text::Utf8Step::Status::Ok ? step.ch : U'?';
      bool skip = ch == U' ' || ch == U'\n' || ch == U'\r' || (ch >= 0x2500 && ch <= 0x259F);
      if (!skip) out.append(text.substr(at, n));
      at += n;
    }
    return out;
  }
  // At this point of the script, keeps the screen in `into`.
  void Snap(std::string& into) {
    terminal.PushCall([this, &into] { into = terminal.Dump(); });
  }
  // True when the screen `screen` shows `text` (blanks and line breaks aside).
  static bool Shows(const std::string& screen, std::string_view text) {
    std::string plain;
    for (char c : text)
      if (c != '\r' && c != '\n') plain += c;
    return Squeezed(screen).find(Squeezed(text::Cp437ToUtf8(plain))) != std::string::npos;
  }
  // Types `text` in the name field of a file dialog and presses Enter.
  void TypeName(std::string_view text) {
    terminal.PushText(text);
    terminal.PushKey(kbEnter);
  }
  // Runs the application's loop over what the script holds, then quits.
  void RunLoop() {
    terminal.PushEvent(TEvent::Command(cmQuit));
    app.Run();
  }

  // $HOME and $TMPDIR of the test's own: no rescue file left by another
  // run is offered when a roster opens.
  PrivateHome private_home_;
  TempDir dir;
  CurrentDirectoryGuard cwd_;
  MemoryTerminal terminal{80, 25};
  StandInShell app;
};
