// The program's entry point.

#include <cstdio>
#include <exception>

#include "tv/program.h"
#include "tv/terminal/ncurses_terminal.h"

namespace {

// Until the roster application is wired in: the desktop, and Alt+X quits.
class ShellApp : public TApplication {
 public:
  explicit ShellApp(Terminal& t) : TApplication(t) { InitViews(); }
  void HandleEvent(TEvent& event) override {
    if (event.what == evKeyDown && event.keyDown.keyCode == kbAltX) {
      event = TEvent::Command(cmQuit);
    }
    TApplication::HandleEvent(event);
  }
};

}  // namespace

int main() {
  try {
    NcursesTerminal terminal;
    ShellApp app(terminal);
    try {
      app.Run();
    } catch (const TTerminateRequest&) {
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "rollkit: %s\n", e.what());
    return 1;
  }
  return 0;
}
