#pragma once

// A small program for dialog tests: a memory terminal and an application
// with only a desktop on it, so the desktop is the whole screen. A test
// scripts keys and mouse events on `terminal`, runs a dialog, and compares
// rows of what the screen showed.

#include <cstdio>
#include <functional>
#include <string>

#include "tv/desktop.h"
#include "tv/program.h"
#include "tv/terminal/memory_terminal.h"

class DialogFixture {
 public:
  explicit DialogFixture(int width = 44, int height = 12) : terminal(width, height), app(terminal) {
    app.InitViews();
  }

  // Rows `from` to `to` (inclusive) of the screen as shown, one line each.
  std::string Rows(int from, int to) const {
    std::string out;
    for (int y = from; y <= to; ++y) out += terminal.Row(y) + "\n";
    return out;
  }
  // The attributes of row y as runs "AA*n" (see MemoryTerminal::DumpAttributes).
  std::string AttrRow(int y) const {
    const std::string all = terminal.DumpAttributes();
    std::size_t start = 0;
    for (int i = 0; i < y; ++i) start = all.find('\n', start) + 1;
    return all.substr(start, all.find('\n', start) - start);
  }
  // The attributes of cells x to x + n - 1 of row y.
  std::string Attrs(int x, int y, int n) const {
    std::string out;
    char hex[4];
    for (int i = 0; i < n; ++i) {
      std::snprintf(hex, sizeof hex, "%02X", terminal.AttrAt(x + i, y));
      if (i > 0) out += ' ';
      out += hex;
    }
    return out;
  }
  // At this point of the script, keeps the whole screen in `into`.
  void Snap(std::string& into) {
    terminal.PushCall([this, &into] { into = terminal.Dump(); });
  }
  // At this point of the script, keeps rows `from` to `to` in `into`.
  void SnapRows(std::string& into, int from, int to) {
    terminal.PushCall([this, &into, from, to] { into = Rows(from, to); });
  }
  // An empty event: the program handles it and shows the screen again, so
  // that a change made by a call before it is on the screen after it.
  void Tick() {
    TEvent nothing;
    terminal.PushEvent(nothing);
  }
  // At this point of the script, runs `check` (it sees the screen as shown).
  void At(std::function<void()> check) { terminal.PushCall(std::move(check)); }

  MemoryTerminal terminal;
  TApplication app;
};
