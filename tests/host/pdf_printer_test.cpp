// The PDF printer: the pages and lines a printout's bytes make, the grid
// they stand on, the system's paper, and the file each job replaces whole
// or not at all. The tests that draw skip where the drawing libraries or
// the font are not installed.

#include "host/pdf_printer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "host/pdf_layout.h"
#include "host/pdf_render.h"
#include "support/temp_dir.h"

namespace host {
namespace {

namespace fs = std::filesystem;

// Each case gives raw printer bytes and the lines expected on each page. No bytes at all still
// make one page without lines, while a lone line end makes one page holding one empty line.
TEST(PrintedPages, SplitsPagesAtFormFeedsAndLinesAtLineEnds) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<PrintedPage> pages;
  };
  // Only blank pages at the end are dropped. In "a\r\n\f  \r\n " everything after the form feed is
  // spaces, so one page remains, but "a\f\f\r\nb" keeps its empty middle page and makes three. The
  // control byte case passes its length, 11, because the string would otherwise stop at the NUL
  // inside it.
  const std::vector<Case> cases = {
      {"nothing", "", {{}}},
      {"the test line alone", "\r\n", {{""}}},
      {"a page and its break: no empty page after it",
       "\r\n  heading\r\n\r\n 1  Able\r\n\f\r\n",
       {{"", "  heading", "", " 1  Able"}}},
      {"the line end after a page break ends the next page's first line",
       "\r\nA\r\n\f\r\nB\r\n\f\r\n",
       {{"", "A"}, {"", "B"}}},
      {"a form feed ends its line", "ab\fcd\r\n", {{"ab"}, {"cd"}}},
      {"a last line without its end", "\r\nlast", {{"", "last"}}},
      {"a last page of spaces prints nothing", "a\r\n\f  \r\n ", {{"a"}}},
      {"empty pages between breaks stay", "a\f\f\r\nb", {{"a"}, {}, {"", "b"}}},
      {"code page 437 as its characters", "M\x81ller, J\x81rgen\xB3\xC4\xE1\r\n", {{"Müller, Jürgen│─ß"}}},
      {"other control bytes print as spaces", std::string("a\x1B[2Jb\x7F\0c\r\n", 11), {{"a [2Jb  c"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PrintedPages(c.bytes), c.pages);
  }
}

// The grid has room for at least 80 columns and 66 lines, and each direction grows on its own when
// more is asked for. So 10 by 3 is laid out as 80 by 66, and 75 by 100 as 80 by 100.
TEST(FitGrid, TheClassicPageFitsInsideTheMarginsScaledAlike) {
  const PaperSize a4{"a4", 595.276, 841.89};
  const PaperSize letter{"letter", 612, 792};
  struct Case {
    const char* name;
    PaperSize paper;
    int columns, lines;          // asked for
    int fit_columns, fit_lines;  // laid out
  };
  const std::vector<Case> cases = {
      {"A4, a short page", a4, 10, 3, 80, 66},
      {"Letter, a full page", letter, 80, 66, 80, 66},
      {"A4, a line longer than the page", a4, 120, 60, 120, 66},
      {"Letter, more lines than the page", letter, 75, 100, 80, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PageGrid grid = FitGrid(c.paper, c.columns, c.lines);
    // Width and pitch must shrink or grow by one factor, or the characters would look stretched.
    EXPECT_NEAR(grid.column_width / grid.line_pitch, kColumnWidth / kLinePitch, 1e-9) << "scaled alike";
    // The right and bottom edges are worked out from the expected counts, not the requested ones,
    // so a grid fitted to a short page's 10 columns would run past the margin here.
    const double right = grid.left + c.fit_columns * grid.column_width;
    const double bottom = grid.top + c.fit_lines * grid.line_pitch;
    EXPECT_GE(grid.left, kPaperMargin - 1e-9);
    EXPECT_LE(right, c.paper.width - kPaperMargin + 1e-9);
    EXPECT_NEAR(grid.left, c.paper.width - right, 1e-9) << "centred across";
    EXPECT_NEAR(grid.top, kPaperMargin, 1e-9) << "at the top";
    EXPECT_LE(bottom, c.paper.height - kPaperMargin + 1e-9);
    // As large as fits: one of the two directions fills its room.
    const bool fills_across = std::abs(grid.left - kPaperMargin) < 1e-6;
    const bool fills_down = std::abs(bottom - (c.paper.height - kPaperMargin)) < 1e-6;
    EXPECT_TRUE(fills_across || fills_down);
    // The first baseline lies strictly inside the first line's band, and later ones follow a whole
    // pitch apart.
    EXPECT_GT(grid.Baseline(0), grid.top);
    EXPECT_LT(grid.Baseline(0), grid.top + grid.line_pitch);
    EXPECT_NEAR(grid.Baseline(5) - grid.Baseline(4), grid.line_pitch, 1e-9);
  }
}

// Sets an environment variable for the life of the object, then puts back
// what was there.
class ScopedVariable {
 public:
  // A null value unsets the variable. The old value is copied before the change, since setenv or
  // unsetenv may invalidate the pointer getenv returned.
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  // A copy would restore the variable a second time, perhaps over a newer value.
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  // Held as a bare pointer, so the name must outlive the object; the callers here pass string
  // literals.
  const char* name_;
  // Empty when the variable was unset, which differs from set to an empty string: the destructor
  // unsets it in the first case and sets it in the second.
  std::optional<std::string> old_;
};

// A file that can't be opened reads as an empty string, the same as an empty file.
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The temporary stream closes at the end of the statement, so the bytes are in the file before the
// caller goes on. Earlier contents are replaced.
void Write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// PAPERSIZE wins over the file PAPERCONF names: "Letter" with a4.conf gives letter, in lower case.
// A comment line in the file is passed over.
TEST(SystemPaperSize, FollowsPapersizeThenPaperconf) {
  TempDir temp("rollkit-paper");
  Write(temp.Path() / "letter.conf", "# the paper\nletter\n");
  Write(temp.Path() / "a4.conf", "a4\n");
  struct Case {
    const char* papersize;
    std::string paperconf;  // a file in the directory, or empty
    const char* name;       // nullptr: unknown
    double width, height;
  };
  const std::vector<Case> cases = {
      {"a4", "", "a4", 595.276, 841.89},
      {"Letter", "a4.conf", "letter", 612, 792},
      {nullptr, "letter.conf", "letter", 612, 792},
      {nullptr, "a4.conf", "a4", 595.276, 841.89},
      {"bogus", "", nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.papersize ? c.papersize : "(unset)") + " " + c.paperconf);
    // Both variables are set or unset anew for each case and put back at the end of each pass, so
    // neither a previous case nor the caller's environment shows through.
    const ScopedVariable papersize("PAPERSIZE", c.papersize);
    const std::string conf = c.paperconf.empty() ? "" : (temp.Path() / c.paperconf).string();
    const ScopedVariable paperconf("PAPERCONF", conf.empty() ? nullptr : conf.c_str());
    PaperSize paper;
    std::string error;
    const bool known = SystemPaperSize(paper, error);
    // Skipping returns from the whole test, not just this case; the scoped variables are still
    // restored on the way out.
    if (!known && error.find("libpaper1 is not installed") != std::string::npos) GTEST_SKIP() << error;
    if (c.name == nullptr) {
      EXPECT_FALSE(known);
      EXPECT_EQ(error,
                "cannot write a PDF: the paper size \"bogus\" (PAPERSIZE, PAPERCONF or /etc/papersize) is "
                "unknown");
      continue;
    }
    ASSERT_TRUE(known) << error;
    EXPECT_EQ(paper.name, c.name);
    EXPECT_NEAR(paper.width, c.width, 0.01);
    EXPECT_NEAR(paper.height, c.height, 0.01);
  }
}

// File calls whose writes fail with a full disk while `full` is set.
struct FullDiskCalls : FileCalls {
  bool full = true;
  // The error number is the return value itself, not -1 with errno set.
  int Write(int fd, std::string_view bytes) override { return full ? ENOSPC : FileCalls::Write(fd, bytes); }
};

class PdfPrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // A skip in SetUp keeps the test body from running, so the tests of this fixture need no check
    // of their own.
    if (!PdfDrawingAvailable(error)) GTEST_SKIP() << error;
  }

