// The command line: what the arguments ask for, and the import, export and
// print commands run as the built program, with their files, outputs,
// messages and exit codes.

#include "cli/command_line.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/file_lock.h"
#include "print/print_option.h"
#include "resources/forms.h"
#include "roster/model/roster_document.h"
#include "roster/model/setting_record.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Action = CommandLine::Action;

// Wraps the braced list so a test can write the words as they would be typed. The program's own
// name is not among them: Parse({}) is the command line with no arguments.
CommandLine Parse(std::initializer_list<std::string_view> args) { return ParseCommandLine(args); }

// The variable c is assigned anew for each command line, so no field set by an earlier one can
// satisfy a later check. A first word that is no command, such as period1, is taken as a roster to
// open on the screen.
TEST(ParseCommandLine, CommandsOperandsAndOptions) {
  CommandLine c = Parse({});
  EXPECT_EQ(c.action, Action::Screen);
  EXPECT_EQ(c.roster, "");

  c = Parse({"period1"});
  EXPECT_EQ(c.action, Action::Screen);
  EXPECT_EQ(c.roster, "period1.RST");

  c = Parse({"import", "--dry-run", "p1.csv", "p1"});
  EXPECT_EQ(c.action, Action::Import);
  EXPECT_EQ(c.source, "p1.csv");
  EXPECT_EQ(c.roster, "p1.RST");
  EXPECT_TRUE(c.dry_run);

  // Options and operands may come in any mix: --dos stands between the roster and the output here
  // and takes no value, so out.txt is still the output. The roster keeps its lower-case extension.
  c = Parse({"export", "p1.rst", "--dos", "out.txt", "--force"});
  EXPECT_EQ(c.action, Action::Export);
  EXPECT_EQ(c.roster, "p1.rst");
  EXPECT_EQ(c.output, "out.txt");
  EXPECT_TRUE(c.dos && c.force);
  // Without an OUTPUT the field is "-", which the export writes to standard output.
  EXPECT_EQ(Parse({"export", "p1"}).output, "-");
  // After "--" a word that starts with a dash is an operand. Without it, "-odd" would be looked up
  // as an option.
  EXPECT_EQ(Parse({"export", "--", "-odd"}).roster, "-odd.RST");

  c = Parse({"print", "p1", "--sheet", "attendance"});
  EXPECT_EQ(c.action, Action::Print);
  EXPECT_EQ(c.sheet, poAttendanceSheet);
  EXPECT_EQ(Parse({"print", "--sheet=list", "p1"}).sheet, poPlainRoster);
  // No --sheet leaves the field unset instead of filling in a sheet, so the choice of a default is
  // left to the printing itself.
  EXPECT_EQ(Parse({"print", "p1"}).sheet, std::nullopt);
  EXPECT_TRUE(Parse({"print", "--order-form"}).order_form);
  EXPECT_EQ(Parse({"print", "p1", "--pdf", "p1.pdf"}).pdf, "p1.pdf");
  EXPECT_EQ(Parse({"print", "--pdf=form", "--order-form"}).pdf, "form");
  EXPECT_EQ(Parse({"print", "p1"}).pdf, "");

  // The import's reading, steered; its --sheet names a workbook's sheet.
  c = Parse({"import", "--sheet", "Roster", "--last=2", "--first", "Vorname", "--name-order", "first-last",
             "--header-row", "3", "--separator", "tab", "--encoding", "cp1250", "k.xlsx", "k"});
  EXPECT_EQ(c.action, Action::Import);
  EXPECT_EQ(c.workbook_sheet, "Roster");
  // The same option feeds two fields: for import it sets workbook_sheet as free text, for print it
  // sets sheet to one of the known kinds. Here the print field must stay unset.
  EXPECT_EQ(c.sheet, std::nullopt);
  // The column stays text at this point, because it can be a number or a heading, as "2" and
  // "Vorname" show. It can only be matched once the file has been read.
  EXPECT_EQ(c.reading.last, "2");
  EXPECT_EQ(c.reading.first, "Vorname");
  EXPECT_EQ(c.reading.name_order, NameOrder::FirstLast);
  EXPECT_EQ(c.reading.header_row, 3);
  EXPECT_EQ(c.separator, '\t');
  EXPECT_EQ(c.encoding, "cp1250");
  // 0 is a valid value, meaning that the file has no header row, so it must not be treated as "not
  // given".
  EXPECT_EQ(Parse({"import", "--header-row=0", "--separator=;", "a", "b"}).reading.header_row, 0);

  EXPECT_EQ(Parse({"--help"}).action, Action::Help);
  EXPECT_EQ(Parse({"-h"}).action, Action::Help);
  // Help wins over the missing operands: the same line without --help would be a usage error for
  // its missing SOURCE.
  EXPECT_EQ(Parse({"import", "--help"}).action, Action::Help);
  EXPECT_EQ(Parse({"--version"}).action, Action::Version);
}

