// A printout as a PDF, from the built program: each sheet and the order
// form, with accented names, on A4 and Letter paper, read back with
// pdfinfo (pages, paper) and pdftotext (every word where it stands), and
// held against the bytes the same command sends to a printer file. Skipped
// where poppler-utils, the drawing libraries or the font are missing.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "host/pdf_layout.h"
#include "host/pdf_render.h"
#include "support/temp_dir.h"
#include "text/cp437.h"

namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteBytes(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string TrimRight(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The lines of a page without trailing spaces, and without the empty lines
// at its end, which no reading of a PDF can see.
using Page = std::vector<std::string>;
Page Tidy(Page page) {
  for (std::string& line : page) line = TrimRight(line);
  while (!page.empty() && page.back().empty()) page.pop_back();
  return page;
}

// The pages a printer makes of a printout: a form feed begins the next page,
// where the line end after it ends an empty first line; the end of the
// printout after its last page break is no page.
std::vector<Page> PrinterPages(const std::string& cp437) {
  std::vector<Page> pages;
  std::size_t from = 0;
  for (;;) {
    const std::size_t feed = cp437.find('\f', from);
    std::string piece = cp437.substr(from, feed == std::string::npos ? std::string::npos : feed - from);
    Page page;
    std::size_t at = 0;
    for (std::size_t end; (end = piece.find("\r\n", at)) != std::string::npos; at = end + 2)
      page.push_back(text::Cp437ToUtf8(piece.substr(at, end - at)));
    if (at < piece.size()) page.push_back(text::Cp437ToUtf8(piece.substr(at)));
    pages.push_back(Tidy(page));
    if (feed == std::string::npos) break;
    from = feed + 1;
  }
  if (pages.size() > 1 && pages.back().empty()) pages.pop_back();
  return pages;
}

struct Word {
  double x_min, y_min, y_max;
  std::string text;
};

std::string Unescaped(std::string text) {
  const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, character] : entities)
    for (std::size_t at; (at = text.find(entity)) != std::string::npos;)
      text.replace(at, std::strlen(entity), character);
  return text;
}

// The words of each page of `pdftotext -bbox`.
std::vector<std::vector<Word>> PdfWords(const std::string& xhtml) {
  std::vector<std::vector<Word>> pages;
  const std::regex item(
      R"re(<page |<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="[-0-9.]+" yMax="([-0-9.]+)">([^<]*)</word>)re");
  for (auto it = std::sregex_iterator(xhtml.begin(), xhtml.end(), item); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    if (!m[1].matched) {
      pages.emplace_back();
    } else if (!pages.empty()) {
      pages.back().push_back({std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), Unescaped(m[4])});
    }
  }
  return pages;
}

// A page of the PDF as lines of text again: every word put back in the
// column and on the line of the grid where it stands. `clash` tells of a
// word that is off the grid or lands on another.
Page GridLines(const std::vector<Word>& words, const host::PageGrid& grid, std::string& clash) {
  std::vector<std::u32string> lines;
  for (const Word& w : words) {
    const double column = (w.x_min - grid.left) / grid.column_width;
    const double line = ((w.y_min + w.y_max) / 2 - grid.top) / grid.line_pitch;
    if (std::abs(column - std::round(column)) > 0.1 || column < -0.1 || line < 0) {
      clash += "off the grid: " + w.text + "\n";
      continue;
    }
    const auto c = static_cast<std::size_t>(std::lround(column));
    const auto l = static_cast<std::size_t>(line);
    if (lines.size() <= l) lines.resize(l + 1);
    std::u32string text;
    for (std::string_view rest = w.text; !rest.empty();) {
      const text::Utf8Step step = text::DecodeUtf8(rest);
      text.push_back(step.ch);
      rest.remove_prefix(step.length);
    }
    std::u32string& row = lines[l];
    if (row.size() < c + text.size()) row.resize(c + text.size(), U' ');
    if (row.substr(c, text.size()).find_first_not_of(U' ') != std::u32string::npos)
      clash += "overlaps: " + w.text + "\n";
    row.replace(c, text.size(), text);
  }
  Page page;
  for (const std::u32string& row : lines) {
    std::string utf8;
    for (char32_t ch : row) text::AppendUtf8(utf8, ch);
    page.push_back(utf8);
  }
  return Tidy(page);
}

class PdfPrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    if (!host::PdfDrawingAvailable(error)) GTEST_SKIP() << error;
    if (Shell("command -v pdftotext && command -v pdfinfo") != 0) GTEST_SKIP() << "poppler-utils is missing";
    program_ = std::string(ROLLKIT_BUILD_DIR) + "/rollkit";
    // 100 names, some with letters code page 437 has, one it has only
    // without its accent.
    std::string csv = "Last Name,First Name\n";
    csv +=
        "M\xC3\xBC"
        "ller,J\xC3\xBC"
        "rgen\n\xC4\x8C"
        "apek,Karel\nN\xC3\xBA\xC3\xB1"
        "ez,Zo\xC3\xAB\n";
    for (int i = 3; i < 100; ++i) csv += "Pupil" + std::to_string(100 + i) + ",Ann\n";
    WriteBytes(dir_ / "class.csv", csv);
    WriteBytes(dir_ / "letter.conf", "letter\n");
    ASSERT_EQ(Rollkit("import class.csv big").code, 0);
  }

  struct Outcome {
    int code = -1;
    std::string err;
  };
  // Runs `rollkit ARGS` in the test's directory with `env` before it. Under
  // the leak checker, with the libraries' leaks suppressed, the list of
  // suppressions it would print at the end stays off standard error.
  Outcome Rollkit(const std::string& args, const std::string& env = "") {
    Outcome o;
    o.code = Shell("{ LSAN_OPTIONS=\"${LSAN_OPTIONS:+$LSAN_OPTIONS:}print_suppressions=0\" " + env +
                   " timeout 20 " + program_ + " " + args + "; } </dev/null >.out 2>.err");
    o.err = ReadBytes(dir_ / ".err");
    return o;
  }
  int Shell(const std::string& line) {
    const std::string quoted = "cd '" + dir_.string() + "' && { " + line + "; } >/dev/null 2>&1";
    const int status = std::system(quoted.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Output(const std::string& line) {
    Shell(line + " >.tool 2>&1");
    return ReadBytes(dir_ / ".tool");
  }
  // The value of a field of pdfinfo.
  std::string Info(const std::string& pdf, const std::string& field) {
    const std::string info = Output("pdfinfo " + pdf);
    const std::size_t at = info.find(field + ":");
    if (at == std::string::npos) return "";
    const std::size_t start = info.find_first_not_of(' ', at + field.size() + 1);
    return info.substr(start, info.find('\n', start) - start);
  }

  TempDir temp_{"rollkit-pdf-print"};
  fs::path dir_ = temp_.Path();
  std::string program_;
};

TEST_F(PdfPrintTest, EachSheetAndTheOrderFormAsPrintedOnA4AndLetter) {
  struct Paper {
    const char* env;
    host::PaperSize size;
    const char* info;  // pdfinfo's Page size
  };
  const Paper papers[] = {
      {"PAPERSIZE=a4", {"a4", 595.276, 841.89}, "595.276 x 841.89 pts (A4)"},
      {"env -u PAPERSIZE PAPERCONF=./letter.conf", {"letter", 612, 792}, "612 x 792 pts (letter)"},
  };
  struct Sheet {
    const char* args;
    int pages;
  };
  const Sheet sheets[] = {
      {"big --sheet list", 3},
      {"big --sheet entry", 3},
      {"big --sheet attendance", 3},
      {"--order-form", 1},
  };
  for (const Paper& paper : papers) {
    for (const Sheet& sheet : sheets) {
      SCOPED_TRACE(std::string(paper.env) + ", print " + sheet.args);
      ASSERT_EQ(Rollkit(std::string("print ") + sheet.args, "ROLLKIT_PRINTER=./sheet.prn").code, 0);
      const Outcome o = Rollkit(std::string("print ") + sheet.args + " --pdf sheet.pdf", paper.env);
      ASSERT_EQ(o.code, 0) << o.err;
      EXPECT_EQ(o.err, "");
      EXPECT_EQ(Info("sheet.pdf", "Pages"), std::to_string(sheet.pages));
      EXPECT_EQ(Info("sheet.pdf", "Page size"), paper.info);

      std::vector<Page> printed = PrinterPages(ReadBytes(dir_ / "sheet.prn"));
      fs::remove(dir_ / "sheet.prn");
      ASSERT_EQ(printed.size(), static_cast<std::size_t>(sheet.pages));
      std::vector<host::PrintedPage> raw(printed.begin(), printed.end());
      const host::PageGrid grid = host::FitGrid(paper.size, host::WidestLine(raw), host::LongestPage(raw));

      const std::vector<std::vector<Word>> words = PdfWords(Output("pdftotext -bbox sheet.pdf -"));
      ASSERT_EQ(words.size(), printed.size());
      for (std::size_t p = 0; p < printed.size(); ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        std::string clash;
        EXPECT_EQ(GridLines(words[p], grid, clash), printed[p]);
        EXPECT_EQ(clash, "");
      }
      if (sheet.pages == 3) {
        std::string first;
        for (const std::string& line : printed[0]) first += line + "\n";
        EXPECT_NE(first.find("Capek, Karel"), std::string::npos) << first;
        EXPECT_NE(first.find("Müller, Jürgen"), std::string::npos) << first;
        EXPECT_NE(first.find("Núñez, Zoë"), std::string::npos) << first;
      }
    }
  }
}

TEST_F(PdfPrintTest, ThePrinterSettingReplacesThePdfPerPrintoutAndFailuresWriteNothing) {
  const std::string env = "PAPERSIZE=letter ROLLKIT_PRINTER=./out.pdf";
  ASSERT_EQ(Rollkit("print big --sheet entry", env).code, 0);
  EXPECT_EQ(Info("out.pdf", "Pages"), "3");
  ASSERT_EQ(Rollkit("print --order-form", env).code, 0);
  EXPECT_EQ(Info("out.pdf", "Pages"), "1") << "the second printout replaced the first";
  EXPECT_NE(Output("pdftotext out.pdf -").find("ORDER FORM"), std::string::npos);

  Outcome o = Rollkit("print big --pdf ./nowhere/out.pdf");
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.err, "rollkit: printer: ./nowhere/out.pdf: No such file or directory\n");
  WriteBytes(dir_ / "notes.txt", "keep me\n");
  o = Rollkit("print big --pdf notes.txt");
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.err, "rollkit: printer: notes.txt: the file is not a PDF and is left as it is\n");
  EXPECT_EQ(ReadBytes(dir_ / "notes.txt"), "keep me\n");
  o = Rollkit("print big --pdf out.pdf", "PAPERSIZE=legal-ish");
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.err,
            "rollkit: printer: cannot write a PDF: the paper size \"legal-ish\" (PAPERSIZE, PAPERCONF or "
            "/etc/papersize) is unknown\n");
  EXPECT_EQ(Info("out.pdf", "Pages"), "1") << "left as it was";
}

TEST_F(PdfPrintTest, WithoutTheLibrariesItSaysWhichIsMissing) {
  if (Shell("unshare -m true") != 0) GTEST_SKIP() << "no mount namespace can be made here";
  struct Case {
    const char* soname;
    const char* package;
  };
  const Case cases[] = {{"libpangocairo-1.0.so.0", "libpangocairo-1.0-0"}, {"libpaper.so.1", "libpaper1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.soname);
    // The library made unreadable in a mount namespace of the command's own.
    const std::string found = Output("ldconfig -p | awk '/" + std::string(c.soname) + " /{print $NF; exit}'");
    if (found.empty()) continue;  // not installed: nothing to hide
    const Outcome o = Rollkit("print --order-form --pdf form.pdf",
                              "unshare -m sh -c 'mount --bind /dev/null " +
                                  found.substr(0, found.size() - 1) + " && exec \"$0\" \"$@\"'");
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(o.err,
              std::string("rollkit: printer: cannot write a PDF: ") + c.package + " is not installed\n");
    EXPECT_FALSE(fs::exists(dir_ / "form.pdf"));
  }
}

}  // namespace
