/*
 * Turns the program's arguments into a CommandLine and carries out the commands that need no
 * screen. Parsing does no input or output: a mistake comes back as a command whose action is
 * UsageError, with the text to show. RunCommand then hands the parsed line and a context, which
 * holds the descriptors, file calls, printer and clock, to a Command. An import goes from bytes to
 * a table, from the table to a layout, and only then to the roster, so that a bad source leaves
 * the roster untouched. Failures become one escaped line on the error descriptor and exit status
 * 1.
 */
#include "cli/command_line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "host/file_writer.h"
#include "print/order_form.h"
#include "print/print_option.h"
#include "print/roster_sheet.h"
#include "roster/model/add_name.h"
#include "roster/model/class_list.h"
#include "roster/model/class_list_reader.h"
#include "roster/model/file_names.h"
#include "roster/model/names_text.h"
#include "roster/model/roster_document.h"
#include "sheet/workbook.h"
#include "text/cp437.h"
#include "text/normalize.h"

// The parser does not read this text: an option added to the tables in ParseCommandLine must be
// added here and in kHelpText by hand.
const char* const kUsage =
    "Usage: rollkit [ROSTER]\n"
    "       rollkit import [--dry-run] [--dos] [--encoding NAME] [--separator CHAR]\n"
    "                      [--header-row N] [--last COL --first COL | --name COL]\n"
    "                      [--name-order last-first|first-last] [--sheet NAME]\n"
    "                      SOURCE ROSTER\n"
    "       rollkit export [--dos] [--force] ROSTER [OUTPUT]\n"
    "       rollkit export --count ROSTER\n"
    "       rollkit print ROSTER [--sheet list|entry|attendance] [--pdf FILE]\n"
    "       rollkit print --order-form [--pdf FILE]\n"
    "       rollkit --help | -h | --version\n";

// The limits quoted here (10 header rows, 30 characters, 100 names) are plain words, tied to no
// constant. ImportNotes writes the 30 and the 100 into its messages too, so a changed limit has to
// be changed in both places.
const char* const kHelpText =
    "Keep class rosters: lists of student names, printed as class lists,\n"
    "data entry and attendance sheets.\n"
    "\n"
    "Without a command the full-screen program starts. It is used with its\n"
    "menus (F10), the mouse and the keys shown on its status line; F1 shows how\n"
    "to start. Given a ROSTER, it opens that roster once the greeting is\n"
    "closed; a ROSTER that does not exist starts a new roster whose first Save\n"
    "writes that file. \".RST\" is added to a ROSTER without an extension.\n"
    "\n"
    "Commands (no terminal needed):\n"
    "  import SOURCE ROSTER   add the names of a class list to ROSTER, which is\n"
    "                         made when missing. SOURCE is a text file, one name\n"
    "                         a line, a comma-, semicolon-, TAB- or |-separated\n"
    "                         table, or an .xlsx or .ods workbook (\"-\" reads\n"
    "                         standard input; only regular files are opened,\n"
    "                         never a named pipe or a device). The header is\n"
    "                         looked for in the first 10 rows; its words (in\n"
    "                         many languages) tell the last- and first-name\n"
    "                         columns or a whole-name column, the legal names\n"
    "                         winning over the preferred ones; \"First Last\"\n"
    "                         names are read as \"Last, First\"; rows that are no\n"
    "                         student (totals, test students, other roles) are\n"
    "                         left out. The encoding is told by the bytes.\n"
    "                         Each name is trimmed and cut to 30 characters; a\n"
    "                         name already on the roster and names past 100 are\n"
    "                         skipped. Prints how the file was read, then how\n"
    "                         many names were added and skipped; standard error\n"
    "                         lists each name stored otherwise or skipped.\n"
    "    --dry-run            tell what would be added and list the names,\n"
    "                         write nothing\n"
    "    --last COL --first COL  the name columns, by header text or number\n"
    "    --name COL           the column of whole names\n"
    "    --name-order last-first|first-last\n"
    "                         how a whole name without a comma is read\n"
    "    --header-row N       the header's line (0: no header)\n"
    "    --separator CHAR     , ; | or tab\n"
    "    --encoding NAME      SOURCE's encoding, as iconv names it\n"
    "    --sheet NAME         the workbook's sheet (else the first)\n"
    "    --dos                SOURCE is code page 437 text, such as the program's\n"
    "                         own text export (export --dos)\n"
    "  export ROSTER [OUTPUT] the names, one a line, in UTF-8 with LF line ends,\n"
    "                         to OUTPUT, or to standard output when OUTPUT is\n"
    "                         missing or \"-\"\n"
    "    --dos                the program's own text export: code page 437, CR LF\n"
    "    --force              replace an existing OUTPUT (never replaced without)\n"
    "    --count              print the number of names alone, for scripts\n"
    "  print ROSTER           print a sheet of ROSTER, without questions\n"
    "    --sheet KIND         list, entry or attendance; without it, the\n"
    "                         program's default sheet\n"
    "  print --order-form     print the order form\n"
    "    --pdf FILE           write the sheet or the form to FILE as a PDF instead,\n"
    "                         on the system's paper (PAPERSIZE, /etc/papersize);\n"
    "                         an existing FILE is replaced only if it is a PDF\n"
    "\n"
    "Environment:\n"
    "  ROLLKIT_PRINTER  a path containing '/' (a printer device or a file that\n"
    "                   printouts are appended to), or the name of a CUPS\n"
    "                   destination; unset, the CUPS default destination.\n"
    "                   A value ending in \".pdf\" names a PDF file that each\n"
    "                   printout replaces, as with --pdf.\n"
    "\n"
    "Exit status: 0 on success; 1 when a command fails (with one line on\n"
    "standard error), when the program's resources cannot be read or no\n"
    "terminal can be used; 2 for a usage error. A hang-up or termination\n"
    "signal ends the program or a command by that signal (the shell shows\n"
    "128+N); the full-screen program first writes unsaved names to a rescue\n"
    "file NAME.RST.save. An export whose reader stops early (| head) ends quietly.\n"
    "In messages, control bytes and bytes that are not UTF-8 in a file name are\n"
    "shown as \\xNN.\n"
    "\n"
    "Examples:\n"
    "  rollkit period1                       open period1.RST on the screen\n"
    "  rollkit import period1.csv period1    names of a CSV file into period1.RST\n"
    "  rollkit import --dry-run --header-row 3 --name 'Student' p1.xlsx p1\n"
    "                                        what a workbook would give, steered\n"
    "  for f in classes/*.csv; do rollkit import \"$f\" \"${f%.csv}\" || break; done\n"
    "                                        one roster for each CSV file\n"
    "  rollkit export period1 | sort -t, -k2 names sorted by first name\n"
    "  rollkit export --dos period1 P1.TXT   the text file the program writes\n"
    "  ROLLKIT_PRINTER=./sheet.prn rollkit print period1 --sheet attendance\n"
    "  rollkit print period1 --pdf p1.pdf    the default sheet as a PDF file\n";