// The error texts stand here without the "rollkit: " in front and the usage text behind, both of
// which the built program adds when it prints them.
TEST(ParseCommandLine, ArgumentsThatMakeNoCommand) {
  struct Case {
    std::vector<std::string_view> args;
    const char* error;
  };
  const Case cases[] = {
      {{"import"}, "SOURCE is missing"},
      {{"import", "a.csv"}, "ROSTER is missing"},
      {{"import", "a.csv", "b", "c"}, "too many arguments"},
      {{"export"}, "ROSTER is missing"},
      {{"print"}, "ROSTER is missing"},
      {{"print", "p1", "--sheet"}, "option --sheet needs a value"},
      {{"print", "p1", "--sheet", "poster"}, "unknown sheet poster (list, entry or attendance)"},
      {{"print", "--order-form", "p1"}, "--order-form takes no ROSTER"},
      {{"print", "--order-form", "--sheet=list"}, "--order-form takes no --sheet"},
      {{"print", "p1", "--pdf"}, "option --pdf needs a value"},
      {{"print", "p1", "--pdf="}, "an empty file name"},
      {{"export", "p1", "--pdf", "x.pdf"}, "unknown option --pdf"},
      {{"export", "p1", "--dry-run"}, "unknown option --dry-run"},
      {{"import", "--dry-run=yes", "a", "b"}, "option --dry-run takes no value"},
      {{"a.rst", "b.rst"}, "too many arguments"},
      {{"--verbose"}, "unknown option --verbose"},
      {{"export", ""}, "an empty file name"},
  };
  for (const Case& c : cases) {
    // The words come from a vector in the table, and an initializer_list cannot be made from one,
    // so this calls ParseCommandLine directly and not through Parse.
    CommandLine line = ParseCommandLine(c.args);
    EXPECT_EQ(line.action, Action::UsageError) << c.error;
    EXPECT_EQ(line.error, c.error);
  }
}

// Only a dot within the last part of the path, and not at its start, begins an extension. So the
// dot in "old.v2/p1" does not count and .RST is added, while "p1.DAT" is left as it is.
TEST(RosterPathArgument, AddsRstWhereTheNameHasNoExtension) {
  EXPECT_EQ(RosterPathArgument("period1"), "period1.RST");
  EXPECT_EQ(RosterPathArgument("p1.rst"), "p1.rst");
  EXPECT_EQ(RosterPathArgument("old.v2/p1"), "old.v2/p1.RST");
  EXPECT_EQ(RosterPathArgument("classes/p1.DAT"), "classes/p1.DAT");
  EXPECT_EQ(RosterPathArgument(".hidden"), ".hidden.RST");
}

// Escaping works byte by byte, but the decision is made by character: a valid UTF-8 character is
// kept whole unless it is a control, and bytes that form no character are escaped one at a time.
// U+009B, written C2 9B, therefore becomes two escapes, while U+00A0, written C2 A0, stays.
TEST(EscapeControlBytes, ControlsAndStrayBytesAreEscapedAndUtf8IsKept) {
  struct Case {
    // A std::string and not a char pointer, so that a case can hold a zero byte; such a case gives
    // its length, as the one with 5 bytes does.
    std::string text;
    std::string shown;
  };
  // The literal with \x9B is split before "31m" because a hex escape takes in all hex digits that
  // follow it, and would swallow the 3 and the 1.
  const Case cases[] = {
      {"p1.csv", "p1.csv"},
      {"M\xC3\xBCller \xE6\x9D\x8E.csv", "M\xC3\xBCller \xE6\x9D\x8E.csv"},  // valid UTF-8 stays
      {"a\x1B[2Jb", "a\\x1B[2Jb"},
      {std::string("\t\n\r\x7F\0", 5), "\\x09\\x0A\\x0D\\x7F\\x00"},
      {"b\x81\x9B\xFF.RST", "b\\x81\\x9B\\xFF.RST"},  // not UTF-8: C1 bytes and others
      {"\xC2\x9B"
       "31m",
       "\\xC2\\x9B31m"},           // a C1 control written in UTF-8
      {"\xC3", "\\xC3"},           // a character cut short
      {"\xC2\xA0x", "\xC2\xA0x"},  // the first character past the C1 controls
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeControlBytes(c.text), c.shown) << c.shown;
}

// --- The commands, run as the built program -------------------------------

struct Outcome {
  // The value -1 is no exit status a program can give. Shell returns it too when the shell did not
  // exit normally.
  int code = -1;
  std::string out;
  std::string err;
};

// A file that cannot be opened reads as an empty string, just like an empty file. Comparing two
// files this way therefore means something only once the commands that wrote them are known to
// have succeeded.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The last line of an output without its line end: the import's summary.
std::string LastLine(const std::string& out) {
  // Takes off one line end at most. For "a\nb\n", of size 4, end is 3.
  const std::size_t end = out.empty() || out.back() != '\n' ? out.size() : out.size() - 1;
  // The search starts before end, so that the final line end is not found again: for "a\nb\n" it
  // starts at 2 and finds 1, and the result is "b". The test for 0 keeps end - 1 from wrapping
  // round to the largest size.
  const std::size_t start = out.rfind('\n', end == 0 ? 0 : end - 1);
  return out.substr(start == std::string::npos ? 0 : start + 1,
                    end - (start == std::string::npos ? 0 : start + 1));
}

