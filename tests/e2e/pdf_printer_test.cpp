// A PDF file as the printer of the full-screen program: Print (F5) writes
// the sheet as a PDF, a second printout replaces it, and a file that is not
// a PDF is left alone, the printer question saying why. Skipped where
// poppler-utils, the drawing libraries or the font are missing.

#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "e2e/e2e_fixture.h"
#include "host/pdf_render.h"

namespace e2e {
namespace {

class PdfPrinterE2eTest : public RollkitE2eTest {
 protected:
  void SetUp() override {
    if (const base::Result<void> drawing = host::PdfDrawingAvailable(); !drawing.Ok())
      GTEST_SKIP() << drawing.Error().reason;
    if (std::system("command -v pdftotext >/dev/null && command -v pdfinfo >/dev/null") != 0)
      GTEST_SKIP() << "poppler-utils is missing";
    printer_file_ = "sheet.pdf";
    // Under the leak checker, with the libraries' leaks suppressed, the list
    // of suppressions it prints at the end stays off standard error.
    if (const char* lsan = std::getenv("LSAN_OPTIONS"); lsan != nullptr && *lsan != '\0')
      ::setenv("LSAN_OPTIONS", (std::string(lsan) + ":print_suppressions=0").c_str(), 1);
    RollkitE2eTest::SetUp();
  }

  // What a poppler tool says about the PDF.
  std::string Tool(const std::string& tool, const std::string& after = " -") {
    const std::filesystem::path out = temp_.Path() / "tool.out";
    const std::string line =
        tool + " " + ShellQuote(Printer().string()) + after + " >" + ShellQuote(out.string());
    if (std::system(line.c_str()) != 0) return "";
    return ReadFileBytes(out);
  }

  // Waits until pdftotext finds `text` in the PDF (or, with `present`
  // false, no longer finds it); the whole text when it ends.
  std::string WaitForPdfText(const std::string& text, bool present = true) {
    const auto deadline = Clock::now() + kDefaultWait;
    for (;;) {
      const std::string shown = Tool("pdftotext -layout");
      if ((shown.find(text) != std::string::npos) == present || Clock::now() >= deadline) return shown;
      std::this_thread::sleep_for(kPollInterval);
    }
  }

  // Prints from the open roster: F5, the sheet's hot letter, OK, then OK
  // at the printer question.
  void Print(const char* sheet_key) {
    TmuxSession& t = *tmux_;
    t.Keys({"F5"});
    ASSERT_TRUE(t.WaitFor("Choose your Printing Options"));
    t.Keys({sheet_key, "Enter"});
    ASSERT_TRUE(t.WaitFor("Make sure the Printer is on."));
    t.Keys({"Enter"});
  }
};

TEST_F(PdfPrinterE2eTest, PrintWritesTheSheetAsAPdfAndASecondPrintoutReplacesIt) {
  ASSERT_TRUE(WriteRosterNames(work_ / "P1.RST", {"Able, Ann", "Capek, Karel", "Müller, Jürgen"}));
  ASSERT_TRUE(StartPastGreeting(kXtermUtf8, {"P1"}));
  TmuxSession& t = *tmux_;
  ASSERT_TRUE(t.WaitFor(WindowTitle("P1.RST")));

  Print("a");
  std::string text = WaitForPdfText("Mon Tue Wed Thu Fri");
  EXPECT_NE(text.find("Mon Tue Wed Thu Fri"), std::string::npos) << text;
  EXPECT_NE(text.find("Müller, Jürgen"), std::string::npos) << text;
  EXPECT_NE(Tool("pdfinfo", "").find("Pages:           1\n"), std::string::npos);

  Print("p");
  text = WaitForPdfText("Mon Tue Wed Thu Fri", false);
  EXPECT_EQ(text.find("Mon Tue Wed Thu Fri"), std::string::npos) << "the list replaced the attendance sheet";
  EXPECT_NE(text.find("3   Müller, Jürgen"), std::string::npos) << text;
  EXPECT_NE(t.Screen().find("F10 Menu"), std::string::npos) << t.Screen();
  t.Keys({"M-x"});
  ASSERT_TRUE(TerminalGivenBack());
  EXPECT_EQ(WaitForExit(), 0);
  EXPECT_EQ(ProgramStderr(), "");
}

TEST_F(PdfPrinterE2eTest, AFileThatIsNotAPdfIsLeftAloneAndTheQuestionSaysWhy) {
  {
    std::ofstream notes(Printer());
    notes << "my notes\n";
  }
  ASSERT_TRUE(WriteRosterNames(work_ / "P1.RST", {"Able, Ann"}));
  ASSERT_TRUE(StartPastGreeting(kXtermUtf8, {"P1"}));
  TmuxSession& t = *tmux_;
  ASSERT_TRUE(t.WaitFor(WindowTitle("P1.RST")));
  Print("d");
  // The question comes back with the reason wrapped in its box. The first
  // question may still be on the screen for a moment after its Enter, so
  // the wait is for the reason's words: the screen's words with the frame
  // and the columns' lines taken out.
  const auto words_of = [](const std::string& screen) {
    std::string words;
    for (const std::string& row : SplitLines(screen)) {
      for (std::size_t at = 0; at < row.size();) {
        const std::size_t next = row.find_first_of(" \xE2", at);
        if (next == std::string::npos) {
          words += row.substr(at) + " ";
          break;
        }
        if (next > at) words += row.substr(at, next - at) + " ";
        at = row[next] == ' ' ? next + 1 : next + 3;  // a space, or a frame character
      }
    }
    return words;
  };
  EXPECT_TRUE(t.WaitUntil(
      [&](const std::string& screen) {
        const std::string words = words_of(screen);
        return words.find("Make sure the Printer is on.") != std::string::npos &&
               words.find("sheet.pdf: the file is not a PDF and is left as it is") != std::string::npos;
      },
      "the printer question with the reason"));
  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitGone("Make sure the Printer is on."));
  EXPECT_EQ(ReadFileBytes(Printer()), "my notes\n");
  t.Keys({"M-x"});
  ASSERT_TRUE(TerminalGivenBack());
}

}  // namespace
}  // namespace e2e