namespace {

using Action = CommandLine::Action;

// Starts from a fresh CommandLine, so that nothing parsed before the mistake reaches the caller,
// only the action and the text.
CommandLine UsageError(std::string error) {
  CommandLine command;
  command.action = Action::UsageError;
  command.error = std::move(error);
  return command;
}

// Exact, lower-case words only. Nullopt makes the caller report a usage error, whose text lists
// the three words again and must be kept in step.
std::optional<std::uint16_t> SheetNamed(std::string_view kind) {
  if (kind == "list") return poPlainRoster;
  if (kind == "entry") return poDataEntrySheet;
  if (kind == "attendance") return poAttendanceSheet;
  return std::nullopt;
}

// The separator --separator names: the character itself, or its name.
std::optional<char> SeparatorNamed(std::string_view value) {
  if (value == "," || value == "comma") return ',';
  if (value == ";" || value == "semicolon") return ';';
  if (value == "|" || value == "pipe") return '|';
  // Inside quotes a shell passes \t on as two characters, a backslash and a t, so that spelling is
  // taken beside the TAB byte itself.
  if (value == "\t" || value == "tab" || value == "TAB" || value == "\\t") return '\t';
  return std::nullopt;
}

std::optional<int> RowNumberNamed(std::string_view value) {
  // Seven digits at most keep the number within an int (9999999 is the largest), so that std::stoi
  // cannot throw. A sign, a blank or an empty value is refused here, while "007" gives 7 and "0"
  // gives 0.
  if (value.empty() || value.size() > 7 || value.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  return std::stoi(std::string(value));
}

// The options each command takes; a value option takes the next argument
// when it is not given with "=".
struct KnownOption {
  // With its leading dashes, as it is compared with the argument.
  std::string_view name;
  // When false, a value given with "=" is an error, even an empty one: "--dos=" is refused.
  bool takes_value;
};

}  // namespace

// The first argument chooses the command and with it the table of options. The loop then sorts the
// rest into options, stored at once, and operands, kept in order. The switch at the end checks the
// number of operands and the options that exclude each other, which can be judged only when
// everything has been seen. The first mistake met ends the parsing.
CommandLine ParseCommandLine(const std::vector<std::string_view>& args) {
  CommandLine command;
  if (args.empty()) return command;
  std::string_view first = args[0];
  if (first == "--help" || first == "-h") {
    command.action = Action::Help;
    return command;
  }
  // Known only as the first argument. After a command it is in none of the option tables and is
  // reported as an unknown option.
  if (first == "--version") {
    command.action = Action::Version;
    return command;
  }
  std::vector<KnownOption> options;
  std::size_t start = 1;
  if (first == "import") {
    command.action = Action::Import;
    options = {{"--dry-run", false},   {"--dos", false}, {"--encoding", true}, {"--separator", true},
               {"--header-row", true}, {"--last", true}, {"--first", true},    {"--name", true},
               {"--name-order", true}, {"--sheet", true}};
  } else if (first == "export") {
    command.action = Action::Export;
    options = {{"--dos", false}, {"--force", false}, {"--count", false}};
  } else if (first == "print") {
    command.action = Action::Print;
    options = {{"--sheet", true}, {"--order-form", false}, {"--pdf", true}};
  } else {
    // The first argument is no command word, so it is itself an operand or option and the loop
    // starts at 0. The table stays empty, which makes options other than help unknown. A roster
    // named like a command can still be opened: "rollkit -- print" comes here with "--" first and
    // takes "print" as the ROSTER.
    command.action = Action::Screen;
    start = 0;
  }

  std::vector<std::string_view> operands;
  bool options_ended = false;
  for (std::size_t i = start; i < args.size(); ++i) {
    std::string_view arg = args[i];
    // Also what makes arg[0] in the next test valid. A value that an option takes from the
    // following argument does not pass through here, so the options below that cannot use an empty
    // value test for it themselves.
    if (arg.empty()) return UsageError("an empty file name");
    // A lone "-" is an operand, as it stands for standard input or output. After "--" an argument
    // that begins with a dash is one too.
    if (options_ended || arg == "-" || arg[0] != '-') {
      operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    // Help wins over whatever was parsed so far, and over mistakes further on, but a mistake
    // before it has already been reported. After an option that waits for its value it is that
    // value: "import --last --help" looks for a column called "--help".
    if (arg == "--help" || arg == "-h") {
      CommandLine help;
      help.action = Action::Help;
      return help;
    }
    // Only the first "=" divides: "--last=A=B" gives the name "--last" and the value "A=B".
    // Without one, find gives npos and the name is the whole argument.
    std::string_view name = arg.substr(0, arg.find('='));
    std::optional<std::string_view> value;
    if (name.size() < arg.size()) value = arg.substr(name.size() + 1);
    const KnownOption* known = nullptr;
    for (const KnownOption& o : options)
      if (o.name == name) known = &o;
    if (known == nullptr) return UsageError("unknown option " + std::string(arg));
    // The next argument is the value whatever it looks like, even when it begins with a dash.
    // Stepping `i` here keeps the loop from reading it again as an operand.
    if (known->takes_value && !value) {
      if (i + 1 == args.size()) return UsageError("option " + std::string(name) + " needs a value");
      value = args[++i];
    }
    if (!known->takes_value && value) return UsageError("option " + std::string(name) + " takes no value");
    // The tests from here on need not ask whether the command takes the option, as one outside its
    // table was refused above. `value` is set for each option that takes one, so it can be
    // dereferenced. An option given twice keeps its later value.
    if (name == "--dry-run") command.dry_run = true;
    if (name == "--dos") command.dos = true;
    if (name == "--force") command.force = true;
    if (name == "--count") command.count = true;
    if (name == "--order-form") command.order_form = true;
    // Only stored here. Print does not look at this field, so the PDF has to come from the printer
    // that the CommandContext carries.
    if (name == "--pdf") {
      if (value->empty()) return UsageError("an empty file name");
      command.pdf = std::string(*value);
    }
    if (name == "--encoding") {
      if (value->empty()) return UsageError("option --encoding needs a value");
      command.encoding = std::string(*value);
    }
    if (name == "--separator") {
      command.separator = SeparatorNamed(*value);
      // An unknown word ends the parsing, so a separator that is unset afterwards means that the
      // option was not given.
      if (!command.separator)
        return UsageError("unknown separator " + std::string(*value) + " (',', ';', tab or '|')");
    }
    if (name == "--header-row") {
      // Row 0 (no header) and an unset row (option not given) are different answers, which is why
      // the field is optional and not a plain number.
      command.reading.header_row = RowNumberNamed(*value);
      if (!command.reading.header_row)
        return UsageError("--header-row takes a row number, or 0 for none: " + std::string(*value));
    }
    if (name == "--last" || name == "--first" || name == "--name") {
      if (value->empty()) return UsageError("option " + std::string(name) + " needs a value");
      // The three options differ only in the field they fill, so a reference picks it. The text is
      // kept as typed: whether it is a header or a column number is not decided here.
      std::optional<std::string>& column = name == "--last"    ? command.reading.last
                                           : name == "--first" ? command.reading.first
                                                               : command.reading.name;
      column = std::string(*value);
    }
    if (name == "--name-order") {
      if (*value == "last-first") {
        command.reading.name_order = NameOrder::LastFirst;
      } else if (*value == "first-last") {
        command.reading.name_order = NameOrder::FirstLast;
      } else {
        return UsageError("unknown name order " + std::string(*value) + " (last-first or first-last)");
      }
    }
    // The one option that means different things to two commands: for import the name of a
    // workbook's sheet, which can be any text, for print one of three fixed kinds.
    if (name == "--sheet" && command.action == Action::Import) {
      if (value->empty()) return UsageError("option --sheet needs a value");
      command.workbook_sheet = std::string(*value);
    } else if (name == "--sheet") {
      command.sheet = SheetNamed(*value);
      if (!command.sheet)
        return UsageError("unknown sheet " + std::string(*value) + " (list, entry or attendance)");
    }
  }

  // Gives the usage error, or nullopt when the number of operands lies within `low` and `high`.
  // The callers assign it inside the condition, hence their doubled parentheses.
  auto count_is = [&](std::size_t low, std::size_t high, const char* what) -> std::optional<CommandLine> {
    if (operands.size() < low) return UsageError(std::string(what) + " is missing");
    if (operands.size() > high) return UsageError("too many arguments");
    return std::nullopt;
  };
  std::optional<CommandLine> wrong;
  switch (command.action) {
    case Action::Screen:
      if ((wrong = count_is(0, 1, "ROSTER"))) return *wrong;
      if (!operands.empty()) command.roster = RosterPathArgument(operands[0]);
      break;
    case Action::Import:
      // The missing operand is named by how many there are: none means SOURCE is missing, one
      // means ROSTER. "import a.csv" is thus told "ROSTER is missing".
      if ((wrong = count_is(2, 2, operands.empty() ? "SOURCE" : "ROSTER"))) return *wrong;
      // A column of whole names and separate name columns are two ways of reading the table, and
      // only one can be followed.
      if (command.reading.name && (command.reading.last || command.reading.first))
        return UsageError("--name takes no --last or --first");
      // --dos already says what the encoding is.
      if (command.dos && !command.encoding.empty()) return UsageError("--dos takes no --encoding");
      command.source = std::string(operands[0]);
      command.roster = RosterPathArgument(operands[1]);
      break;
    case Action::Export:
      if ((wrong = count_is(1, 2, "ROSTER"))) return *wrong;
      command.roster = RosterPathArgument(operands[0]);
      // A missing OUTPUT becomes "-", so that Export has a single test for standard output. OUTPUT
      // gets no ".RST" added, unlike ROSTER.
      command.output = operands.size() == 2 ? std::string(operands[1]) : "-";
      // Counts the operands and not what they say, so "export --count period1 -" is refused as
      // well.
      if (command.count && (operands.size() == 2 || command.dos || command.force))
        return UsageError("--count takes no OUTPUT, --dos or --force");
      break;
    case Action::Print:
      if (command.order_form) {
        if (command.sheet) return UsageError("--order-form takes no --sheet");
        if (!operands.empty()) return UsageError("--order-form takes no ROSTER");
      } else {
        if ((wrong = count_is(1, 1, "ROSTER"))) return *wrong;
        command.roster = RosterPathArgument(operands[0]);
      }
      break;
    // Help, Version and UsageError have returned by now, and the four other actions set above have
    // their cases.
    default:
      break;
  }
  return command;
}

// "period1" becomes "period1.RST", while "period1.csv" keeps its own extension. A path without a
// name part is left alone, so that no file called just ".RST" is made up from a directory.
std::string RosterPathArgument(std::string_view argument) {
  SplitName parts = SplitFileName(argument);
  std::string path(argument);
  if (parts.extension.empty() && !parts.name.empty()) path += ".RST";
  return path;
}

// Goes through the text once and copies what can be shown. Line feeds and TABs count as control
// bytes: "a\nb" becomes "a\x0Ab". This keeps a message on one line whatever a file name holds, and
// it is why callers add their own "\n" after escaping. A backslash in the text is not escaped, so
// the result is for reading and cannot be turned back with certainty.
std::string EscapeControlBytes(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(text.size());
  auto escape = [&shown](unsigned char byte) {
    // One byte is two hexadecimal digits, the high half first: 0x1B gives 1 and 11, shown as \x1B.
    shown += "\\x";
    shown += kHex[byte >> 4];
    shown += kHex[byte & 0xF];
  };
  std::size_t at = 0;
  while (at < text.size()) {
    // A plain char may be signed. Without the cast, bytes from 0x80 up could be negative and would
    // be taken for ASCII control bytes.
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
      if (byte < 0x20 || byte == 0x7F) {
        escape(byte);
      } else {
        shown += static_cast<char>(byte);
      }
      ++at;
      continue;
    }
    const text::Utf8Step step = text::DecodeUtf8(text.substr(at));
    // Code points 0x80 to 0x9F are the C1 controls, which a terminal may act on; 0xA0 is the first
    // one past them. U+0085, stored as C2 85, is therefore shown as \xC2\x85 by the branch below.
    if (step.status == text::Utf8Step::Status::Ok && step.ch >= 0xA0) {
      shown.append(text.substr(at, step.length));
      at += step.length;
    } else if (step.status == text::Utf8Step::Status::Ok) {
      // A C1 control in UTF-8: both of its bytes are shown.
      for (std::size_t i = 0; i < step.length; ++i) escape(static_cast<unsigned char>(text[at + i]));
      at += step.length;
    } else {
      // Only one byte is given up before decoding starts again, so that good text after a bad byte
      // survives: "caf", the byte E9 and " bar" are shown as "caf\xE9 bar".
      escape(byte);
      ++at;
    }
  }
  return shown;
}

namespace {

// The largest class list read: far more than any school's export of one
// class, and little enough to hold in memory.
constexpr std::size_t kMaxSourceBytes = std::size_t{16} * 1024 * 1024;
// The 16 MiB in the text repeats kMaxSourceBytes and must change with it. A list of exactly
// 16777216 bytes is still read, as the tests ask for more than the limit.
constexpr char kTooLarge[] = "too large for a class list (more than 16 MiB)";
// The reason for every file that is neither a regular file nor a directory,
// as a roster's is worded.
constexpr char kNotRegularFile[] = "It is not a regular file";

// A sentence of the system's ("No such file or directory.") as the end of
// a one-line message: without its full stop.
std::string Clause(std::string sentence) {
  while (!sentence.empty() && (sentence.back() == '.' || sentence.back() == ' ')) sentence.pop_back();
  return sentence;
}

// A file a write made and could not remove, as part of a message.
std::string LeftFileClause(const host::LeftFile& left) {
  return std::string(left.holds == host::LeftFile::Holds::EarlierBytes ? "its backup copy "
                                                                       : "the unfinished file ") +
         left.path + " could not be removed (" + base::AsClause(base::FailureOfErrno(left.error)) + ")";
}

// Why a write failed, as the end of a one-line message: the reason, then
// where the earlier content is when it could not be put back, and the files
// left behind.
std::string WriteFailureClause(const host::WriteResult& written) {
  // Pieces are joined with "; ", for example "No space left on device; the file holds its earlier
  // content". A restoration that is neither Restored nor Failed adds nothing.
  std::string clause = base::AsClause(written.Error());
  if (written.restoration == host::Restoration::Restored) {
    clause += "; the file holds its earlier content";
  } else if (written.restoration == host::Restoration::Failed && written.backup.empty()) {
    // Tested before the general Failed case, which would otherwise end its sentence with an empty
    // backup path.
    clause += "; its earlier content could not be put back";
  } else if (written.restoration == host::Restoration::Failed) {
    clause += "; its earlier content is kept in " + written.backup;
  }
  for (const host::LeftFile& left : written.left_behind) clause += "; " + LeftFileClause(left);
  return clause;
}

// One run of one command. It keeps references only, so the CommandLine and the context must
// outlive it. The command methods give the exit status. Fail writes its line and returns 1, so
// `return Fail(...)` both reports and ends a command, while the helpers that give a bool write
// `Fail(...) == 0`, which is false.
class Command {
 public:
  Command(const CommandLine& line, CommandContext& context) : line_(line), context_(context) {}

