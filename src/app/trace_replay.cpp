#include "app/trace_replay.h"

#include <memory>

#include "app/roster_app.h"
#include "host/clock.h"
#include "host/file_printer.h"
#include "host/free_space.h"
#include "resources/forms.h"
#include "tv/program.h"
#include "tv/terminal/input_trace.h"
#include "tv/terminal/memory_terminal.h"
#include "tv/terminal/trace_player.h"

namespace {

// Thrown when the program waits for input and the trace has none left: the
// replay is over.
struct TraceEnded {};

}  // namespace

std::optional<std::string> ReplayTrace(std::string_view trace_text, std::string& error) {
  TTrace trace;
  if (!ParseTrace(trace_text, trace, error)) return std::nullopt;
  const TPoint size = TraceStartSize(trace);
  MemoryTerminal term(size.x, size.y);
  PlayTrace(trace, term);
  term.SetOnDry([] { throw TraceEnded{}; });

  host::StatvfsFreeSpace free_space;
  host::SystemClock clock;
  host::FilePrinter printer("/dev/null");
  RegisterProgramTypes();
  try {
    RosterApp app(term, InMemoryProgramResources(), {free_space, clock, printer});
    // The start as the program makes it.
    if (!trace.arguments.empty()) {
      app.OpenRosterAtStart(trace.arguments.front());
    } else {
      app.OfferKeptNamesAtStart();
    }
    app.Run();
  } catch (const TraceEnded&) {
    // The screen stays as the program last showed it.
  } catch (const TTerminateRequest&) {
    // The input ended as the terminal hung up.
  }
  return term.Dump();
}