// The stream is a temporary that is closed at the end of the statement, so the bytes are in the
// file before the next command runs. An existing file is replaced.
void WriteBytes(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Gives each test a directory of its own and runs the built program in it. The tests use bare file
// names in the arguments, and so the messages they compare hold no path that changes from run to
// run.
class CommandsTest : public ::testing::Test {
 protected:
  // The build directory has to be an absolute path, because Shell changes to the test's directory
  // before the program is started.
  void SetUp() override { program_ = std::string(ROLLKIT_BUILD_DIR) + "/rollkit"; }

  // Runs `rollkit ARGS` in the test's directory through the shell, standard
  // input from /dev/null and the outputs captured; a redirection in ARGS
  // takes the place of the capture. A command that still runs after 20
  // seconds waits on something it opened: it is stopped, with status 124.
  Outcome Rollkit(const std::string& args, const std::string& env = "") {
    Outcome o;
    // The braces make the redirections hold for the whole line, and a redirection inside them wins
    // over the outer one. The env text goes in front of the command, so it can be a variable
    // setting or the start of a pipe: "cat p1.csv |" gives the program the pipe as its input and
    // not /dev/null. The arguments are not quoted, so that the shell expands patterns such as
    // odd*.
    o.code = Shell("{ " + env + " timeout 20 " + program_ + " " + args + "; } </dev/null >.out 2>.err");
    o.out = ReadBytes(dir_ / ".out");
    o.err = ReadBytes(dir_ / ".err");
    return o;
  }
  // Runs a shell line in the test's directory; its exit status.
  int Shell(const std::string& line) {
    // The && keeps the command from running, and from writing its files somewhere else, if the
    // change of directory fails.
    const std::string quoted = "cd '" + dir_.string() + "' && " + line;
    const int status = std::system(quoted.c_str());
    // std::system returns a wait status and not the exit code, which has to be taken out of it;
    // that is only valid when the shell exited by itself.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Must stay declared before dir_: members are set up in the order of declaration, and dir_ is
  // filled from temp_.Path().
  TempDir temp_{"rollkit-commands"};
  fs::path dir_ = temp_.Path();
  std::string program_;
};

// Each row tests something different: a letter a roster can hold as it is, letters that have to be
// transliterated, a quoted last name with a comma in it, and a last name in lower case that sorts
// after the capitals.
constexpr char kClass[] =
    "Last Name,First Name,Grade\r\n"
    "M\xC3\xBCller,J\xC3\xBCrgen,7\r\n"
    "Wa\xC5\x82\xC4\x99sa,Lech,7\r\n"
    "\"Able, Jr.\",Ann,7\r\n"
    "de Vries,Bo,7\r\n";

TEST_F(CommandsTest, ImportThenExportAndAnImportOfTheExportGivesTheSameRoster) {
  WriteBytes(dir_ / "p1.csv", kClass);
  Outcome o = Rollkit("import p1.csv period1");
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(
      o.out,
      "p1.csv: UTF-8, comma-separated, header on row 1, columns 'Last Name' + 'First Name' (1, 2), rows "
      "2-5\nperiod1.RST: 4 names added\n");
  // Rows are counted with the header as row 1, so the second pupil is row 3. The row of
  // M\xC3\xBCller gets no message, as that name is stored unchanged.
  EXPECT_EQ(o.err, "p1.csv: row 3: Wa\xC5\x82\xC4\x99sa, Lech -> Walesa, Lech (transliterated)\n");

  o = Rollkit("export period1");
  EXPECT_EQ(o.code, 0) << o.err;
  // The export follows the order of the roster and not of the class list. Capitals come before
  // small letters, which puts de Vries last.
  EXPECT_EQ(o.out, "Able, Jr., Ann\nM\xC3\xBCller, J\xC3\xBCrgen\nWalesa, Lech\nde Vries, Bo\n");

  EXPECT_EQ(Rollkit("export period1 names.txt").code, 0);
  EXPECT_EQ(Rollkit("import names.txt copy").code, 0);
  // The text export has no quotes, so "Able, Jr., Ann" comes back with two commas and must still
  // give the same name. Comparing the roster files byte for byte covers the order and everything
  // else stored as well.
  EXPECT_EQ(ReadBytes(dir_ / "copy.RST"), ReadBytes(dir_ / "period1.RST"));

  // The program's own text export: code page 437, CR LF.
  EXPECT_EQ(Rollkit("export --dos period1 P1.TXT").code, 0);
  // In code page 437 the u with two dots is the single byte 81, where the UTF-8 export has C3 BC.
  EXPECT_EQ(ReadBytes(dir_ / "P1.TXT"),
            "Able, Jr., Ann\r\nM\x81ller, J\x81rgen\r\nWalesa, Lech\r\nde Vries, Bo\r\n");
  EXPECT_EQ(Rollkit("import --dos P1.TXT dos").code, 0);
  EXPECT_EQ(ReadBytes(dir_ / "dos.RST"), ReadBytes(dir_ / "period1.RST"));

  // A second import adds only what is new, and tells what it skipped.
  WriteBytes(dir_ / "more.txt", "Cole, Cy\nde Vries, Bo\n\xE6\x9D\x8E, Wei\n");
  o = Rollkit("import more.txt period1.RST");
  EXPECT_EQ(
      o.err,
      "more.txt: row 2: de Vries, Bo: skipped, already on the roster\nmore.txt: row 3: \xE6\x9D\x8E, Wei: "
      "skipped, characters a roster cannot hold\n");
  EXPECT_EQ(o.out,
            "more.txt: UTF-8, one name a line, no header, rows 1-3\n"
            "period1.RST: 1 name added, 2 skipped (1 already on the roster, 1 with characters a roster "
            "cannot hold)\n");
  EXPECT_NE(Rollkit("export period1").out.find("Cole, Cy\n"), std::string::npos);
}

// export --count prints the number of names and nothing else, also for a
// file written by another program with more than 100 names; with an output
// or a text format it is a usage error.
TEST_F(CommandsTest, ExportCountPrintsTheNumberAlone) {
  // The test writes this roster in its own process and not through the program, so the types have
  // to be registered here before WriteRosterFileAt.
  RegisterObjects();
  RegisterSettingRecord();
  for (int count : {0, 1, 100, 104}) {
    SCOPED_TRACE(count);
    // Room for 200 names, so that 104 fit. The import stops at 100, so a roster of that size
    // cannot be made with it.
    TStringCollection names(200, 10);
    // Starting at 1000 gives each name the same length and makes them all different, so the count
    // cannot shrink through duplicates.
    for (int i = 0; i < count; ++i) names.Insert("Name" + std::to_string(1000 + i));
    ASSERT_TRUE(WriteRosterFileAt((dir_ / "c.RST").string(), names).Ok());
    Outcome o = Rollkit("export --count c");
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.out, std::to_string(count) + "\n");
    EXPECT_EQ(o.err, "");
  }
  for (const char* wrong : {"export --count c out.txt", "export --count --dos c"}) {
    Outcome o = Rollkit(wrong);
    EXPECT_EQ(o.code, 2) << wrong;
    // Looks for part of the text only, because the message is followed by the usage text.
    EXPECT_NE(o.err.find("--count takes no OUTPUT"), std::string::npos) << o.err;
  }
  // A roster that is not there is a failure with status 1, while the wrong option combinations
  // above give 2.
  EXPECT_EQ(Rollkit("export --count gone").code, 1);
}

TEST_F(CommandsTest, FailuresAreOneLineAndLeaveEveryFileAsItWas) {
  WriteBytes(dir_ / "p1.csv", kClass);
  ASSERT_EQ(Rollkit("import p1.csv period1").code, 0);
  const std::string roster = ReadBytes(dir_ / "period1.RST");
  WriteBytes(dir_ / "taken.txt", "keep me\n");
  // The literal is split after \x7F because the E that follows is a hex digit and would become
  // part of the escape. The length of 10 keeps the three zero bytes at the end, where a plain C
  // string would stop at the first.
  WriteBytes(dir_ / "binary.csv", std::string("\x7F"
                                              "ELF\x02\x01\x01\0\0\0",
                                              10));
  // Cutting 12 bytes off the end spoils the last of the four names, which is why the message for
  // this file says that 3 of 4 can be read.
  WriteBytes(dir_ / "damaged.RST", roster.substr(0, roster.size() - 12));
  fs::create_directory(dir_ / "folder");
  // Opening a pipe that has no other end waits without limit. A command that opened it before
  // checking the kind of file would be stopped by the timeout and give 124 in place of the
  // expected 1.
  ASSERT_EQ(Shell("mkfifo pipe.RST"), 0);  // nothing ever writes to it or reads it
  {
    std::ofstream huge(dir_ / "huge.csv");  // sparse: no disk taken
  }
  // 64 MiB is four times the 16 MiB the message names. The inner block above has closed the
  // stream, so the empty file exists by now and is only made longer.
  fs::resize_file(dir_ / "huge.csv", std::uintmax_t{64} << 20);

  struct Case {
    std::string args;
    int code;
    std::string err;
  };
  // The cases run one after another on the same files, so one that changed its files would upset
  // those after it. In "export period1 >/dev/full" the shell opens the device in place of the
  // capture, so the write to standard output fails; /dev/null, given as an OUTPUT, is refused by
  // the program itself.
  const Case cases[] = {
      {"import missing.csv period1", 1, "rollkit: missing.csv: No such file or directory\n"},
      {"import folder period1", 1, "rollkit: folder: Is a directory\n"},
      {"import huge.csv period1", 1, "rollkit: huge.csv: too large for a class list (more than 16 MiB)\n"},
      {"import binary.csv period1", 1, "rollkit: binary.csv: not a text file: it holds binary data\n"},
      {"import pipe.RST period1", 1, "rollkit: pipe.RST: It is not a regular file\n"},
      {"import p1.csv pipe.RST", 1, "rollkit: pipe.RST: It is not a regular file\n"},
      {"export pipe.RST", 1, "rollkit: pipe.RST: It is not a regular file\n"},
      {"export period1 pipe.RST", 1, "rollkit: pipe.RST: It is not a regular file\n"},
      {"export --force period1 pipe.RST", 1, "rollkit: pipe.RST: It is not a regular file\n"},
      {"import p1.csv p1.csv", 1, "rollkit: p1.csv: not a roster file\n"},
      {"import p1.csv damaged", 1,
       "rollkit: damaged.RST: the roster file is damaged: 3 of its 4 names can be read\n"},
      {"import p1.csv folder/", 1, "rollkit: folder/: Is a directory\n"},
      {"import p1.csv nowhere/p1", 1, "rollkit: nowhere/p1.RST: No such file or directory\n"},
      {"export missing", 1, "rollkit: missing.RST: No such file or directory\n"},
      {"export period1 taken.txt", 1, "rollkit: taken.txt: the file exists (--force replaces it)\n"},
      {"export period1 folder", 1, "rollkit: folder: Is a directory\n"},
      {"export --force period1 folder", 1, "rollkit: folder: Is a directory\n"},
      {"export period1 /dev/null", 1, "rollkit: /dev/null: It is not a regular file\n"},
      {"export period1 >/dev/full", 1, "rollkit: standard output: No space left on device\n"},
      {"print missing", 1, "rollkit: missing.RST: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    Outcome o = Rollkit(c.args);
    EXPECT_EQ(o.code, c.code) << c.args;
    EXPECT_EQ(o.err, c.err) << c.args;
  }
  EXPECT_EQ(ReadBytes(dir_ / "period1.RST"), roster);
  EXPECT_EQ(ReadBytes(dir_ / "taken.txt"), "keep me\n");
  EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
  // Nothing but the files made here: no temporary file was left behind.
  int files = 0;
  // The iterator gives names that start with a dot too, so the two capture files count. A file
  // added to the setup above changes the expected number.
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_)) ++files;
  EXPECT_EQ(files, 10);  // p1.csv, period1.RST, taken.txt, binary.csv, damaged.RST, huge.csv, folder,
                         // pipe.RST, .out, .err

  Outcome o = Rollkit("import p1.csv");
  EXPECT_EQ(o.code, 2);
  EXPECT_EQ(o.err, std::string("rollkit: ROSTER is missing\n") + kUsage);
}