  // The number of pages of a PDF as cairo writes it: one page object each.
  static int PageCount(const std::string& pdf) {
    // The last class keeps out "/Type /Pages", the node that holds the page tree, which would
    // otherwise add one to the count.
    const std::regex page("/Type\\s*/Page[^s]");
    return static_cast<int>(std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), page), {}));
  }

  // Prints `pages` pages of a line each as one job.
  static bool PrintPages(PdfPrinter& printer, int pages) {
    if (!printer.BeginJob("Roster P1")) return false;
    for (int i = 0; i < pages; ++i) {
      std::string line = std::to_string(i + 1);
      line += "  M\x81ller, J\x81rgen\r\n\f\r\n";
      printer.Write(line);
    }
    return printer.EndJob();
  }

  // The names in the directory besides `keep`: a temporary file left behind
  // shows here.
  std::vector<std::string> Others(const std::string& keep) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_))
      if (entry.path().filename() != keep) names.push_back(entry.path().filename());
    return names;
  }

  // Set before SetUp runs, so the page size doesn't depend on the machine.
  ScopedVariable papersize_{"PAPERSIZE", "a4"};
  TempDir temp_{"rollkit-pdf"};
  // Taken from temp_, so it must stay declared after it.
  fs::path dir_ = temp_.Path();
};

