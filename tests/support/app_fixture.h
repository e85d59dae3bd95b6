#pragma once

// An application of any type built like RosterApp (terminal, resources,
// services) on a memory terminal, with the program's real forms (built by
// the same code as its resource data) and fake host services. Tests that
// watch or stub the application's operations give their own subclass:
// AppFixtureFor<LoggingApp>.

#include <memory>
#include <string>
#include <vector>

#include "app/roster_app.h"
#include "resources/forms.h"
#include "roster/roster_window.h"
#include "support/fake_printer.h"
#include "support/fake_services.h"
#include "tv/desktop.h"
#include "tv/stream/resource_file.h"
#include "tv/terminal/memory_terminal.h"

// The program's resource data, in memory.
inline std::unique_ptr<TResourceFile> ProgramResources() { return InMemoryProgramResources(); }

// Puts a roster window around a roster of `names`, read from `file_name`,
// on the desktop of `app`, as the Open command does.
inline RosterWindow* OpenRosterIn(RosterApp& app, const std::vector<std::string>& names,
                                  const std::string& file_name) {
  auto list = std::make_unique<TStringCollection>(45, 15);
  for (const std::string& name : names) list->Insert(name);
  TRect bounds = app.GetExtent();
  bounds.Grow(-1, -1);
  RosterWindow* window = Desktop->Insert(std::make_unique<RosterWindow>(
      bounds, "PERIOD1.RST", std::make_unique<RosterDocument>(std::move(list), file_name), app));
  app.UpdateCommands();
  return window;
}

// What happens to the greeting that the application shows while it starts.
enum class Greeting {
  Close,  // Enter closes it
  Leave,  // the test scripts its ending before Start
};

template <class App>
struct AppFixtureFor {
  MemoryTerminal term;
  host::FakeFreeSpace free_space{std::uint64_t{1} << 30};
  host::FixedClock clock{{2026, 12, 18, 5}};
  host::FakePrinter printer;
  std::unique_ptr<App> app;

  explicit AppFixtureFor(int w = 80, int h = 25) : term(w, h) {}
  // Builds the application, which shows the greeting before it returns.
  void Start(Greeting greeting = Greeting::Close) {
    if (greeting == Greeting::Close) term.PushKey(kbEnter);
    app = std::make_unique<App>(term, ProgramResources(), RosterApp::Services{free_space, clock, printer});
  }
  // Opens a roster of `names` read from `file_name` in a roster window on
  // the desktop, as the Open command does.
  RosterWindow* OpenRoster(const std::vector<std::string>& names, const std::string& file_name) {
    return OpenRosterIn(*app, names, file_name);
  }
  // Runs the main loop over the script, then Alt+X.
  void Run() {
    term.PushKey(kbAltX);
    app->Run();
  }
};

using AppFixture = AppFixtureFor<RosterApp>;