// The import names its reading before its summary, lists on standard
// error each name it stored otherwise than the file has it or skipped, and
// a dry run lists the names it would add.
TEST_F(CommandsTest, ImportTellsItsReadingAndEveryNameItChangedOrSkipped) {
  // Row 1 is a title, so the header is found on row 2 and the pupils are rows 3 to 10. Each of
  // them takes a path of its own: read as First Last, transliterated, already with a comma,
  // another role, no Latin letters, a test student, too long, a repeat.
  WriteBytes(dir_ / "p3.csv",
             "Biology P3,,\r\n"
             "Student Name,Email,Role\r\n"
             "Ann Able,ann@school.example,Student\r\n"
             "\xC5\x81ucja Wa\xC5\x82\xC4\x99sa,lw@school.example,Student\r\n"
             "\"Cole, Cy\",cy@school.example,Student\r\n"
             "Mary Smith,ms@school.example,Teacher\r\n"
             "\xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E,wxm@school.example,Student\r\n"
             "Test Student,,Student\r\n"
             "\"Bartholomew-Featherstonehaugh, Maximilian\",bf@school.example,Student\r\n"
             "Ann Able,ann@school.example,Student\r\n");
  Outcome o = Rollkit("import --dry-run p3.csv period3");
  EXPECT_EQ(o.code, 0) << o.err;
  // The numbers add up to the 8 rows: 4 added, 2 skipped and 2 left out. Only names that were
  // added count as read as First Last, so the repeated Ann Able in row 10 does not make it 3. The
  // long last name has 29 characters; its comma is the 30th, and the rest is cut.
  EXPECT_EQ(
      o.out,
      "p3.csv: UTF-8, comma-separated, header on row 2, column 'Student Name' (1), names without a comma "
      "read as First Last (surname first when in capitals), rows 3-10, left out: role 'Teacher', a test "
      "student\n"
      "Able, Ann\n"
      "Walesa, Lucja\n"
      "Cole, Cy\n"
      "Bartholomew-Featherstonehaugh,\n"
      "period3.RST: 4 names added, 2 skipped (1 already on the roster, 1 with characters a roster cannot "
      "hold), 1 cut to 30 characters; 2 names read as First Last: check them (a dry run: nothing was "
      "written)\n");
  // Row 5 is missing here because "Cole, Cy" is stored just as the file has it.
  EXPECT_EQ(
      o.err,
      "p3.csv: row 3: Ann Able -> Able, Ann (read as First Last)\n"
      "p3.csv: row 4: \xC5\x81ucja Wa\xC5\x82\xC4\x99sa -> Walesa, Lucja (read as First Last, "
      "transliterated)\n"
      "p3.csv: row 6: left out: role 'Teacher'\n"
      "p3.csv: row 7: \xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E: skipped, no Latin letters: type the name in by "
      "hand\n"
      "p3.csv: row 8: left out: a test student\n"
      "p3.csv: row 9: Bartholomew-Featherstonehaugh, Maximilian -> Bartholomew-Featherstonehaugh, (cut to 30 "
      "characters)\n"
      "p3.csv: row 10: Ann Able: skipped, already on the roster\n");
  EXPECT_FALSE(fs::exists(dir_ / "period3.RST"));
  // The import itself stores what the dry run listed.
  ASSERT_EQ(Rollkit("import p3.csv period3").code, 0);
  // The dry run lists the names in the order of the file, while the export gives them sorted, so
  // Bartholomew comes before Cole here.
  EXPECT_EQ(Rollkit("export period3").out,
            "Able, Ann\nBartholomew-Featherstonehaugh,\nCole, Cy\nWalesa, Lucja\n");

  // Past the limit, the rows are counted on one line.
  std::string big = "Last Name,First Name\n";
  // The header is row 1 and the 10,000 pupils are rows 2 to 10001. The first 100 fill the roster
  // up to row 101, which leaves rows 102 to 10001, or 9,900 names.
  for (int i = 0; i < 10000; ++i) big += "Pupil" + std::to_string(10000 + i) + ",Ann\n";
  WriteBytes(dir_ / "big.csv", big);
  o = Rollkit("import --dry-run big.csv big");
  EXPECT_EQ(o.err, "big.csv: rows 102-10001: 9,900 names past the 100-name limit\n");
  EXPECT_EQ(LastLine(o.out),
            "big.RST: 100 names added, 9900 skipped (9900 past the 100-name limit) (a dry run: nothing was "
            "written)");

  // A file of the same name over and over: its first 500 repeats are
  // listed, the rest counted on one line.
  std::string same = "Able, Ann\n";
  // Makes 601 lines in all. The first is added, its repeats are rows 2 to 601, and the 500 that
  // are listed end at row 501.
  for (int i = 0; i < 600; ++i) same += "Able, Ann\n";
  WriteBytes(dir_ / "same.txt", same);
  o = Rollkit("import --dry-run same.txt same");
  // 500 lines for single rows and one for the remaining 100.
  EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 501);
  EXPECT_EQ(o.err.substr(0, o.err.find('\n') + 1),
            "same.txt: row 2: Able, Ann: skipped, already on the roster\n");
  EXPECT_EQ(LastLine(o.err),
            "same.txt: rows 502-601: 100 more names stored otherwise or skipped, or rows left out");

  // A line of many empty fields names its first columns only.
  WriteBytes(dir_ / "wide.csv", std::string(5000, ',') + "\n");
  o = Rollkit("import wide.csv wide");
  // Compares only the last 24 characters, the tail of the column list: it breaks off after column
  // 30 and gives the total.
  EXPECT_EQ(o.err.substr(o.err.size() - 24), "30, ... (5001 columns))\n");
}

