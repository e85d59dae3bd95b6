// The program's entry point: reads the program's own resources, takes the
// terminal, runs the application and gives the terminal back.

#include <signal.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/roster_app.h"
#include "app/signal_policy.h"
#include "cli/command_line.h"
#include "host/clock.h"
#include "host/executable_path.h"
#include "host/free_space.h"
#include "host/pdf_printer.h"
#include "host/printer_environment.h"
#include "resources/forms.h"
#include "resources/resource_keys.h"
#include "roster/model/setting_record.h"
#include "tv/stream/buf_stream.h"
#include "tv/terminal/input_trace.h"
#include "tv/terminal/ncurses_terminal.h"

#ifndef ROLLKIT_VERSION
#define ROLLKIT_VERSION "1.0.0"
#endif

namespace {

// Opens the resource data behind the program's own executable, read-only.
// A failure tells which file and why.
base::Result<std::unique_ptr<TResourceFile>> OpenProgramResources() {
  host::ProcExecutablePath exe_source;
  const std::optional<std::string> exe = exe_source.ExecutablePath();
  if (!exe) return base::FailureBecause("cannot find the program's own executable file");
  auto stream = std::make_unique<TBufStream>(*exe, stOpenRead, 1024);
  if (stream->Status() != stOk) return base::FailureAt(*exe, base::FailureOfErrno(stream->ErrorInfo()));
  auto resources = std::make_unique<TResourceFile>(std::move(stream));
  if (base::Result<void> checked = CheckProgramResources(*resources); !checked.Ok())
    return base::FailureAt(*exe, checked.Error());
  return resources;
}

// The default print option stored in the program's resources.
base::Result<std::uint16_t> StoredPrintOption() {
  base::Result<std::unique_ptr<TResourceFile>> resources = OpenProgramResources();
  if (!resources.Ok()) return resources.Error();
  std::unique_ptr<TStreamable> object = (*resources)->Get(kUserPrintOptionKey);
  if (auto* option = dynamic_cast<SettingRecord*>(object.get())) return option->Value;
  return base::FailureBecause("the program's resources hold no default print option");
}

// The commands that run without the screen.
int RunWithoutScreen(const CommandLine& command) {
  // A reader that goes away (a pipe to head, a printer pipe) shows as EPIPE
  // on the write, which the commands report, instead of ending the program.
  std::signal(SIGPIPE, SIG_IGN);
  RegisterProgramTypes();
  host::SystemClock clock;
  // --pdf takes the place of the program's printer for this printout.
  std::unique_ptr<host::Printer> printer = command.pdf.empty()
                                               ? host::MakePrinterFromEnvironment()
                                               : std::make_unique<host::PdfPrinter>(command.pdf);
  CommandContext context{*printer, clock, StoredPrintOption};
  return RunCommand(command, context);
}

// Ends the process by `signal_number` as the signal's default action would,
// once the program's own cleanup is done, so that whoever started it sees
// the signal (a shell: 128 + N) and not an exit status of the program's own.
// A signal whose default also dumps core (SIGQUIT) dumps none: the program
// ended as asked, and its state has nothing to tell.
[[noreturn]] void EndBySignal(int signal_number) {
  std::fflush(stdout);
  std::fflush(stderr);
  const struct rlimit no_core {};
  setrlimit(RLIMIT_CORE, &no_core);
  std::signal(signal_number, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal_number);
  std::_Exit(128 + signal_number);
}

}  // namespace

