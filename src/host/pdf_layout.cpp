#include "host/pdf_layout.h"

#include <algorithm>
#include <cstdint>

#include "text/cp437.h"

namespace host {

namespace {

// The baseline's place in its line, from the line's top: as on a printer's
// 12-point line, where capitals and ascenders take the upper part and
// descenders the rest.
constexpr double kBaselineShare = 0.78;

// The number of characters of a UTF-8 line (every byte that does not
// continue a character starts one).
int CharacterCount(std::string_view line) {
  return static_cast<int>(std::count_if(
      line.begin(), line.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool HoldsNothingToPrint(const PrintedPage& page) {
  return std::all_of(page.begin(), page.end(), [](const std::string& line) {
    return line.find_first_not_of(' ') == std::string::npos;
  });
}

}  // namespace

std::vector<PrintedPage> PrintedPages(std::string_view bytes) {
  std::vector<PrintedPage> pages(1);
  std::string line;
  bool line_begun = false;  // something stands on the line, if only spaces
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte == '\n') {
      pages.back().push_back(std::move(line));
      line.clear();
      line_begun = false;
    } else if (byte == '\r') {
      // The head goes back to column 1; the line ends with its line feed.
    } else if (byte == '\f') {
      if (line_begun) pages.back().push_back(std::move(line));
      line.clear();
      line_begun = false;
      pages.emplace_back();
    } else {
      const bool control = byte < 0x20 || byte == 0x7F;
      text::AppendUtf8(line, control ? U' ' : text::Cp437ToUnicode(byte));
      line_begun = true;
    }
  }
  if (line_begun) pages.back().push_back(std::move(line));
  if (pages.size() > 1 && HoldsNothingToPrint(pages.back())) pages.pop_back();
  return pages;
}

double PageGrid::Baseline(int line_index) const { return top + (line_index + kBaselineShare) * line_pitch; }

PageGrid FitGrid(const PaperSize& paper, int columns, int lines) {
  columns = std::max(columns, kGridColumns);
  lines = std::max(lines, kGridLines);
  const double room_across = std::max(paper.width - 2 * kPaperMargin, 1.0);
  const double room_down = std::max(paper.height - 2 * kPaperMargin, 1.0);
  const double scale = std::min(room_across / (columns * kColumnWidth), room_down / (lines * kLinePitch));
  PageGrid grid;
  grid.column_width = kColumnWidth * scale;
  grid.line_pitch = kLinePitch * scale;
  grid.left = (paper.width - columns * grid.column_width) / 2;
  grid.top = kPaperMargin;
  return grid;
}

int WidestLine(const std::vector<PrintedPage>& pages) {
  int widest = 0;
  for (const PrintedPage& page : pages)
    for (const std::string& line : page) widest = std::max(widest, CharacterCount(line));
  return widest;
}

int LongestPage(const std::vector<PrintedPage>& pages) {
  std::size_t longest = 0;
  for (const PrintedPage& page : pages) longest = std::max(longest, page.size());
  return static_cast<int>(longest);
}

}  // namespace host