TEST_F(CommandsTest, TheTeacherSteersTheReadingAndAFileWithoutNamesMakesNoRoster) {
  // In this encoding the bytes B3, EA and A3 are the three Polish letters of the name. Row 1 is a
  // title and row 2 the header, so the pupils are rows 3 and 4.
  WriteBytes(dir_ / "de.csv",
             "Klasse 5b;;\r\nID;Familienname;Rufname\r\n1;Wa\xB3\xEA"
             "sa;\xA3ucja\r\n2;Ott;Lia\r\n");  // Windows-1250
  struct Case {
    std::string args;
    int code;
    std::string out;  // the first line of standard output
    std::string err;
  };
  // The case with a comma as the separator finds none in the file, so each row is taken as one
  // whole name with its semicolons: "1;Walesa;Lucja". With the header row set to 0, the title and
  // header rows count as names too, hence rows 1-4.
  const Case cases[] = {
      {"--encoding windows-1250 de.csv p", 0,
       "de.csv: windows-1250, semicolon-separated, header on row 2, columns 'Familienname' + 'Rufname' (2, "
       "3), "
       "rows 3-4",
       "de.csv: row 3: Wa\xC5\x82\xC4\x99sa, \xC5\x81ucja -> Walesa, Lucja (transliterated)\n"},
      {"--encoding windows-1250 --header-row 0 --last 2 --first=3 de.csv p", 0,
       "de.csv: windows-1250, semicolon-separated, no header: column 2 as the last name, column 3 as the "
       "first "
       "name, rows 1-4",
       "de.csv: row 3: Wa\xC5\x82\xC4\x99sa, \xC5\x81ucja -> Walesa, Lucja (transliterated)\n"},
      {"--encoding windows-1250 --separator , de.csv p", 0,
       "de.csv: windows-1250, one name a line, no header, names without a comma kept as written "
       "(--name-order "
       "reads them otherwise), rows 1-4",
       "de.csv: row 3: 1;Wa\xC5\x82\xC4\x99sa;\xC5\x81ucja -> 1;Walesa;Lucja (transliterated)\n"},
      {"--encoding windows-1250 --last Nachname --first Rufname de.csv p", 1, "",
       "rollkit: de.csv: no column 'Nachname' (columns: 1 'ID', 2 'Familienname', 3 'Rufname')\n"},
      {"--encoding no-such-code de.csv p", 1, "", ""},
      {"--name-order sideways de.csv p", 2, "",
       "rollkit: unknown name order sideways (last-first or first-last)\n"},
      {"--separator x de.csv p", 2, "", "rollkit: unknown separator x (',', ';', tab or '|')\n"},
      {"--header-row -1 de.csv p", 2, "", "rollkit: --header-row takes a row number, or 0 for none: -1\n"},
      {"--name 2 --last 1 de.csv p", 2, "", "rollkit: --name takes no --last or --first\n"},
  };
  for (const Case& c : cases) {
    fs::remove(dir_ / "p.RST");
    Outcome o = Rollkit("import --dry-run " + c.args);
    EXPECT_EQ(o.code, c.code) << c.args;
    // Without a line end, find gives npos and substr takes the whole text, so output of a single
    // unfinished line is compared as well.
    EXPECT_EQ(o.out.substr(0, o.out.find('\n')), c.out) << c.args;
    // Status 2 is a usage error, and its message is followed by the usage text. For status 1 the
    // message stands alone.
    if (c.code == 2) {
      EXPECT_EQ(o.err, c.err + kUsage) << c.args;
    } else if (!c.err.empty()) {
      EXPECT_EQ(o.err, c.err) << c.args;
    } else {
      // A case without a text of its own is checked only for how the message starts; rfind with
      // position 0 matches nowhere but at the start.
      EXPECT_EQ(o.err.rfind("rollkit: de.csv: ", 0), 0u) << o.err;
    }
  }

  // A file that gives no name, or whose quote is never closed, makes no
  // roster and leaves an existing one as it was.
  WriteBytes(dir_ / "logins.csv", "Username,Email\naable,aable@school.example\n");
  WriteBytes(dir_ / "open.csv", "Last Name,First Name\nAble,Ann\n\"Baker,Bo\nCole,Cy\n");
  WriteBytes(dir_ / "empty.csv", "");
  Outcome o = Rollkit("import logins.csv p");
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.err, "rollkit: logins.csv: no names found (columns: 1 'Username', 2 'Email')\n");
  EXPECT_EQ(o.out, "");
  o = Rollkit("import open.csv p");
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.err, "rollkit: open.csv: line 3: a quote is not closed\n");
  o = Rollkit("import empty.csv p");
  EXPECT_EQ(o.err, "rollkit: empty.csv: no names found (columns: none)\n");
  EXPECT_FALSE(fs::exists(dir_ / "p.RST"));
}

