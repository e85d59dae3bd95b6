#pragma once

// Workbooks of spreadsheet programs (.xlsx and .ods) read into the rows of
// one sheet, each cell as UTF-8 text with the kind of value it held, so that
// a reader of class lists can take the names and pass over the dates and
// numbers beside them.
//
// The zip container is opened with libzip and the XML parts are parsed with
// pugixml, a piece at a time (see xml_parser.h). Both are loaded at run
// time, when the first workbook is read, rather than linked: libzip brings
// the TLS and compression libraries with it, pugixml the C++ runtime's
// shared library, which every start of the program would pay for, whether
// it reads a workbook or not. Loaded once, they stay for the rest of the run.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace sheet {

enum class CellKind {
  Empty,    // no value; the text is empty
  Text,     // a string, as the cell shows it (rich-text runs joined)
  Number,   // a number, percentage or currency amount
  Date,     // a date, a time or both, or a duration shown in hours
  Boolean,  // TRUE or FALSE
  Error,    // a formula's error value ("#N/A", "#DIV/0!")
};

// One cell. The text by kind:
// - Text: the string, with the line breaks of a cell of several lines as
//   "\n"; never empty (a cell holding an empty string is Empty);
// - Number: the value as the file stores it, with a decimal point and no
//   grouping ("100234", "0.25"), not as the cell's format shows it;
// - Date: "YYYY-MM-DD", "YYYY-MM-DDTHH:MM:SS" or "HH:MM:SS" (an .xlsx's
//   durations too are counted from its first day: 36 hours (1.5) are
//   "1900-01-01T12:00:00"; an .ods's durations stay as it writes them,
//   "PT36H00M00S");
// - Boolean: "TRUE" or "FALSE";
// - Error: the error value as the cell shows it.
struct Cell {
  std::string text;
  CellKind kind = CellKind::Empty;

  friend bool operator==(const Cell&, const Cell&) = default;
};

// What ReadWorkbook came to.
struct SheetRows {
  // rows[i] is the sheet's row i + 1 and rows[i][j] its column j + 1: a row
  // or a cell the file leaves out is there as an empty row or an Empty
  // cell, so that rows and columns keep their numbers. Each row ends at its
  // last cell that is not Empty, and the rows end at the last row that holds
  // one; rows of Empty cells only are empty vectors.
  std::vector<std::vector<Cell>> rows;
  // The sheet read, as the workbook names it.
  std::string sheet_name;
  // Every sheet of the workbook in its order, on success and also when the
  // sheet asked for is not among them.
  std::vector<std::string> sheet_names;
  // A success, or the failure, whose reason is one of:
  //   "the workbook is encrypted (save it without a password)"
  //   "the workbook is damaged: REASON" (also a zip archive holding no
  //     spreadsheet, and XML that does not parse)
  //   "the workbook is too large: REASON" (past one of the limits below)
  //   "the workbook is in the binary format of older spreadsheet programs
  //     (.xls): save it as .xlsx or .ods"
  //   "no sheet named \"X\"; the sheets are: \"A\", \"B\""
  //   "cannot read workbooks: libzip4 is not installed" (or libpugixml1v5)
  //   "cannot read the workbook: out of memory"
  // On failure `rows` is empty.
  base::Result<void> outcome;

  bool Ok() const { return outcome.Ok(); }
  const base::Failure& Error() const { return outcome.Error(); }
};

// The limits against hostile files. A workbook past one fails as "too
// large"; nothing is read in part.
inline constexpr std::size_t kMaxPartBytes = 64 * 1024 * 1024;  // each XML part, unpacked
inline constexpr std::size_t kMaxRows = 1'048'576;              // the last row number that holds a value
inline constexpr std::size_t kMaxColumns = 16'384;              // the last column number that holds a value
// The cells held, Empty cells that fill gaps included, and one more for
// each row held: this bounds the memory of the result.
inline constexpr std::size_t kMaxCells = 2'000'000;
inline constexpr std::size_t kMaxSharedStrings = 1'000'000;
// The text of the cells held, in all: one shared string of a workbook can
// fill every cell of a sheet.
inline constexpr std::size_t kMaxTextBytes = 64 * 1024 * 1024;

// Reads one sheet of the workbook in `bytes`: the sheet named `sheet_name`
// (the exact name, else the first name equal to it in ASCII letters of
// either case), or the first sheet of the workbook's order when it is empty. The
// format is told by the content, never by a file name: an .xlsx (Office Open
// XML, transitional or strict) or an .ods (OpenDocument spreadsheet).
// Encrypted workbooks (an OLE2 compound file holding an encrypted package,
// an .ods whose manifest carries encryption data, a zip entry under a
// password) are reported as such, not as damaged.
SheetRows ReadWorkbook(std::string_view bytes, std::string_view sheet_name);

// Whether `bytes` begin as a workbook does: a zip archive's first entry, or
// an OLE2 compound file (an encrypted .xlsx, or an .xls). True for any zip
// archive, so that a zip that is not a workbook is reported as such by
// ReadWorkbook instead of being read as text.
bool LooksLikeWorkbook(std::string_view bytes);

}  // namespace sheet