  int Run() {
    switch (line_.action) {
      case Action::Import:
        return Import();
      case Action::Export:
        return Export();
      case Action::Print:
        return Print();
      default:
        // Reached when a caller passes an action such as Screen or Help, which it has to deal with
        // itself.
        return Fail("rollkit", "not a command that runs without the screen");
    }
  }

 private:
  // Writes all of `bytes` to `fd`; 0 or the errno value.
  static int WriteAll(int fd, std::string_view bytes) {
    // A write may take only part of the bytes: when 4 of 10 are taken, the view shrinks to the
    // other 6 and the loop goes on. An empty view writes nothing and gives 0.
    while (!bytes.empty()) {
      ssize_t n = ::write(fd, bytes.data(), bytes.size());
      if (n < 0) {
        // A signal came before anything was written by this call, so the same bytes are tried
        // again.
        if (errno == EINTR) continue;
        return errno;
      }
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
  }

  // Reports a failure and gives the exit status for it. The line is escaped before its line feed
  // is added, as that would be escaped too. An error of this write is dropped, there being no
  // other place to report it.
  int Fail(std::string_view what, std::string_view reason) {
    std::string line = "rollkit: ";
    line.append(what).append(": ").append(reason);
    WriteAll(context_.err_fd, EscapeControlBytes(line) + "\n");
    return 1;
  }

  // After a write that succeeded: one line on standard error for each file
  // it made and could not remove.
  void Warn(std::string_view what, const host::WriteResult& written) {
    for (const host::LeftFile& left : written.left_behind) {
      // The 1 that Fail gives is ignored on purpose: the file was saved and the command still
      // succeeds.
      Fail(what, std::string("saved, but ") + LeftFileClause(left));
    }
  }

  // Reads the whole class list `path`, a regular file, or standard input
  // (a pipe, a file or a terminal) for "-". Any other file is refused
  // without waiting: it is opened without blocking, so that a named pipe
  // nothing writes to or a device cannot hold the command.
  base::Result<std::string> ReadSource(const std::string& path) {
    const bool standard_input = path == "-";
    host::FileCalls& calls = *context_.file_calls;
    int fd = context_.in_fd;
    if (!standard_input) {
      if (int error = calls.Open(path, O_RDONLY | O_NOCTTY | O_NONBLOCK, 0, fd))
        return base::FailureOfErrno(error);
    }
    // Closes what was opened here before passing the failure on, so each return after the open has
    // to go through it. Standard input belongs to the caller and stays open.
    auto fail = [&](base::Failure why) {
      if (!standard_input) calls.Close(fd);
      return why;
    };
    struct stat st {};
    // Asked of the open descriptor and not of the path, so that the file checked is the file read,
    // even if the name has come to mean another file since the open.
    if (int error = calls.Fstat(fd, st)) return fail(base::FailureOfErrno(error));
    if (!standard_input && !S_ISREG(st.st_mode)) {
      return fail(S_ISDIR(st.st_mode) ? base::FailureOfErrno(EISDIR) : base::FailureBecause(kNotRegularFile));
    }
    // Refuses a large file before memory is taken for it. This covers standard input redirected
    // from a file as well.
    if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > kMaxSourceBytes)
      return fail(base::FailureBecause(kTooLarge));
    // The bytes are read straight into their string, sized once for a
    // regular file and grown for a pipe.
    std::string bytes;
    std::size_t used = 0;
    // The extra byte leaves room for the read that finds the end. A file of 100 bytes gets a
    // buffer of 101: one read can fill 100, the next asks for 1 and gets 0. Without it the buffer
    // would be full and be doubled first, and for an empty file it would have size 0, which
    // doubling cannot change.
    bytes.resize(S_ISREG(st.st_mode) ? static_cast<std::size_t>(st.st_size) + 1 : 65536);
    for (;;) {
      if (used == bytes.size()) bytes.resize(bytes.size() * 2);
      std::size_t n = 0;
      if (int error = calls.Read(fd, bytes.data() + used, bytes.size() - used, n))
        return fail(base::FailureOfErrno(error));
      if (n == 0) break;
      used += n;
      // Needed beside the test of st_size, because a pipe has no size to ask for and a file may
      // grow while it is read. It also bounds the doubling: a pipe's buffer goes from 64 KiB to 32
      // MiB at most.
      if (used > kMaxSourceBytes) return fail(base::FailureBecause(kTooLarge));
    }
    if (!standard_input) calls.Close(fd);
    // Drops the unused room, including the spare byte, so that no zero bytes follow the text.
    bytes.resize(used);
    return bytes;
  }