// A workbook's first sheet (or the one named) goes through the same reader;
// a workbook that cannot be read is one line.
TEST_F(CommandsTest, WorkbooksSavedByASpreadsheetProgramAreReadLikeTextFiles) {
  const std::string fixtures = std::string(ROLLKIT_FIXTURES) + "/class_lists/";
  // "van  der Berg" keeps both of its spaces and has no comma. The accented letters here exist in
  // code page 437; the crossed O of row 7 does not, which is why it turned into a plain O.
  const std::string names =
      "Able, Ann\nM\xC3\xBCller, J\xC3\xBCrgen\nN\xC3\xAD Bhriain, Siobh\xC3\xA1n\nvan  der "
      "Berg\nOverg\xC3\xA5rd, "
      "\xC3\x85se\n";
  for (const char* file : {"class_list.xlsx", "class_list.ods"}) {
    Outcome o = Rollkit("import --dry-run " + fixtures + file + " p");
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.out,
              fixtures + file +
                  ": sheet 'Roster', header on row 2, columns 'Last Name' + 'First Name' (1, 2), rows 3-7\n" +
                  names + "p.RST: 5 names added (a dry run: nothing was written)\n");
    EXPECT_EQ(o.err, fixtures + file +
                         ": row 7: \xC3\x98verg\xC3\xA5rd, \xC3\x85se -> Overg\xC3\xA5rd, \xC3\x85se "
                         "(transliterated)\n");
  }
  struct Case {
    std::string args;
    std::string err;
  };
  const Case cases[] = {
      {"damaged.xlsx",
       "damaged.xlsx: the workbook is damaged: it is not a whole zip archive (cut short, or not a zip "
       "at all)"},
      {"encrypted.xlsx", "encrypted.xlsx: the workbook is encrypted (save it without a password)"},
      {"encrypted.ods", "encrypted.ods: the workbook is encrypted (save it without a password)"},
      {"--sheet Marks class_list.ods",
       "class_list.ods: no sheet named \"Marks\"; the sheets are: \"Roster\", \"Notes\""},
      {"--encoding latin1 class_list.xlsx",
       "class_list.xlsx: a workbook: --dos, --encoding and --separator are for text files"},
      {"--sheet Roster unclosed_quote.csv", "unclosed_quote.csv: --sheet is for workbooks: not a workbook"},
  };
  for (const Case& c : cases) {
    // Puts the fixtures directory in front of the file name, the last word of args. "--sheet Marks
    // class_list.ods" is cut after its 14th character. Without a space, rfind gives npos and
    // adding 1 makes it 0, so the first part is empty and the second is the whole text.
    Outcome o = Rollkit("import " + c.args.substr(0, c.args.rfind(' ') + 1) + fixtures +
                        c.args.substr(c.args.rfind(' ') + 1) + " p");
    EXPECT_EQ(o.code, 1) << c.args;
    EXPECT_EQ(o.err, "rollkit: " + fixtures + c.err + "\n") << c.args;
  }
  EXPECT_FALSE(fs::exists(dir_ / "p.RST"));
}

