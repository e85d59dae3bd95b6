#pragma once

// A small application for the menu, status line and list tests: it runs the
// real event loop on a MemoryTerminal, builds its status line and menu bar
// from the test's factories, and records every command event that reaches
// it unhandled.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tv/commands.h"
#include "tv/program.h"
#include "tv/terminal/memory_terminal.h"

namespace menu_test {

class TestApp : public TApplication {
 public:
  using Factory = std::function<std::unique_ptr<TView>(TRect)>;

  TestApp(Terminal& terminal, Factory status, Factory menu)
      : TApplication(terminal), status_(std::move(status)), menu_(std::move(menu)) {}

  std::unique_ptr<TView> InitStatusLine(TRect r) override {
    r.a.y = r.b.y - 1;
    return status_ ? status_(r) : nullptr;
  }
  std::unique_ptr<TView> InitMenuBar(TRect r) override {
    r.b.y = r.a.y + 1;
    return menu_ ? menu_(r) : nullptr;
  }
  void HandleEvent(TEvent& event) override {
    TApplication::HandleEvent(event);
    if (event.what == evCommand) commands.push_back(event.message.command);
  }

  std::vector<TCommand> commands;

 private:
  Factory status_;
  Factory menu_;
};

// The terminal, the application on it and the screens captured on the way.
struct Fixture {
  Fixture(int width, int height, TestApp::Factory status, TestApp::Factory menu)
      : term(width, height), app(term, std::move(status), std::move(menu)) {
    app.InitViews();
  }

  // Captures the screen (text) when the script reaches this point.
  void Shot() {
    term.PushCall([this] {
      shots.push_back(term.Dump());
      attrs.push_back(term.DumpAttributes());
    });
  }
  // Runs `action` when the script reaches this point; an empty event after
  // it lets the loop go round, so the next Shot shows what it changed.
  void At(std::function<void()> action) {
    term.PushCall(std::move(action));
    term.PushEvent(TEvent{});
  }
  // Runs the script, then quits: the quit command comes last, closing any
  // menu still open on the way.
  void Run() {
    term.PushEvent(TEvent::Command(cmQuit));
    app.Run();
  }

  // Rows [from, to) of a dump.
  static std::string Rows(const std::string& dump, int from, int to) {
    std::string out;
    int row = 0;
    std::size_t start = 0;
    while (start < dump.size() && row < to) {
      const std::size_t end = dump.find('\n', start);
      if (row >= from) out += dump.substr(start, end - start + 1);
      start = end + 1;
      ++row;
    }
    return out;
  }

  MemoryTerminal term;
  TestApp app;
  std::vector<std::string> shots;
  std::vector<std::string> attrs;
};

}  // namespace menu_test