  // Reads the roster file `path` whole; on failure says why and gives null.
  // For Edit the document holds the roster's lock until it goes.
  std::unique_ptr<RosterDocument> Load(const std::string& path, RosterAccess access = RosterAccess::Read) {
    // Each outcome but Opened writes its own line and falls out of the switch to the null below.
    // Callers therefore just end with status 1 and write nothing more.
    RosterLoadResult read = LoadRosterFile(path, access);
    switch (read.outcome) {
      case RosterLoadOutcome::Opened:
        return std::move(read.document);
      case RosterLoadOutcome::Unreadable:
        Fail(path, base::AsClause(read.why));
        break;
      case RosterLoadOutcome::WrongType:
        Fail(path, "not a roster file");
        break;
      case RosterLoadOutcome::NoList:
        Fail(path, "a roster file that holds no list of names");
        break;
      case RosterLoadOutcome::Damaged:
        // Refused even though some names could be read: an import that saved the readable part
        // would lose the others for good.
        Fail(path, "the roster file is damaged: " + std::to_string(read.read_count) + " of its " +
                       std::to_string(read.stored_count) + " names can be read");
        break;
      case RosterLoadOutcome::HeldElsewhere:
        Fail(path, "it is open in another rollkit; close it there first");
        break;
    }
    return nullptr;
  }