TEST_F(CommandsTest, ReplacingAndPipes) {
  WriteBytes(dir_ / "p1.csv", kClass);
  ASSERT_EQ(LastLine(Rollkit("import --dry-run p1.csv period1").out),
            "period1.RST: 4 names added (a dry run: nothing was written)");
  EXPECT_FALSE(fs::exists(dir_ / "period1.RST"));
  ASSERT_EQ(Rollkit("import p1.csv period1").code, 0);

  // "-" reads the class list from standard input: a pipe, read to its end.
  Outcome o = Rollkit("import - piped", "cat p1.csv |");
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(LastLine(o.out), "piped.RST: 4 names added");
  EXPECT_EQ(ReadBytes(dir_ / "piped.RST"), ReadBytes(dir_ / "period1.RST"));
  // The shell's printf turns \0 into one zero byte, which is enough for the input to count as
  // binary. The message says "standard input", as there is no file name to give.
  o = Rollkit("import - piped", "printf '\\0' |");
  EXPECT_EQ(o.err, "rollkit: standard input: not a text file: it holds binary data\n");

  WriteBytes(dir_ / "taken.txt", "keep me\n");
  EXPECT_EQ(Rollkit("export --force period1 taken.txt").code, 0);
  // 15 characters are the first exported line with its line end. They show that the old text was
  // replaced and not added to.
  EXPECT_EQ(ReadBytes(dir_ / "taken.txt").substr(0, 15), "Able, Jr., Ann\n");

  // A reader that stops early ends the export quietly: a roster larger
  // than a pipe holds, read one byte of.
  RegisterProgramTypes();
  auto names = std::make_unique<TStringCollection>(2000, 15);
  // A line is 6 + 5 + 90 characters and a line end, so the export is 2,000 times 102, or 204,000
  // bytes. That is more than the 64 KiB a Linux pipe holds by default, so the program is still
  // writing when the reader goes away.
  for (int i = 0; i < 2000; ++i) names->Insert("Pupil " + std::to_string(10000 + i) + std::string(90, 'x'));
  ASSERT_TRUE(WriteRosterFileAt((dir_ / "big.RST").string(), *names).Ok());
  // The status of a pipe is that of its last command, here head, so the program's own status goes
  // to a file. This uses Shell directly because Rollkit would look at the wrong end of the pipe.
  EXPECT_EQ(Shell("{ " + program_ + " export big 2>.err; echo $? >.status; } | head -c 1 >/dev/null"), 0);
  EXPECT_EQ(ReadBytes(dir_ / ".err"), "");
  EXPECT_EQ(ReadBytes(dir_ / ".status"), "0\n");
}

