#pragma once

// How a printout's bytes come to stand on the pages of a PDF: the pages and
// lines a printer would make of them, and where those lines go on a sheet
// of paper. Nothing here draws; pdf_render.h does.

#include <string>
#include <string_view>
#include <vector>

namespace host {

// One page of a printout: its lines from the top, as UTF-8 text.
using PrintedPage = std::vector<std::string>;

// The pages a printer makes of a printout's bytes (8-bit code page 437 text,
// carriage return and line feed at line ends, a form feed at page breaks).
// A line feed ends a line; a carriage return prints nothing. A form feed
// ends the line it stands on and the page: what follows it is the top of the
// next page, so the carriage return and line feed of a page-break line end
// an empty first line there, as on the paper of a printer. Every other
// control byte prints as a space; the rest are the code page's characters.
// A last page that holds nothing to print is not a page (the end of a
// printout after its last page break); a printout always has at least one
// page, though it may be empty.
std::vector<PrintedPage> PrintedPages(std::string_view bytes);

// A sheet of paper, in PostScript points (1/72 inch), upright.
struct PaperSize {
  std::string name;  // as the system's paper setting names it: "a4", "letter"
  double width = 0;
  double height = 0;
};

// The classic printer's page that the lines are laid out on: 80 columns at
// 10 characters an inch and 66 lines at 6 lines an inch, 8 by 11 inches.
inline constexpr int kGridColumns = 80;
inline constexpr int kGridLines = 66;
inline constexpr double kColumnWidth = 72.0 / 10;  // points
inline constexpr double kLinePitch = 72.0 / 6;     // points
// The margin left free on every side of the paper.
inline constexpr double kPaperMargin = 36;  // half an inch

// Where the lines of a printout stand on a sheet: a grid of character cells
// of one size, the classic printer's page scaled to fit inside the margins
// of the paper (the same factor across and down), at the top of the sheet
// and centred across it.
struct PageGrid {
  double left = 0;                        // x of the left edge of column 1
  double top = 0;                         // y of the top of line 1
  double column_width = 0;                // the advance of one character
  double line_pitch = 0;                  // from one line's top to the next
  double Baseline(int line_index) const;  // y of the baseline of a line, 0 the first
};

// The grid for `paper` holding at least `columns` columns and `lines` lines
// on a page; fewer than the classic page's 80 and 66 count as those, so that
// every printout is laid out at the same size unless a line or a page would
// not fit it.
PageGrid FitGrid(const PaperSize& paper, int columns, int lines);

// The number of characters of the longest line of `pages`, and the number of
// lines of the longest page.
int WidestLine(const std::vector<PrintedPage>& pages);
int LongestPage(const std::vector<PrintedPage>& pages);

}  // namespace host
