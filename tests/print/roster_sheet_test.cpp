/*
 * Checks the roster sheet in its three kinds: the page layout, the heading, the treatment of
 * names, and the questions asked when the printer fails. Most expected printouts come from a short
 * layout string that Expected expands with the same names the sheet was given; one sheet is
 * written out literally as a check that does not lean on those helpers. The first group of tests
 * prints to the fixture's file and reads it back with Printed(). The later group uses a fake
 * printer, whose refusals, partial writes and failed job ends are set before each print, and then
 * compares the number of questions, the output and the fate of the job.
 */
#include "print/roster_sheet.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "print/print_option.h"
#include "print/print_text.h"
#include "print/printer_session.h"
#include "print_fixture.h"
#include "support/fake_printer.h"

namespace {

const std::string kDate = "Fri, Mar 3 2023";  // the fixture's clock
const std::string kFileName = "/home/teacher/rosters/CLASS5A.RST";
// Five spaces and CLASS5A fill 12 columns and the date fills 15, which leaves 73 - 12 - 15 = 46
// spaces and puts the last digit of the year in column 73.
const std::string kHeading = "     CLASS5A" + std::string(73 - 12 - 15, ' ') + kDate;
// The first Mon starts in column 32, just after the bar that NameLine draws in column 31, and the
// second in column 54, the start of the second week's cells. The trailing spaces are part of the
// expected bytes.
const std::string kWeekdayRow = std::string(31, ' ') + "Mon Tue Wed Thu Fri   Mon Tue Wed Thu Fri   ";
const std::string kCellTopRow = std::string(30, ' ') + " ___ ___ ___ ___ ___   ___ ___ ___ ___ ___  ";

// Names 1 to count, 8 to 30 characters long, with code page 437 letters
// (u and o umlaut), so that some are longer than 20 and one in a few is
// exactly 20.
std::vector<std::string> MakeNames(int count) {
  std::vector<std::string> names;
  for (int i = 1; i <= count; ++i) {
    char prefix[16];
    // For numbers up to 999 the prefix is exactly 8 characters, the smallest length the resize
    // below can ask for, so the number and the two code page letters are never cut off.
    std::snprintf(prefix, sizeof prefix, "N%03d, \x81\x94", i);
    std::string name = prefix;
    // The remainder runs from 0 to 22. Name 5 gives 35 % 23 = 12 and is exactly 20 characters
    // long; name 13 gives 91 % 23 = 22 and reaches 30.
    name.resize(8 + static_cast<std::size_t>((i * 7) % 23), 'x');
    names.push_back(name);
  }
  return names;
}

std::string NameLine(int ordinal, const std::string& name, std::uint16_t kind) {
  char line[128];
  if (kind == poPlainRoster) {
    // No padding after the name here, so a plain line ends with the name's last character.
    std::snprintf(line, sizeof line, "     %2d  %.20s", ordinal, name.c_str());
  } else {
    // Any kind other than the plain roster gets cells, including values that are not a known
    // option. The name is both cut and padded to 20 so that the bars line up; with an ordinal of
    // one or two digits the line ends in column 73, like the heading.
    std::snprintf(line, sizeof line, "     %2d  %-20.20s |___|___|___|___|___| |___|___|___|___|___|",
                  ordinal, name.c_str());
  }
  return line;
}

// The expected printout from a layout: T test line, H heading, E empty
// line, W weekday row, C cell top row, Na-b name lines a to b, P page break.
std::string Expected(const std::string& layout, const std::vector<std::string>& names, std::uint16_t kind) {
  std::istringstream tokens(layout);
  std::string token;
  std::string out;
  while (tokens >> token) {
    if (token == "T" || token == "E") {
      // The test line and an empty line are the same bytes; the two letters only keep the layouts
      // readable.
      out += "\r\n";
    } else if (token == "H") {
      out += kHeading + "\r\n";
    } else if (token == "W") {
      out += kWeekdayRow + "\r\n";
    } else if (token == "C") {
      out += kCellTopRow + "\r\n";
    } else if (token == "P") {
      out += "\f\r\n";
    } else if (token[0] == 'N') {
      int first = 0;
      int last = 0;
      // A single name such as N41 stops the scan at the missing hyphen with one value read, so the
      // range becomes 41 to 41.
      if (std::sscanf(token.c_str(), "N%d-%d", &first, &last) == 1) last = first;
      for (int n = first; n <= last; ++n) {
        out += NameLine(n, names[static_cast<std::size_t>(n - 1)], kind) + "\r\n";
      }
    } else {
      // Reports a mistyped layout but carries on, so the comparison that follows still shows the
      // rest of the difference.
      ADD_FAILURE() << "bad layout token " << token;
    }
  }
  return out;
}

// Groups of five names from first to last, each followed by between.
std::string Groups(int first, int last, const std::string& between) {
  std::string text;
  // The range has to consist of whole groups, since the end of a group is always n + 4. Groups(1,
  // 10, "E") gives " N1-5 E N6-10 E ", with spaces at both ends so that callers can append the
  // next token directly.
  for (int n = first; n <= last; n += 5) {
    text += " N" + std::to_string(n) + "-" + std::to_string(n + 4) + " " + between;
  }
  return text + " ";
}

class RosterSheetTest : public PrintFixture {
 protected:
  base::Result<PrintResult> Print(const std::vector<std::string>& names, std::uint16_t kind,
                                  const std::string& file_name = kFileName) {
    return PrintRosterSheet(*printer_, Ask(), names, file_name, kind, clock_);
  }
};

TEST_F(RosterSheetTest, EachKindAndSizePrintsItsLayout) {
  struct Case {
    std::uint16_t kind;
    int names;
    std::string layout;
  };
  // A full page holds 40 names in eight groups. The last group is left out of Groups because the
  // page break follows it directly, with no empty line between them.
  const std::string plain_page = "T H E" + Groups(1, 35, "E") + "N36-40";
  const std::string data_page = "T H E C" + Groups(1, 35, "E C") + "N36-40";
  const std::string att_page = "T H E W C" + Groups(1, 35, "E C") + "N36-40";
  // The cases sit on the borders of the layout. With no names there is no page break. A complete
  // last group is followed by an empty line unless it fills the page, and no new cell top row is
  // drawn when no name follows. Name 41 opens a second page, which repeats the weekday and cell
  // top rows but not the heading. Kinds 3 and 0xFFFF print as data entry sheets.
  const Case cases[] = {
      {poPlainRoster, 0, "T H E"},
      {poDataEntrySheet, 0, "T H E C"},
      {poAttendanceSheet, 0, "T H E W C"},
      {poPlainRoster, 5, "T H E N1-5 E P"},
      {poDataEntrySheet, 5, "T H E C N1-5 E P"},
      {poAttendanceSheet, 5, "T H E W C N1-5 E P"},
      {poPlainRoster, 7, "T H E N1-5 E N6-7 P"},
      {poDataEntrySheet, 7, "T H E C N1-5 E C N6-7 P"},
      {poAttendanceSheet, 7, "T H E W C N1-5 E C N6-7 P"},
      {3, 7, "T H E C N1-5 E C N6-7 P"},
      {0xFFFF, 7, "T H E C N1-5 E C N6-7 P"},
      {poPlainRoster, 40, plain_page + " P"},
      {poDataEntrySheet, 40, data_page + " P"},
      {poAttendanceSheet, 40, att_page + " P"},
      {poPlainRoster, 41, plain_page + " P N41 P"},
      {poDataEntrySheet, 41, data_page + " P C N41 P"},
      {poAttendanceSheet, 41, att_page + " P W C N41 P"},
      {poPlainRoster, 100,
       plain_page + " P" + Groups(41, 75, "E") + "N76-80 P" + Groups(81, 95, "E") + "N96-100 E P"},
      {poDataEntrySheet, 100,
       data_page + " P C" + Groups(41, 75, "E C") + "N76-80 P C" + Groups(81, 95, "E C") + "N96-100 E P"},
      {poAttendanceSheet, 100,
       att_page + " P W C" + Groups(41, 75, "E C") + "N76-80 P W C" + Groups(81, 95, "E C") + "N96-100 E P"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + ", " + std::to_string(c.names) + " names");
    // Clears the previous case's file, so that Printed() can only return what this case wrote.
    std::filesystem::remove(out_);
    const std::vector<std::string> names = MakeNames(c.names);
    ASSERT_EQ(Print(names, c.kind), PrintResult::Printed);
    EXPECT_EQ(Printed(), Expected(c.layout, names, c.kind));
  }
}

// Spells the sheet out without kHeading, NameLine or Expected, so a mistake shared by those
// helpers and the other tests would show up here.
TEST_F(RosterSheetTest, SevenNameAttendanceSheetByteForByte) {
  const std::vector<std::string> names = {"Able, Ann", "Baker, Bo", "Cole, Cy", "Dunn, Di",
                                          "Eads, Ed",  "Ford, Flo", "Gray, Gus"};
  ASSERT_EQ(Print(names, poAttendanceSheet), PrintResult::Printed);
  const std::string cells = " |___|___|___|___|___| |___|___|___|___|___|";
  EXPECT_EQ(Printed(), Lines({
                           "",
                           "     CLASS5A                                              Fri, Mar 3 2023",
                           "",
                           "                               Mon Tue Wed Thu Fri   Mon Tue Wed Thu Fri   ",
                           "                               ___ ___ ___ ___ ___   ___ ___ ___ ___ ___  ",
                           "      1  Able, Ann           " + cells,
                           "      2  Baker, Bo           " + cells,
                           "      3  Cole, Cy            " + cells,
                           "      4  Dunn, Di            " + cells,
                           "      5  Eads, Ed            " + cells,
                           "",
                           "                               ___ ___ ___ ___ ___   ___ ___ ___ ___ ___  ",
                           "      6  Ford, Flo           " + cells,
                           "      7  Gray, Gus           " + cells,
                       }) + "\f\r\n");
}

// Splits a printout into its lines, without their line ends.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Text after the last line end is dropped. A page break comes out as a line of its own holding
  // just the form feed, which callers must count when they index from the back.
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

TEST_F(RosterSheetTest, NamesAreCutToTwentyAndOrdinalsNeverCut) {
  const std::string twenty = "Abcdefghij, Klmnopqr";  // 20 characters
  std::vector<std::string> names = MakeNames(100);
  names[0] = twenty;
  names[1] = twenty + "stuvw";  // 25 characters
  names[99] = "Zed, Zoe";
  const std::string cells = " |___|___|___|___|___| |___|___|___|___|___|";

  ASSERT_EQ(Print(names, poDataEntrySheet), PrintResult::Printed);
  std::vector<std::string> lines = SplitLines(Printed());
  // Test line, heading, empty line and cell top row take indexes 0 to 3, so the first name is at
  // 4. The plain roster further down has no cell top row and starts at 3. In both, name 100 is
  // third from the end, before an empty line and the page break.
  EXPECT_EQ(lines[4], "      1  " + twenty + cells);
  EXPECT_EQ(lines[5], "      2  " + twenty + cells);
  // The third column of the ordinal moves the rest of the line right by one.
  EXPECT_EQ(lines[lines.size() - 3], "     100  Zed, Zoe            " + cells);

  std::filesystem::remove(out_);
  ASSERT_EQ(Print(names, poPlainRoster), PrintResult::Printed);
  lines = SplitLines(Printed());
  EXPECT_EQ(lines[3], "      1  " + twenty);
  EXPECT_EQ(lines[4], "      2  " + twenty);
  EXPECT_EQ(lines[lines.size() - 3], "     100  Zed, Zoe");
}

TEST_F(RosterSheetTest, HeadingShowsTheNamePartAndEndsInColumn73) {
  struct Case {
    std::string file_name;
    std::string name_part;
  };
  // Only the last extension is removed, and dots in directory names do not count. The cut to 8
  // applies to the characters as printed: the ligature in the Coeurs case becomes two letters and
  // both count, which leaves "Coeurs-d". Some literals are split after a hex escape because the
  // next letter would otherwise be read as another hex digit.
  const Case cases[] = {
      {"", ""},
      {"/home/teacher/VERYLONGNAME.RST", "VERYLONG"},
      {"CLASS.RST", "CLASS"},
      {"/home/t.d/ROLL", "ROLL"},
      {"/home/t/ab.c.RST", "ab.c"},
      {"/home/t/.RST", ""},
      // The system's UTF-8 names, cut at 8 characters and printed in code
      // page 437 like the names; what the code page lacks prints as its
      // transliteration, or '?' where it has none.
      {"/r/Fran\u00E7ais.RST",
       "Fran\x87"
       "ais"},
      {"/r/\u00DCbungsgruppe.RST",
       "\x9A"
       "bungsgr"},
      {"/r/\u0141\u00F3d\u017A.RST",
       "L\xA2"
       "dz"},
      {"/r/C\u0153urs-de-ville.RST", "Coeurs-d"},
      {"/r/\u73ED\u7EA7.RST", "??"},
      {"/r/bad\xFFname.RST", "bad?name"},
      {"/r/a\fb.RST", "a b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file_name);
    std::filesystem::remove(out_);
    ASSERT_EQ(Print({}, poPlainRoster, c.file_name), PrintResult::Printed);
    const std::vector<std::string> lines = SplitLines(Printed());
    // An empty roster prints just the test line, heading and empty line, which leaves the heading
    // at index 1.
    ASSERT_EQ(lines.size(), 3u);
    // After the five leading spaces 68 columns remain. VERYLONG takes 8 and the date 15, so 45
    // spaces go between them. Counting bytes works because a code page 437 character is one byte.
    EXPECT_EQ(lines[1],
              "     " + c.name_part + std::string(68 - c.name_part.size() - kDate.size(), ' ') + kDate);
    EXPECT_EQ(lines[1].size(), 73u);
  }
}

TEST_F(RosterSheetTest, ControlBytesInNamesNeverReachThePrinterAsControls) {
  struct Name {
    std::string stored;
    std::string on_device;   // a device or file: the control byte a space
    std::string at_spooler;  // the spooler: its code page 437 symbol
  };
  // The name with a zero byte needs its length given, as a plain literal would end at the zero.
  // That byte prints as a space in both forms, unlike the other control bytes, which become
  // symbols at the spooler.
  const Name names[] = {
      {"Ab\fCd", "Ab Cd", "Ab\u2640Cd"},
      {"Ef\nGh", "Ef Gh", "Ef\u25D9Gh"},
      {"Ij\rKl", "Ij Kl", "Ij\u266AKl"},
      {"Mn\x1b"
       "E",
       "Mn E", "Mn\u2190E"},
      {"Op\x7fQ", "Op Q", "Op\u2302Q"},
      {std::string("Rs\0t", 4), "Rs t", "Rs t"},
      {"Tab\tX", "Tab X", "Tab\u25CBX"},
  };
  std::vector<std::string> stored;
  for (const Name& n : names) stored.push_back(n.stored);

  ASSERT_EQ(Print(stored, poPlainRoster), PrintResult::Printed);
  const std::string device = Printed();
  host::FakePrinter spooler;
  // Makes the fake printer take UTF-8 text, which selects the symbol form of the control bytes
  // instead of spaces.
  spooler.SetTextForm(host::PrinterText::Utf8);
  ASSERT_EQ(PrintRosterSheet(spooler, Ask(), stored, kFileName, poPlainRoster, clock_), PrintResult::Printed);
  const std::string text = spooler.Output();

  for (const std::string& out : {device, text}) {
    // The only control bytes are the line ends and the one page break.
    for (std::size_t i = 0; i < out.size(); ++i) {
      // Taken as unsigned because bytes of UTF-8 symbols and code page letters lie above 0x7F and
      // could be negative as char, failing the check against 0x20.
      const auto byte = static_cast<unsigned char>(out[i]);
      if (byte == '\r') {
        EXPECT_EQ(out.substr(i, 2), "\r\n") << "at " << i;
      } else if (byte == '\n') {
        EXPECT_EQ(out[i - 1], '\r') << "at " << i;
      } else if (byte == '\f') {
        EXPECT_EQ(out.substr(i, 3), "\f\r\n") << "at " << i;
      } else {
        EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << "byte " << int{byte} << " at " << i;
      }
    }
  }
  for (std::size_t i = 0; i < std::size(names); ++i) {
    // Matches the end of the ordinal column and, through the line end in the search below, the
    // whole name. The single space count fits because there are fewer than ten names.
    const std::string number = "    " + std::to_string(i + 1) + "  ";
    EXPECT_NE(device.find(number + names[i].on_device + "\r\n"), std::string::npos) << names[i].on_device;
    EXPECT_NE(text.find(number + names[i].at_spooler + "\r\n"), std::string::npos) << names[i].at_spooler;
  }
}

TEST_F(RosterSheetTest, EachQuestionAfterAFailedTryGivesThePrintersReason) {
  const std::filesystem::path missing = dir_ / "no-such-dir" / "lp";
  printer_ = host::MakePrinter(missing.string());
  // Two tries and then Cancel. The first question comes before anything has failed and so has an
  // empty reason; the next two carry the error from opening the missing path.
  answers_ = {true, true, false};
  EXPECT_EQ(Print({"Able, Ann"}, poPlainRoster), PrintResult::Cancelled);
  const std::string reason = missing.string() + ": No such file or directory";
  EXPECT_EQ(reasons_, (std::vector<std::string>{"", reason, reason}));
}

TEST(PrintTextTest, DateTextAndSpaces) {
  // Weekdays count from Sunday as 0, so 5 is Friday, and the day of the month is not padded. Month
  // 13 throws instead of printing a wrong name, while a negative number of spaces gives an empty
  // text.
  EXPECT_EQ(DateText(host::CalendarDate{2023, 3, 3, 5}), "Fri, Mar 3 2023");
  EXPECT_EQ(DateText(host::CalendarDate{2024, 12, 25, 3}), "Wed, Dec 25 2024");
  EXPECT_EQ(DateText(host::CalendarDate{2000, 1, 1, 6}), "Sat, Jan 1 2000");
  EXPECT_EQ(DateText(host::CalendarDate{2023, 10, 1, 0}), "Sun, Oct 1 2023");
  EXPECT_THROW(DateText(host::CalendarDate{2023, 13, 1, 0}), std::out_of_range);
  EXPECT_EQ(Spaces(3), "   ");
  EXPECT_EQ(Spaces(0), "");
  EXPECT_EQ(Spaces(-1), "");
  EXPECT_EQ(Spaces(INT16_MIN), "");
}

TEST_F(RosterSheetTest, CancelAtTheFirstQuestionPrintsNothing) {
  answers_ = {false};
  EXPECT_EQ(Print(MakeNames(7), poAttendanceSheet), PrintResult::Cancelled);
  EXPECT_EQ(questions_, 1);
  EXPECT_FALSE(std::filesystem::exists(out_)) << "the printer is not even opened";
}

// The printer question and the failures around it, on a fake printer.
class PrinterQuestionTest : public PrintFixture {
 protected:
  base::Result<PrintResult> Print(int count = 7) {
    return PrintRosterSheet(fake_, Ask(), MakeNames(count), kFileName, poDataEntrySheet, clock_);
  }
  std::string Sheet(int count = 7) {
    // The layout is fixed for seven names, the default of both helpers; another count would need
    // another layout here.
    return Expected("T H E C N1-5 E C N6-7 P", MakeNames(count), poDataEntrySheet);
  }
  host::FakePrinter fake_;
};

TEST_F(PrinterQuestionTest, FailedTestLinesLeaveExactlyOneEmptyLineOnTop) {
  struct Case {
    const char* what;
    int refused_jobs;
    int failed_writes;
    std::size_t partial;
  };
  // In the last case one byte of the test line is already out when the write fails, yet the output
  // must still open with a single line end.
  const Case cases[] = {
      {"the printer cannot be opened twice", 2, 0, 0},
      {"the test line is not taken twice", 0, 2, 0},
      {"a carriage return goes out, then the line feed fails", 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh printer drops the jobs and planned failures of the previous case. answers_ stays
    // empty, so each question is answered OK.
    fake_ = host::FakePrinter();
    questions_ = 0;
    fake_.RefuseNextJobs(c.refused_jobs);
    fake_.FailNextWrites(c.failed_writes, c.partial);
    ASSERT_EQ(Print(), PrintResult::Printed);
    // One question comes before the first try and one after each failure, so the three cases ask
    // 3, 3 and 2 times.
    EXPECT_EQ(questions_, 1 + c.refused_jobs + c.failed_writes);
    EXPECT_EQ(fake_.Output(), Sheet());
    EXPECT_EQ(fake_.Jobs().back().end, host::FakePrinter::JobEnd::Completed);
  }
}

TEST_F(PrinterQuestionTest, CancelAfterAFailedTestLinePrintsNothingMore) {
  fake_.RefuseNextJobs(1);
  answers_ = {true, false};
  EXPECT_EQ(Print(), PrintResult::Cancelled);
  EXPECT_EQ(questions_, 2);
  EXPECT_EQ(fake_.Output(), "");
  // The refused job never got as far as a write, and Cancel prevents a second try.
  EXPECT_EQ(fake_.WriteCalls(), 0);
}

TEST_F(PrinterQuestionTest, FailedLineAfterTheTestLineIsRetriedOnOk) {
  // Test line, heading, empty line and cell top row go out; the first name
  // line stops after 7 bytes, twice.
  fake_.FailWritesAfter(4, 2, 7);
  ASSERT_EQ(Print(), PrintResult::Printed);
  // The first question plus one for each of the two failed writes. The retries stay in the same
  // job, and the 7 bytes already sent must not appear twice.
  EXPECT_EQ(questions_, 3);
  EXPECT_EQ(fake_.Output(), Sheet()) << "the line goes out once, whole";
  EXPECT_EQ(fake_.Jobs().size(), 1u);
}

TEST_F(PrinterQuestionTest, CancelAfterAFailedLineDropsTheRest) {
  fake_.FailWritesAfter(4, 1, 7);
  answers_ = {true, false};
  EXPECT_EQ(Print(), PrintResult::Cancelled);
  EXPECT_EQ(questions_, 2);
  // Adds up the test line, heading, empty line and cell top row with their line ends, then the 7
  // bytes of the name line that got out: 2 + 75 + 2 + 76 + 7 = 162.
  EXPECT_EQ(fake_.Output(), Sheet().substr(0, 2 + kHeading.size() + 2 + 2 + kCellTopRow.size() + 2 + 7));
  // Four lines that were taken and the one that failed; a sixth call would mean printing went on.
  EXPECT_EQ(fake_.WriteCalls(), 5) << "nothing is tried after Cancel";
  EXPECT_EQ(fake_.Jobs().back().end, host::FakePrinter::JobEnd::Aborted);
}

TEST_F(PrinterQuestionTest, FailedJobEndIsAskedAboutWhileThePrinterKeepsTheJob) {
  // The job stays open after this failure, so OK can end it again and complete it, while Cancel in
  // the next part aborts it.
  fake_.FailNextEnds(1);
  EXPECT_EQ(Print(), PrintResult::Printed);
  EXPECT_EQ(questions_, 2);
  EXPECT_EQ(fake_.Jobs().back().end, host::FakePrinter::JobEnd::Completed);

  fake_ = host::FakePrinter();
  fake_.FailNextEnds(1);
  questions_ = 0;
  answers_ = {true, false};
  EXPECT_EQ(Print(), PrintResult::Cancelled);
  EXPECT_EQ(fake_.Jobs().back().end, host::FakePrinter::JobEnd::Aborted);

  fake_ = host::FakePrinter();
  // Here the failed end also closes the job. Asking again would be pointless, so the result is an
  // error with the printer's reason, neither Printed nor Cancelled. The Cancel part has used up
  // answers_, so the first question gets the default OK.
  fake_.FailNextEnds(1, host::FakePrinter::FailedEnd::EndsJob);
  questions_ = 0;
  const base::Result<PrintResult> lost = Print();
  ASSERT_FALSE(lost.Ok());
  EXPECT_EQ(lost.Error().reason, "end failed") << "the printer's reason";
  EXPECT_EQ(questions_, 1) << "nothing to try again, so no question";
}

}  // namespace