#ifdef ROLLKIT_OWN_TERMINATE_MESSAGE
// What std::terminate prints before the program aborts, in place of the C++
// runtime's own: that one names the exception's type through the runtime's
// demangler, some 45 KB of code that the program, which carries the runtime
// in itself, would otherwise map at every start for a message it should
// never show. This one names what the exception says.
namespace __gnu_cxx {
void __verbose_terminate_handler() {
  static bool terminating = false;
  if (!terminating) {
    terminating = true;
    std::fputs("rollkit: terminate called", stderr);
    if (std::exception_ptr thrown = std::current_exception()) {
      try {
        std::rethrow_exception(thrown);
      } catch (const std::exception& e) {
        std::fprintf(stderr, " after an exception: %s", EscapeControlBytes(e.what()).c_str());
      } catch (...) {
        std::fputs(" after an exception", stderr);
      }
    }
    std::fputs("\n", stderr);
  }
  std::abort();
}
}  // namespace __gnu_cxx
#endif

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const CommandLine command = ParseCommandLine(args);
  switch (command.action) {
    case CommandLine::Action::Help:
      std::fputs(kUsage, stdout);
      std::fputs("\n", stdout);
      std::fputs(kHelpText, stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case CommandLine::Action::Version:
      std::printf("rollkit %s\n", ROLLKIT_VERSION);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case CommandLine::Action::UsageError:
      std::fprintf(stderr, "rollkit: %s\n%s", EscapeControlBytes(command.error).c_str(), kUsage);
      return 2;
    case CommandLine::Action::Import:
    case CommandLine::Action::Export:
    case CommandLine::Action::Print:
      return RunWithoutScreen(command);
    case CommandLine::Action::Screen:
      break;
  }

  RegisterProgramTypes();
  base::Result<std::unique_ptr<TResourceFile>> opened_resources = OpenProgramResources();
  if (!opened_resources.Ok()) {
    std::fprintf(stderr, "rollkit: %s\n",
                 EscapeControlBytes(base::AsClause(opened_resources.Error())).c_str());
    return 1;
  }
  std::unique_ptr<TResourceFile> resources = std::move(opened_resources).Value();

  // ROLLKIT_TRACE=FILE records the terminal's input for tools/replay;
  // nothing is recorded without it.
  std::unique_ptr<TInputTrace> trace;
  if (const char* trace_path = std::getenv("ROLLKIT_TRACE"); trace_path != nullptr && *trace_path != '\0') {
    base::Result<std::unique_ptr<TInputTrace>> opened = TInputTrace::Open(trace_path);
    if (!opened.Ok()) {
      std::fprintf(stderr, "rollkit: %s: cannot record the trace: %s\n",
                   EscapeControlBytes(trace_path).c_str(),
                   EscapeControlBytes(base::AsClause(opened.Error())).c_str());
      return 1;
    }
    trace = std::move(opened).Value();
    if (!command.roster.empty()) trace->Argument(command.roster);
  }

  host::StatvfsFreeSpace free_space;
  host::SystemClock clock;
  std::unique_ptr<host::Printer> printer = host::MakePrinterFromEnvironment();

  std::string rescue_file;
  std::string rescue_error;
  int signal_number = 0;
  try {
    // The signal policy goes in first, so that ncurses leaves the signals to it.
    base::Result<std::unique_ptr<SignalPolicy>> installed = SignalPolicy::Install();
    if (!installed.Ok()) {
      std::fprintf(stderr, "rollkit: %s\n", EscapeControlBytes(base::AsClause(installed.Error())).c_str());
      return 1;
    }
    SignalPolicy& signals = **installed;
    base::Result<std::unique_ptr<NcursesTerminal>> started = NcursesTerminal::Start(&signals);
    if (!started.Ok()) {
      std::fprintf(stderr, "rollkit: %s\n", EscapeControlBytes(base::AsClause(started.Error())).c_str());
      return 1;
    }
    NcursesTerminal& terminal = **started;
    terminal.SetTrace(trace.get());
    RosterApp app(terminal, std::move(resources), {free_space, clock, *printer});
    if (!command.roster.empty()) {
      app.OpenRosterAtStart(command.roster);
    } else {
      app.OfferKeptNamesAtStart();
    }
    try {
      app.Run();
    } catch (const TTerminateRequest& request) {
      signal_number = request.signal;
      rescue_file = app.RescueFile();
      rescue_error = app.RescueError();
    }
  } catch (const TTerminateRequest& request) {
    // A signal during the greeting: nothing can be unsaved yet.
    signal_number = request.signal;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "rollkit: %s\n", EscapeControlBytes(e.what()).c_str());
    return 1;
  }
  // The terminal is given back by now. The file names in these lines are
  // shown escaped (EscapeControlBytes), as in every message of the program.
  if (signal_number != 0) {
    // The program may be a background job by now (kill %1 after Ctrl+Z): on
    // a terminal that keeps background jobs from writing (stty tostop) the
    // line is not written, rather than the program stopped on its way out.
    NeverStopForTheTerminal();
    if (!rescue_file.empty())
      std::fprintf(stderr, "rollkit: unsaved names were written to %s\n",
                   EscapeControlBytes(rescue_file).c_str());
    else if (!rescue_error.empty())
      std::fprintf(stderr, "rollkit: the unsaved names could not be rescued: %s\n",
                   EscapeControlBytes(rescue_error).c_str());
    EndBySignal(signal_number);
  }
  return 0;
}