  // A class list read as far as its names: decoded, split into rows and
  // columns (or a workbook's sheet read into them), its header and columns
  // found.
  struct ClassListSource {
    std::string name;  // as messages name it
    // Left as made for a workbook. For a text file its utf8 is moved on into `split`, while its
    // encoding stays for the line that tells how the file was read.
    DecodedClassList decoded;
    // For a workbook only the table is filled in.
    SplitClassList split;
    std::string sheet_name;  // the sheet read, for a workbook
    ClassListReading reading;
  };

  // A workbook's sheet as the reader's table: the text of its text cells;
  // numbers, dates and the like are no part of a name and stay empty, so
  // that a column of them never counts as one of names.
  static ClassTable TableOfSheet(const sheet::SheetRows& sheet) {
    ClassTable table;
    for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
      // Rows count from 1, and an empty row is started too, so that the row numbers in messages
      // match the sheet's own.
      table.StartRow(static_cast<int>(r + 1));
      // Text read from a file is in normalisation form C before it is read,
      // as a text file's is.
      for (const sheet::Cell& cell : sheet.rows[r])
        table.AddCell(cell.kind == sheet::CellKind::Text ? text::ToNfc(cell.text) : std::string());
    }
    return table;
  }

  // Reads a workbook's sheet into `source`; on failure says why.
  bool ReadWorkbookSource(ClassListSource& source, std::string_view bytes) {
    // Options that only make sense for text are refused instead of passed over, so that nobody
    // believes they took effect.
    if (line_.dos || !line_.encoding.empty() || line_.separator) {
      return Fail(source.name, "a workbook: --dos, --encoding and --separator are for text files") == 0;
    }
    const sheet::SheetRows sheet = sheet::ReadWorkbook(bytes, line_.workbook_sheet);
    if (!sheet.Ok()) return Fail(source.name, base::AsClause(sheet.Error())) == 0;
    source.sheet_name = sheet.sheet_name;
    source.split.table = TableOfSheet(sheet);
    return true;
  }

