// The program's entry point: reads the program's own resources, takes the
// terminal, runs the application and gives the terminal back.

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "app/roster_app.h"
#include "host/clock.h"
#include "host/executable_path.h"
#include "host/free_space.h"
#include "host/printer_environment.h"
#include "resources/forms.h"
#include "tv/stream/buf_stream.h"
#include "tv/terminal/ncurses_terminal.h"

#ifndef ROLLKIT_VERSION
#define ROLLKIT_VERSION "1.0.0"
#endif

namespace {

constexpr const char* kHelp =
    "Usage: rollkit [--help] [--version]\n"
    "Keep class rosters: lists of student names, printed as class lists,\n"
    "data entry and attendance sheets.\n"
    "\n"
    "The program is used with its menus (F10), the mouse and the keys shown on\n"
    "its status line; F1 shows how to start. Roster files (*.RST) and text\n"
    "exports (*.TXT) are read from and written to the directories you choose\n"
    "in its file dialogs, starting with the current one.\n"
    "\n"
    "Environment:\n"
    "  ROLLKIT_PRINTER  a path containing '/' (a printer device or a file that\n"
    "                   printouts are appended to), or the name of a CUPS\n"
    "                   destination; unset, the CUPS default destination.\n"
    "\n"
    "Exit status: 0 after a normal quit; 1 when the program's resources cannot\n"
    "be read or no terminal can be used; 2 after a hang-up or termination\n"
    "signal (unsaved names are then written to a rescue file NAME.RST.save).\n";

// Opens the resource data behind the program's own executable, read-only.
// On failure, `error` tells which file and why.
std::unique_ptr<TResourceFile> OpenProgramResources(std::string& error) {
  host::ProcExecutablePath exe_source;
  const std::optional<std::string> exe = exe_source.ExecutablePath();
  if (!exe) {
    error = "cannot find the program's own executable file";
    return nullptr;
  }
  auto stream = std::make_unique<TBufStream>(*exe, stOpenRead, 1024);
  if (stream->Status() != stOk) {
    error = *exe + ": " + std::strerror(stream->ErrorInfo());
    return nullptr;
  }
  auto resources = std::make_unique<TResourceFile>(std::move(stream));
  const std::string problem = CheckProgramResources(*resources);
  if (!problem.empty()) {
    error = *exe + ": " + problem;
    return nullptr;
  }
  return resources;
}

}  // namespace

int main(int argc, char** argv) {
  // The program takes no arguments but the two every GNU program knows; any
  // other is ignored.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("rollkit %s\n", ROLLKIT_VERSION);
      return 0;
    }
  }

  RegisterProgramTypes();
  std::string error;
  std::unique_ptr<TResourceFile> resources = OpenProgramResources(error);
  if (!resources) {
    std::fprintf(stderr, "rollkit: %s\n", error.c_str());
    return 1;
  }

  host::StatvfsFreeSpace free_space;
  host::SystemClock clock;
  std::unique_ptr<host::Printer> printer = host::MakePrinterFromEnvironment();

  std::string rescue_file;
  std::string rescue_error;
  int signal_number = 0;
  try {
    NcursesTerminal terminal;
    RosterApp app(terminal, std::move(resources), {free_space, clock, *printer});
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
    std::fprintf(stderr, "rollkit: %s\n", e.what());
    return 1;
  }
  // The terminal is given back by now.
  if (signal_number != 0) {
    if (!rescue_file.empty())
      std::fprintf(stderr, "rollkit: unsaved names were written to %s\n", rescue_file.c_str());
    else if (!rescue_error.empty())
      std::fprintf(stderr, "rollkit: the unsaved names could not be rescued: %s\n", rescue_error.c_str());
    return 2;
  }
  return 0;
}
