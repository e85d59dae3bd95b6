// A teacher's road through the program in a real terminal: a new roster of
// five names, saved, printed, exported, closed, opened again, its file
// deleted, and the program left; on the Linux console's terminal type and
// an xterm's, in a UTF-8 and in the C locale. In the C locale the screen is
// drawn with the terminal's line-drawing set (which the pane's text shows as
// the set's letters: "q" a line, "x" a side) and plain ASCII.

#include <string>
#include <vector>

#include "e2e/e2e_fixture.h"

namespace e2e {
namespace {

// How the frames and shadows are drawn: Unicode in a UTF-8 locale, the
// line-drawing set in the C locale.
enum class Look { Unicode, LineDrawing };

struct JourneyCase {
  const char* label;
  Terminal terminal;
  Screens screens;
  std::vector<std::string> typed;   // in typing order
  std::vector<std::string> sorted;  // as the roster keeps them
  Look look = Look::Unicode;
};

std::string Title(const JourneyCase& c, const std::string& name) {
  return c.look == Look::Unicode ? WindowTitle(name) : " " + name + " q";
}

// Names with an accent are typed where the locale is UTF-8; in the C locale
// the names are plain ASCII.
const std::vector<std::string> kAccentedTyped = {"Müller, Jürgen", "Able, Ann", "Cole, Cy", "Baker, Bo",
                                                 "de Vries, Eva"};
const std::vector<std::string> kAccentedSorted = {"Able, Ann", "Baker, Bo", "Cole, Cy", "Müller, Jürgen",
                                                  "de Vries, Eva"};
const std::vector<std::string> kAsciiTyped = {"Mueller, Juergen", "Able, Ann", "Cole, Cy", "Baker, Bo",
                                              "de Vries, Eva"};
const std::vector<std::string> kAsciiSorted = {"Able, Ann", "Baker, Bo", "Cole, Cy", "Mueller, Juergen",
                                               "de Vries, Eva"};

void PrintTo(const JourneyCase& c, std::ostream* os) { *os << c.label; }

class JourneyTest : public RollkitE2eTest, public ::testing::WithParamInterface<JourneyCase> {};

// The file printer's data entry sheet line of name `n`.
std::string SheetLine(int n, const std::string& name) {
  const std::string cp437 = text::Utf8ToCp437(name);
  return "     " + std::string(n < 10 ? " " : "") + std::to_string(n) + "  " + cp437 +
         std::string(20 - cp437.size(), ' ') + " |___|___|___|___|___| |___|___|___|___|___|";
}

std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", at)) {
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  if (at < text.size()) lines.push_back(text.substr(at));
  return lines;
}

TEST_P(JourneyTest, NewSavePrintExportCloseOpenDeleteExit) {
  const JourneyCase& c = GetParam();
  ASSERT_TRUE(StartPastGreeting(c.terminal));
  TmuxSession& t = *tmux_;
  EXPECT_EQ(t.Format("#{pane_width}x#{pane_height}"), "80x25");

  // The help screen (F1) and the menu bar (F10, then Enter opens File).
  t.Keys({"F1"});
  ASSERT_TRUE(t.WaitFor("HOW TO USE CLASSROLLKIT"));
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitGone("HOW TO USE CLASSROLLKIT"));
  t.Keys({"F10", "Enter"});
  ASSERT_TRUE(t.WaitFor("Close Window"));
  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitGone("Close Window"));

  // New: the name entry opens at once and again after every name.
  t.Keys({"M-n"});
  ASSERT_TRUE(t.WaitFor("Student Name"));
  for (const std::string& name : c.typed) {
    t.Text(name);
    t.Keys({"Enter"});
  }
  // Keys typed ahead wait in order: the Esc reaches the sixth name entry.
  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitGone("Student Name"));
  EXPECT_TRUE(t.WaitUntil([&](const std::string& s) { return FirstColumnNames(SplitLines(s)) == c.sorted; },
                          "the five names in order"));
  EXPECT_NE(t.Screen().find(Title(c, "Untitled.RST")), std::string::npos);

  // Save: the first save asks for the name.
  t.Keys({"F2"});
  ASSERT_TRUE(t.WaitFor("Save Roster"));
  t.Text("PERIOD1");
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitGone("Save Roster"));
  ASSERT_TRUE(WaitForFile(work_ / "PERIOD1.RST"));
  EXPECT_EQ(ReadRosterNames(work_ / "PERIOD1.RST"), c.sorted);

  // Print a data entry sheet (the preset choice) to the file printer.
  t.Keys({"F5"});
  ASSERT_TRUE(t.WaitFor("Choose your Printing Options"));
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("Make sure the Printer is on."));
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitGone("Make sure the Printer is on."));
  const std::vector<std::string> printed = CrLfLines(WaitForPrintout());
  ASSERT_EQ(printed.size(), 11u) << ReadFileBytes(Printer());
  EXPECT_EQ(printed[0], "");
  EXPECT_EQ(printed[1].rfind("     PERIOD1 ", 0), 0u) << printed[1];
  EXPECT_EQ(printed[3], "                               ___ ___ ___ ___ ___   ___ ___ ___ ___ ___  ");
  for (int n = 1; n <= 5; ++n) EXPECT_EQ(printed[3 + n], SheetLine(n, c.sorted[n - 1]));
  EXPECT_EQ(printed[10], "\f");

  // Save as Text File: one name per line, in the roster's bytes.
  t.Keys({"M-f"});
  ASSERT_TRUE(t.WaitFor("Save as Text File"));
  t.Keys({"t"});
  ASSERT_TRUE(t.WaitFor("Save Roster as Text File"));
  t.Text("PERIOD1");
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitGone("Save Roster as Text File"));
  std::string text;
  for (const std::string& name : c.sorted) text += text::Utf8ToCp437(name) + "\r\n";
  ASSERT_TRUE(WaitForFile(work_ / "PERIOD1.TXT"));
  EXPECT_TRUE(t.WaitUntil([&](const std::string&) { return ReadFileBytes(work_ / "PERIOD1.TXT") == text; },
                          "PERIOD1.TXT to hold the names"))
      << ReadFileBytes(work_ / "PERIOD1.TXT");

  // Cancel closes the saved roster without a question.
  t.Keys({"M-c"});
  ASSERT_TRUE(t.WaitGone(Title(c, "Untitled.RST")));
  EXPECT_EQ(t.Screen().find("File modified"), std::string::npos);

  // Open finds the names again.
  t.Keys({"F3"});
  ASSERT_TRUE(t.WaitFor("Open a Roster File"));
  t.Text("PERIOD1.RST");
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor(Title(c, "PERIOD1.RST")));
  EXPECT_EQ(FirstColumnNames(t.Rows()), c.sorted);
  t.Keys({"M-w"});
  ASSERT_TRUE(t.WaitGone(Title(c, "PERIOD1.RST")));

  // Delete a File: the name gets the wildcard's extension; OK removes it.
  t.Keys({"M-f"});
  ASSERT_TRUE(t.WaitFor("Delete a File"));
  t.Keys({"d"});
  ASSERT_TRUE(t.WaitFor("Select a file to delete"));
  t.Text("PERIOD1");
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("Permanently remove"));
  if (c.look == Look::Unicode) {
    EXPECT_EQ(BoxText(t.Rows()), "Permanently remove" + (work_ / "PERIOD1.RST").string() +
                                     "?OK   ▄    Cancel ▄▀▀▀▀▀▀▀▀▀   ▀▀▀▀▀▀▀▀▀");
  } else {
    // The button shadows have no form but blanks.
    EXPECT_EQ(BoxText(t.Rows(), "x"),
              "Permanently remove" + (work_ / "PERIOD1.RST").string() + "?OK        Cancel");
  }
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitGone("Permanently remove"));
  EXPECT_TRUE(WaitForFileGone(work_ / "PERIOD1.RST"));
  EXPECT_TRUE(std::filesystem::exists(work_ / "PERIOD1.TXT"));

  // Exit.
  t.Keys({"M-x"});
  EXPECT_EQ(WaitForExit(), 0);
  EXPECT_EQ(ProgramStderr(), "");
  EXPECT_TRUE(TerminalGivenBack(c.screens));
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, JourneyTest,
    ::testing::Values(
        JourneyCase{"XtermUtf8",
                    {"xterm-256color", "C.UTF-8"},
                    Screens::NormalAndAlternate,
                    kAccentedTyped,
                    kAccentedSorted},
        JourneyCase{"LinuxUtf8", {"linux", "C.UTF-8"}, Screens::NormalOnly, kAccentedTyped, kAccentedSorted},
        JourneyCase{"XtermC",
                    {"xterm-256color", "C"},
                    Screens::NormalAndAlternate,
                    kAsciiTyped,
                    kAsciiSorted,
                    Look::LineDrawing},
        JourneyCase{
            "LinuxC", {"linux", "C"}, Screens::NormalOnly, kAsciiTyped, kAsciiSorted, Look::LineDrawing}),
    [](const ::testing::TestParamInfo<JourneyCase>& param_info) {
      return std::string(param_info.param.label);
    });

}  // namespace
}  // namespace e2e