  // Reads the class list `line_.source` into `source`; on failure says why
  // and gives false.
  bool ReadClassList(ClassListSource& source) {
    // The name used in messages from here on, set first because the failures below already need
    // it.
    source.name = line_.source == "-" ? "standard input" : line_.source;
    base::Result<std::string> read = ReadSource(line_.source);
    if (!read.Ok()) return Fail(source.name, base::AsClause(read.Error())) == 0;
    std::string bytes = std::move(read).Value();
    // The bytes decide, not the extension, so a workbook on standard input is recognised too. With
    // --dos the user has said that the bytes are text, and the test is left out.
    if (!line_.dos && sheet::LooksLikeWorkbook(bytes)) {
      if (!ReadWorkbookSource(source, bytes)) return false;
    } else {
      if (!line_.workbook_sheet.empty())
        return Fail(source.name, "--sheet is for workbooks: not a workbook") == 0;
      source.decoded =
          line_.dos ? DecodeCp437ClassList(bytes) : DecodeClassListBytes(std::move(bytes), line_.encoding);
      if (!source.decoded.Ok()) return Fail(source.name, base::AsClause(source.decoded.Error())) == 0;
      // Moves the decoded text out, so source.decoded.utf8 must not be used after this. The
      // encoding beside it is still needed by Import.
      source.split = SplitClassListText(std::move(source.decoded.utf8), line_.separator);
      if (!source.split.Ok()) return Fail(source.name, base::AsClause(source.split.Error())) == 0;
    }
    source.reading = ReadClassListLayout(source.split.table, line_.reading, source.split.plain_list);
    if (!source.reading.Ok()) return Fail(source.name, base::AsClause(source.reading.Error())) == 0;
    // A list that gives no name at all is no class list: nothing is made.
    for (int row : source.reading.rows) {
      // One row that gives a name is enough. The name itself is thrown away here;
      // AddClassListNames works from the same table and reading later.
      if (!BuildClassListName(source.split.table, source.reading, row).name.empty()) return true;
    }
    // Tells which columns were taken, so that the user can choose others with --last, --first or
    // --name.
    return Fail(source.name, "no names found (columns: " + source.reading.columns_found + ")") == 0;
  }

