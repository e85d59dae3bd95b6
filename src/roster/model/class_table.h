#pragma once

// A class list as a table: rows of cells of UTF-8 text, each row with the
// number it has in its source (the line of a text file where the row
// begins, the row of a sheet). A text file is split into such a table by
// SplitClassList; a workbook's sheet is copied into one cell by cell. What
// is read from the table afterwards (the header, the columns, the names) is
// the same for both.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

class ClassTable {
 public:
  // Starts a new row, numbered `number` in its source.
  void StartRow(int number);
  // Adds a cell to the current row (StartRow must have been called): its
  // control characters become spaces and its outer blanks are trimmed.
  void AddCell(std::string_view text);

  // For a splitter that keeps its text in the table: the text, which it may
  // rewrite in place, and a cell that is the bytes from `begin` to `end` of
  // it, trimmed and made free of control characters as AddCell makes them.
  std::string& Text() { return bytes_; }
  void AddCellOfText(std::size_t begin, std::size_t end);
  // Makes room for `cells` cells.
  void Reserve(std::size_t cells) { cells_.reserve(cells); }

  int RowCount() const { return static_cast<int>(row_numbers_.size()); }
  int CellCount(int row) const {
    const auto r = static_cast<std::size_t>(row);
    const std::size_t end = r + 1 < row_starts_.size() ? row_starts_[r + 1] : cells_.size();
    return static_cast<int>(end - row_starts_[r]);
  }
  // The cell, or empty text past the end of the row.
  std::string_view Cell(int row, int column) const {
    if (column < 0 || column >= CellCount(row)) return {};
    const Span span = cells_[row_starts_[static_cast<std::size_t>(row)] + static_cast<std::size_t>(column)];
    return std::string_view(bytes_.data() + span.begin, span.end - span.begin);
  }
  int RowNumber(int row) const { return row_numbers_[static_cast<std::size_t>(row)]; }
  // Whether every cell of the row is empty.
  bool RowIsEmpty(int row) const;

 private:
  struct Span {
    std::uint32_t begin;
    std::uint32_t end;
  };
  // The cells' bytes: the text they were split from, or the cells added
  // one after the other. One buffer keeps a table of ten thousand rows to
  // a few allocations.
  std::string bytes_;
  std::vector<Span> cells_;
  std::vector<std::uint32_t> row_starts_;  // the index of each row's first cell
  std::vector<int> row_numbers_;
};

// How a text file was split.
struct SplitClassList {
  ClassTable table;
  // The separator of the columns: ',', ';', '\t' or '|'; 0 when the rows
  // hold one column each.
  char separator = 0;
  // A list of names as people type them: no TAB, no quotes, every comma
  // followed by a space ("Able, Jr., Ann"). Without a header such a row's
  // fields are one name, joined again as written.
  bool plain_list = false;
  // A success, or the failure ("line 7: a quote is not closed").
  base::Result<void> outcome;
  bool Ok() const { return outcome.Ok(); }
  const base::Failure& Error() const { return outcome.Error(); }
};

// Splits UTF-8 text into rows (lines ending in LF, CR LF or CR) and columns
// (RFC 4180 quoting: "Smith, Jr." is one field, "" inside quotes a quote; a
// stray quote inside an unquoted field is a character). A first line
// "sep=X" sets the separator and is no row. Otherwise, unless `separator` is
// given, the separator is chosen by the file: TAB when a row of the first
// ones holds one (names never do); else of the semicolon, the comma and
// "|" the one that splits the most of the first 20 rows into the same
// number of fields, at least two; a file of none of them is one column.
// A quote that is never closed fails the whole file, with the line it
// opens on, instead of swallowing the rows after it. Row numbers are the
// file's line numbers; an empty line is a row without cells, so that what
// stands between two tables of a report can be seen.
// The text is taken over: the table keeps it, and its cells are parts of it.
SplitClassList SplitClassListText(std::string utf8, std::optional<char> separator = std::nullopt);
