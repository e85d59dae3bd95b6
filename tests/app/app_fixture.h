#pragma once

// The application on the memory terminal, with the real forms (built by the
// same code as the program's resource data) and fake host services.

#include <memory>
#include <string>
#include <vector>

#include "app/roster_app.h"
#include "resources/forms.h"
#include "support/fake_printer.h"
#include "support/fake_services.h"
#include "tv/stream/memory_stream.h"
#include "tv/stream/resource_file.h"
#include "tv/terminal/memory_terminal.h"

// The program's resource data, in memory.
inline std::unique_ptr<TResourceFile> ProgramResources() { return InMemoryProgramResources(); }

struct AppFixture {
  MemoryTerminal term;
  host::FakeFreeSpace free_space{std::uint64_t{1} << 30};
  host::FixedClock clock{{2026, 12, 18, 5}};
  host::FakePrinter printer;
  std::unique_ptr<RosterApp> app;

  // `before_greeting` scripts what happens while the greeting shows; by
  // default Enter closes it.
  explicit AppFixture(int w = 80, int h = 25) : term(w, h) {}
  void Start(bool close_greeting = true) {
    if (close_greeting) term.PushKey(kbEnter);
    app = std::make_unique<RosterApp>(term, ProgramResources(),
                                      RosterApp::Services{free_space, clock, printer});
  }
  // Runs the main loop over the script; `quit` appends Alt+X.
  void Run(bool quit = true) {
    if (quit) term.PushKey(kbAltX);
    app->Run();
  }
};