  // What the import tells on standard error: each name stored otherwise
  // than the file gives it, each name skipped and each row left out, in
  // row order; the rows past the 100-name limit on one line at the end.
  std::string ImportNotes(const ClassListSource& source, const ClassListImport& imported) {
    // Each note is a row number and its text. They come from two lists, so they are gathered first
    // and sorted by row before a line is made.
    std::vector<std::pair<int, std::string>> notes;
    for (const ClassListReading::LeftOut& row : source.reading.left_out)
      notes.emplace_back(row.row, "left out: " + row.why);
    for (const ImportedName& name : imported.told) {
      std::string note = name.source;
      switch (name.outcome) {
        case AddNameOutcome::Added:
        case AddNameOutcome::AddedShortened: {
          // Several changes can apply to one name and are listed together, as in "Ann Lee -> Lee,
          // Ann (read as First Last)".
          std::vector<std::string> how;
          if (name.reading == NameReading::FirstLast) how.emplace_back("read as First Last");
          if (name.reading == NameReading::SurnameFirst) how.emplace_back("read as Last First");
          if (name.transliterated) how.emplace_back("transliterated");
          if (name.outcome == AddNameOutcome::AddedShortened) how.emplace_back("cut to 30 characters");
          note += " -> " + name.stored + " (";
          for (std::size_t i = 0; i < how.size(); ++i) note += (i > 0 ? ", " : "") + how[i];
          note += ")";
          break;
        }
        case AddNameOutcome::AlreadyOnRoster:
          note += ": skipped, already on the roster";
          break;
        case AddNameOutcome::Unconvertible:
          note += name.no_latin_letters ? ": skipped, no Latin letters: type the name in by hand"
                                        : ": skipped, characters a roster cannot hold";
          break;
        case AddNameOutcome::RosterFull:
        case AddNameOutcome::Empty:
          // Goes on with the next name and so skips the emplace_back after the switch. Names past
          // the limit are told together at the end, and empty ones get no line.
          continue;
      }
      notes.emplace_back(name.row, std::move(note));
    }
    // Stable, so that notes of the same row keep the order in which they were gathered. The
    // summary of unlisted rows below relies on the sorting too: it takes its range from the first
    // unlisted note and the last one.
    std::stable_sort(notes.begin(), notes.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string text;
    // A class list gives a few such names; a file of thousands of equal
    // lines is told in its first lines and a count of the rest.
    constexpr std::size_t kListed = 500;
    for (std::size_t i = 0; i < notes.size() && i < kListed; ++i) {
      text += EscapeControlBytes(source.name + ": row " + std::to_string(notes[i].first) + ": " +
                                 notes[i].second) +
              "\n";
    }
    // With 2200 notes, 500 are written out and this line tells of "1,700 more". Index kListed is
    // the first note without a line of its own.
    if (notes.size() > kListed) {
      text += EscapeControlBytes(source.name + ": rows " + std::to_string(notes[kListed].first) + "-" +
                                 std::to_string(notes.back().first) + ": " +
                                 Thousands(static_cast<int>(notes.size() - kListed)) +
                                 " more names stored otherwise or skipped, or rows left out") +
              "\n";
    }
    if (imported.tally.roster_full > 0) {
      std::string line = source.name + ": ";
      // A single row is named alone, "row 101", and several as a range, "rows 101-130".
      line += imported.past_limit_first_row == imported.past_limit_last_row
                  ? "row " + std::to_string(imported.past_limit_first_row)
                  : "rows " + std::to_string(imported.past_limit_first_row) + "-" +
                        std::to_string(imported.past_limit_last_row);
      line += ": " + Thousands(imported.tally.roster_full) +
              (imported.tally.roster_full == 1 ? " name" : " names") + " past the 100-name limit";
      text += EscapeControlBytes(line) + "\n";
    }
    return text;
  }

  // 9900 as "9,900".
  static std::string Thousands(int count) {
    // Works from the right, so that a comma put in does not move the places still to come:
    // "1234567" gets one at 4, then at 1, and becomes "1,234,567". Three digits or fewer start at
    // 0 or below and stay as they are. The count must not be negative, as a minus sign would be
    // taken for a digit.
    std::string digits = std::to_string(count);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
      digits.insert(static_cast<std::size_t>(at), ",");
    return digits;
  }

  // The class list is read completely before the roster is looked at. The names are then added to
  // the document in memory, the document is saved, and the report is written last, so that it
  // tells only of what was really done.
  int Import() {
    ClassListSource source;
    if (!ReadClassList(source)) return 1;

    // A roster that is not there yet is made; any other that cannot be read
    // whole, or that a roster window holds, is left alone, so that no name
    // of it can be lost by the save.
    std::unique_ptr<RosterDocument> document;
    struct stat st {};
    // Lstat does not follow a symbolic link. A link whose target is missing thus counts as
    // something that is there and goes to Load, instead of being taken for a free name.
    const int look = context_.file_calls->Lstat(line_.roster, st);
    if (look == ENOENT) {
      document = std::make_unique<RosterDocument>();
    } else if (look != 0) {
      // Whether a roster exists is unknown here, for example when its directory may not be
      // searched, so none is started.
      return Fail(line_.roster, base::AsClause(base::FailureOfErrno(look)));
    } else if (!(document = Load(line_.roster, RosterAccess::Edit))) {
      return 1;
    }

    // A dry run adds the names as well, to the document in memory only, so its counts come from
    // the same code as those of a real import.
    const ClassListImport imported = AddClassListNames(*document, source.split.table, source.reading);
    std::string summary = line_.roster + ": " + DescribeImport(imported);
    if (line_.dry_run) {
      // This branch comes first, so that a dry run cannot reach the save. After it, an opened
      // roster that was not modified is not rewritten, while a new one is saved in either case.
      summary += " (a dry run: nothing was written)";
    } else if (document->Modified || document->IsNew) {
      RosterSaveResult saved = SaveRosterFile(*document, line_.roster, *context_.file_calls);
      // Returns before the summary is written, so that a failed save is not followed by a line
      // that counts added names.
      if (!saved.Ok()) return Fail(line_.roster, WriteFailureClause(saved));
      Warn(line_.roster, saved);
    }
    // The reading line, the names a dry run would add, the summary last.
    const std::string read_as =
        source.sheet_name.empty()
            ? source.decoded.encoding + ", " + DescribeLayout(&source.split, source.reading)
            : "sheet '" + source.sheet_name + "', " + DescribeLayout(nullptr, source.reading);
    std::string out = EscapeControlBytes(source.name + ": " + read_as) + "\n";
    if (line_.dry_run) {
      for (const std::string& name : imported.added) out += EscapeControlBytes(name) + "\n";
    }
    out += EscapeControlBytes(summary) + "\n";
    WriteAll(context_.err_fd, ImportNotes(source, imported));
    WriteAll(context_.out_fd, out);
    return 0;
  }

  // Loads for reading only and then goes one of three ways: the count alone, the names to standard
  // output, or the names to a file.
  int Export() {
    std::unique_ptr<RosterDocument> document = Load(line_.roster);
    if (!document) return 1;
    const TStringCollection& names = document->StudentList();
    if (line_.count) {
      const int error = WriteAll(context_.out_fd, std::to_string(names.Count()) + "\n");
      // EPIPE means that the reader has closed its end, which is no failure of the command; the
      // same holds for the names below.
      if (error != 0 && error != EPIPE)
        return Fail("standard output", base::AsClause(base::FailureOfErrno(error)));
      return 0;
    }
    std::string bytes = line_.dos ? NamesAsText(names) : NamesAsUtf8Text(names);
    if (line_.output == "-") {
      int error = context_.file_calls->Write(context_.out_fd, bytes);
      // A reader that stopped reading (head) has all it wanted.
      if (error == EPIPE) return 0;
      if (error != 0) return Fail("standard output", base::AsClause(base::FailureOfErrno(error)));
      return 0;
    }
    host::FileCalls& calls = *context_.file_calls;
    // Without --force the creation itself finds out that the name is taken, and EEXIST is turned
    // into advice below. A test beforehand would leave a moment in which another program could
    // make the file.
    host::WriteResult written = line_.force ? host::ReplaceFile(line_.output, bytes, calls)
                                            : host::CreateNewFile(line_.output, bytes, 0666, calls);
    if (!written.Ok()) {
      struct stat st {};
      // Looks at what stands at the path only after the failure, to give a clearer reason. It has
      // to come before the EEXIST test: a directory would otherwise be answered with the advice to
      // use --force.
      if (calls.Stat(line_.output, st) == 0 && !S_ISREG(st.st_mode)) {
        return Fail(line_.output,
                    base::AsClause(S_ISDIR(st.st_mode) ? base::FailureOfErrno(EISDIR)
                                                       : base::FailureBecause(kNotRegularFile)));
      }
      if (!line_.force && written.Errno() == EEXIST) {
        return Fail(line_.output, "the file exists (--force replaces it)");
      }
      return Fail(line_.output, WriteFailureClause(written));
    }
    Warn(line_.output, written);
    return 0;
  }

  // The print functions ask through a callback whether to go on. This one answers without a person
  // and keeps the reason it was given, which is used for the message once the printout has ended.
  int Print() {
    // No questions: the readiness question before the test line is answered
    // OK, and the first failure after it ends the printout with its reason.
    std::string printer_reason;
    bool asked = false;
    AskPrinterOn ask = [&](std::string_view reason) {
      // An empty reason is the readiness question, and it gets its OK once. A second empty one
      // counts as a refusal, so that a printer that keeps asking cannot hold the command in a
      // loop.
      if (!asked && reason.empty()) {
        asked = true;
        return true;
      }
      // The reason arrives in code page 437, while messages are written in UTF-8.
      printer_reason = text::Cp437ToUtf8(reason);
      if (printer_reason.empty()) printer_reason = "the printer does not take the printout";
      return false;
    };
    // A Result cannot be made without a value, so it starts with one. Both branches below replace
    // it before it is tested.
    base::Result<PrintResult> result = PrintResult::Printed;
    if (line_.order_form) {
      result = PrintOrderForm(context_.printer, ask);
    } else {
      std::unique_ptr<RosterDocument> document = Load(line_.roster);
      if (!document) return 1;
      std::uint16_t option = poDataEntrySheet;
      if (line_.sheet) {
        option = *line_.sheet;
      } else {
        // The stored default is asked for only without --sheet, so trouble in reading it cannot
        // stop a printout whose sheet was named.
        const base::Result<std::uint16_t> stored = context_.default_print_option();
        if (!stored.Ok()) return Fail("rollkit", base::AsClause(stored.Error()));
        option = *stored;
      }
      const TStringCollection& list = document->StudentList();
      std::vector<std::string> names(list.begin(), list.end());
      result = PrintRosterSheet(context_.printer, ask, names, document->FileName, option, context_.clock);
    }
    // A failure equals no value, so this one test leaves both the failures and the results other
    // than Printed to the lines below.
    if (result == PrintResult::Printed) return 0;
    // A reason given to the callback is kept in preference to the Result's own.
    if (!result.Ok() && printer_reason.empty()) printer_reason = base::AsClause(result.Error());
    // The reason may be a whole sentence; Clause takes off its full stop so that it fits the
    // one-line form.
    return Fail("printer", Clause(printer_reason));
  }

  const CommandLine& line_;
  CommandContext& context_;
};

}  // namespace

// Gives the exit status, 0 or 1; the 2 for a usage error is left to the caller. The temporary
// Command lives until Run has returned, as long as its references are needed.
int RunCommand(const CommandLine& command, CommandContext& context) {
  return Command(command, context).Run();
}