// A file name with control bytes reaches the terminal escaped, in every
// message, and unchanged in the roster and the export.
TEST_F(CommandsTest, FileNamesInMessagesCannotDriveTheTerminal) {
  WriteBytes(dir_ / "odd\x1B]0;x\x07\x81.csv", std::string("\0", 1));
  WriteBytes(dir_ / "list\x1B[2J.txt", "Able, Ann\n");
  // A file with this name lets the pattern --* below expand to a word that looks like an option
  // and holds an escape byte.
  WriteBytes(dir_ / "--\x1B[31m", "");
  Outcome o = Rollkit("import odd* period1");
  EXPECT_EQ(o.err, "rollkit: odd\\x1B]0;x\\x07\\x81.csv: not a text file: it holds binary data\n");
  // The shell's printf makes the escape byte from \033, and the quotes keep the [ from being read
  // as a pattern. The name has no extension, so .RST is added after the control bytes.
  o = Rollkit("import list* \"$(printf 'p\\033[2J')\"");
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.out,
            "list\\x1B[2J.txt: UTF-8, one name a line, no header, row 1\np\\x1B[2J.RST: 1 name added\n");
  EXPECT_TRUE(fs::exists(dir_ / "p\x1B[2J.RST"));
  // Names the roster itself as the output. It exists already, so without --force the export is
  // refused and the roster is kept.
  o = Rollkit("export p* \"$(printf 'p\\033[2J.RST')\"");
  EXPECT_EQ(o.err, "rollkit: p\\x1B[2J.RST: the file exists (--force replaces it)\n");
  EXPECT_EQ(Rollkit("export p*").out, "Able, Ann\n");
  o = Rollkit("import --*");
  EXPECT_EQ(o.code, 2);
  EXPECT_EQ(o.err, std::string("rollkit: unknown option --\\x1B[31m\n") + kUsage);
}

TEST_F(CommandsTest, PrintGoesToTheProgramsPrinterWithoutQuestions) {
  WriteBytes(dir_ / "p1.csv", "Able,Ann\nCole,Cy\n");
  ASSERT_EQ(Rollkit("import p1.csv period1").code, 0);
  // ROLLKIT_PRINTER names where the printed bytes go, relative to the test's directory, so a test
  // can read them back as a file.
  Outcome o = Rollkit("print period1 --sheet list", "ROLLKIT_PRINTER=./out.prn");
  EXPECT_EQ(o.code, 0) << o.err;
  const std::string printed = ReadBytes(dir_ / "out.prn");
  EXPECT_EQ(printed.rfind("\r\n     period1  ", 0), 0u) << printed;
  EXPECT_NE(printed.find("\r\n      1  Able, Ann\r\n      2  Cole, Cy\r\n\f\r\n"), std::string::npos)
      << printed;

  // The default sheet is the program's default print option: data entry.
  ASSERT_EQ(Rollkit("print period1", "ROLLKIT_PRINTER=./entry.prn").code, 0);
  EXPECT_NE(ReadBytes(dir_ / "entry.prn").find(" 1  Able, Ann            |___|"), std::string::npos);

  ASSERT_EQ(Rollkit("print --order-form", "ROLLKIT_PRINTER=./form.prn").code, 0);
  // Checks only that a form of some size was printed, so changes to its wording do not break the
  // test.
  EXPECT_GT(ReadBytes(dir_ / "form.prn").size(), 1000u);

  o = Rollkit("print period1", "ROLLKIT_PRINTER=./nowhere/out.prn");
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.err, "rollkit: printer: ./nowhere/out.prn: No such file or directory\n");
}

// A roster held by a program on the screen (here the test itself holds its
// lock): an import would be lost by that program's next save, so it is
// refused and writes nothing; export and print only read it.
TEST_F(CommandsTest, ImportRefusesARosterOpenElsewhereWhileExportAndPrintReadIt) {
  WriteBytes(dir_ / "p1.csv", "Able,Ann\nCole,Cy\n");
  ASSERT_EQ(Rollkit("import p1.csv period1").code, 0);
  const std::string roster = ReadBytes(dir_ / "period1.RST");
  WriteBytes(dir_ / "more.csv", "Dunn,Dee\n");
  {
    // The lock lasts as long as held does, up to the end of this block. The commands run as
    // processes of their own, so they meet it as they would meet another program's lock.
    host::LockResult held = host::LockFile((dir_ / "period1.RST").string());
    ASSERT_EQ(held.outcome, host::LockOutcome::Held);
    // The dry run is refused as well, although it would write nothing, so it does not promise an
    // import that cannot be done now.
    for (const char* args : {"import more.csv period1", "import --dry-run more.csv period1"}) {
      Outcome o = Rollkit(args);
      EXPECT_EQ(o.code, 1) << args;
      EXPECT_EQ(o.err, "rollkit: period1.RST: it is open in another rollkit; close it there first\n") << args;
      EXPECT_EQ(o.out, "") << args;
    }
    EXPECT_EQ(ReadBytes(dir_ / "period1.RST"), roster);
    EXPECT_EQ(Rollkit("export period1").out, "Able, Ann\nCole, Cy\n");
    EXPECT_EQ(Rollkit("print period1 --sheet list", "ROLLKIT_PRINTER=./out.prn").code, 0);
  }
  // Closed there, the import goes in.
  EXPECT_EQ(Rollkit("import more.csv period1").code, 0);
  EXPECT_EQ(Rollkit("export period1").out, "Able, Ann\nCole, Cy\nDunn, Dee\n");
}

}  // namespace