TEST_F(PdfPrinterTest, EachJobReplacesTheFileWithItsPages) {
  const fs::path out = dir_ / "sheet.pdf";
  PdfPrinter printer(out.string());
  EXPECT_EQ(printer.TextForm(), PrinterText::Raw);
  ASSERT_TRUE(PrintPages(printer, 3)) << printer.LastError();
  EXPECT_FALSE(printer.JobOpen());
  std::string pdf = Read(out);
  // Searching backwards from position 0 can match only at the very start, which makes this a
  // prefix test.
  EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
  EXPECT_EQ(PageCount(pdf), 3);
  EXPECT_NE(pdf.find("/MediaBox [ 0 0 595.27"), std::string::npos) << "A4";

  ASSERT_TRUE(PrintPages(printer, 1)) << printer.LastError();
  EXPECT_EQ(PageCount(Read(out)), 1) << "the second job replaced the first";
  EXPECT_TRUE(Others("sheet.pdf").empty());
}

TEST_F(PdfPrinterTest, AFailedWriteLeavesTheFileAsItWasAndKeepsTheJob) {
  const fs::path out = dir_ / "sheet.pdf";
  PdfPrinter first(out.string());
  ASSERT_TRUE(PrintPages(first, 2)) << first.LastError();
  const std::string before = Read(out);

  // Declared before the printer that uses it, so it outlives it. The test switches `full` later
  // and expects the same printer to notice.
  FullDiskCalls calls;
  PdfPrinter printer(out.string(), calls);
  ASSERT_TRUE(printer.BeginJob("Roster P1"));
  printer.Write("\r\n 1  Able, Ann\r\n\f\r\n");
  EXPECT_FALSE(printer.EndJob());
  EXPECT_EQ(printer.LastError(), out.string() + ": No space left on device");
  EXPECT_TRUE(printer.JobOpen()) << "the PDF can be written again";
  EXPECT_EQ(Read(out), before);
  EXPECT_TRUE(Others("sheet.pdf").empty());

  calls.full = false;
  // Ending the job again without writing anything more is enough, because the failed attempt kept
  // its bytes. The count falls from the first printer's 2 pages to 1.
  EXPECT_TRUE(printer.EndJob()) << printer.LastError();
  EXPECT_EQ(PageCount(Read(out)), 1);

  // A job dropped writes nothing.
  ASSERT_TRUE(printer.BeginJob("Roster P1"));
  // These bytes would make three pages, the middle one blank, so a count still at 1 shows that the
  // dropped job never reached the file.
  printer.Write("\r\n 1  Cole, Cy\r\n\f\r\n\f\r\n x\r\n");
  printer.AbortJob();
  EXPECT_EQ(printer.Write("more"), 0u);
  EXPECT_FALSE(printer.EndJob());
  EXPECT_EQ(PageCount(Read(out)), 1);
}

// The refusal comes from BeginJob, before any bytes are written, with a reason for each kind of
// target.
TEST_F(PdfPrinterTest, TheTestRefusesAFileItWouldNotReplace) {
  fs::create_directory(dir_ / "folder");
  Write(dir_ / "notes.txt", "keep me\n");
  // It starts like a PDF, so its permissions are what is tested and not its contents.
  Write(dir_ / "locked.pdf", "%PDF-1.5 locked");
  fs::permissions(dir_ / "locked.pdf", fs::perms(0444));
  ASSERT_EQ(::mkfifo((dir_ / "pipe.pdf").c_str(), 0600), 0);
  struct Case {
    std::string name;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"folder", "Is a directory"},
      {"nowhere/sheet.pdf", "No such file or directory"},
      {"notes.txt", "the file is not a PDF and is left as it is"},
      {"locked.pdf", "Permission denied"},
      {"pipe.pdf", "It is not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir_ / c.name).string();
    // Only regular files are read: opening the pipe for reading would wait for a writer that never
    // comes.
    const std::string before = fs::is_regular_file(path) ? Read(path) : "";
    PdfPrinter printer(path);
    EXPECT_FALSE(printer.BeginJob("Roster P1"));
    EXPECT_FALSE(printer.JobOpen());
    EXPECT_EQ(printer.LastError(), path + ": " + c.reason);
    if (fs::is_regular_file(path)) {
      EXPECT_EQ(Read(path), before);
    }
  }
  // A missing directory is reported, not created.
  EXPECT_FALSE(fs::exists(dir_ / "nowhere"));

  // An empty file, such as one made for the printout beforehand, is taken.
  Write(dir_ / "empty", "");
  PdfPrinter printer((dir_ / "empty").string());
  ASSERT_TRUE(PrintPages(printer, 1)) << printer.LastError();
  EXPECT_EQ(Read(dir_ / "empty").rfind("%PDF-", 0), 0u);
}

TEST_F(PdfPrinterTest, AnUnknownPaperFailsTheTest) {
  // Covers the fixture's "a4" until the test ends, then puts it back before the fixture restores
  // the outer value.
  const ScopedVariable papersize("PAPERSIZE", "bogus");
  PdfPrinter printer((dir_ / "sheet.pdf").string());
  EXPECT_FALSE(printer.BeginJob("Roster P1"));
  EXPECT_NE(printer.LastError().find("\"bogus\""), std::string::npos) << printer.LastError();
  // The paper is checked before the output file is made, so a refused job leaves nothing behind.
  EXPECT_FALSE(fs::exists(dir_ / "sheet.pdf"));
}

}  // namespace
}  // namespace host
