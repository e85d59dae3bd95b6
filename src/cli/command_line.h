#pragma once

// The program's command line: which of its commands the arguments ask for,
// and the commands that need no terminal (import, export, print). They read,
// change and save rosters through the roster document and print through the
// same sheets and printer session as the full-screen program.
//
// Every failure is one line "rollkit: WHAT: reason" on standard error and
// exit status 1 (2 for arguments that make no command, with the usage after
// it); nothing is left half-written. A failed save that could not put the
// earlier content back names the file that keeps it. A save that succeeded
// but could not remove a file it made (its backup) names that file in a
// line "rollkit: FILE: saved, but ..." and still exits with status 0.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "host/clock.h"
#include "host/file_writer.h"
#include "host/printer.h"
#include "roster/model/class_list_reader.h"

// What the arguments ask for.
struct CommandLine {
  enum class Action {
    Screen,      // the full-screen program, with `roster` open when given
    Import,      // add the names of `source` to `roster`
    Export,      // the names of `roster` to `output`
    Print,       // a sheet of `roster`, or the order form
    Help,        // the usage on standard output
    Version,     // the version on standard output
    UsageError,  // `error` says what is wrong
  };
  Action action = Action::Screen;
  std::string roster;  // with ".RST" added when it had no extension; empty for none
  std::string source;
  std::string output;  // "-" (or empty) for standard output
  bool dry_run = false;
  bool dos = false;  // import: SOURCE is code page 437; export: write it
  bool force = false;
  bool count = false;  // export: the number of names alone, on standard output
  bool order_form = false;
  std::optional<std::uint16_t> sheet;  // a po value, when --sheet was given
  std::string pdf;                     // print: the PDF file to write in place of the printer
  // import: how to read SOURCE where the teacher says so.
  ClassListOptions reading;
  std::optional<char> separator;  // --separator
  std::string encoding;           // --encoding: an iconv name; empty to detect it
  std::string workbook_sheet;     // --sheet of an import: the workbook's sheet; empty for the first
  std::string error;
};

// Reads the arguments after the program's name. Options may come before,
// between or after the operands; "--" ends the options; "--sheet=KIND" and
// "--sheet KIND" are the same. A first argument that names no command and
// is no option is a roster file for the full-screen program.
CommandLine ParseCommandLine(const std::vector<std::string_view>& args);

// The roster file an argument names: the argument, with ".RST" added when
// its last component has no extension ("period1" gives "period1.RST",
// "notes.v2/p1" gives "notes.v2/p1.RST", "p1.rst" stays).
std::string RosterPathArgument(std::string_view argument);

// `text` as it may be written to a terminal in a message: every control
// byte (below 0x20, 0x7F, and the C1 controls U+0080 to U+009F) and every
// byte that is not part of valid UTF-8 becomes a "\xNN" escape (ESC gives
// "\x1B"), so that a file name can neither drive the terminal nor break the
// line. Valid UTF-8 text ("Müller") is kept as it is.
std::string EscapeControlBytes(std::string_view text);

// The usage and the help text (--help), which ends with examples.
extern const char* const kUsage;
extern const char* const kHelpText;

// What the commands use from outside: the printer, the clock for the sheets'
// date, and the default print option of the program's resources (read only
// when a sheet is printed without --sheet; a failure when the resources
// cannot be read). The streams are descriptors, so that
// the commands can run with their standard streams redirected anywhere.
struct CommandContext {
  host::Printer& printer;
  const host::Clock& clock;
  base::Result<std::uint16_t> (*default_print_option)();
  int in_fd = 0;  // read by import when SOURCE is "-"
  int out_fd = 1;
  int err_fd = 2;
  // The system calls by which the commands read and write files.
  host::FileCalls* file_calls = &host::SystemFileCalls();
};

// Runs an Import, Export or Print command line and gives the exit status.
// Standard output and standard error are written only here; SIGPIPE must be
// ignored by the caller (main ignores it for these commands), so that a
// reader that goes away shows as EPIPE.
int RunCommand(const CommandLine& command, CommandContext& context);
