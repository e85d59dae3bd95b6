#pragma once

// The rows of the sheet being read, filled cell by cell in whatever order
// the file gives them, within the limits against hostile files.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sheet/workbook.h"

namespace sheet {

class SheetBuilder {
 public:
  // Puts `cell` at the 0-based `row` and `column`; an Empty cell puts
  // nothing (a cell left out is Empty already). False once the sheet is
  // past a limit: kMaxRows, kMaxColumns, kMaxCells or kMaxTextBytes.
  bool Put(std::uint64_t row, std::uint64_t column, Cell cell);

  // Why Put returned false, as the whole phrase; empty before that.
  const std::string& Failure() const { return failure_; }

  std::vector<std::vector<Cell>> TakeRows() { return std::move(rows_); }

 private:
  bool Fail(std::string reason);

  std::vector<std::vector<Cell>> rows_;
  std::size_t cells_ = 0;  // cells and rows held, as kMaxCells counts them
  std::size_t text_bytes_ = 0;
  std::size_t last_width_ = 0;  // the cells of the row that grew last
  std::string failure_;
};

}  // namespace sheet
