#include "sheet/sheet_builder.h"

#include <algorithm>
#include <utility>

namespace sheet {

bool SheetBuilder::Fail(std::string reason) {
  if (failure_.empty()) failure_ = "the workbook is too large: " + std::move(reason);
  return false;
}

bool SheetBuilder::Put(std::uint64_t row, std::uint64_t column, Cell cell) {
  if (!failure_.empty()) return false;
  if (cell.kind == CellKind::Empty) return true;
  if (row >= kMaxRows) return Fail("the sheet has values past row " + std::to_string(kMaxRows));
  if (column >= kMaxColumns) return Fail("the sheet has values past column " + std::to_string(kMaxColumns));
  if (row >= rows_.size()) {
    const std::size_t added = static_cast<std::size_t>(row) + 1 - rows_.size();
    if (cells_ + added > kMaxCells)
      return Fail("the sheet holds more than " + std::to_string(kMaxCells) + " cells");
    cells_ += added;
    rows_.resize(static_cast<std::size_t>(row) + 1);
  }
  std::vector<Cell>& cells = rows_[static_cast<std::size_t>(row)];
  if (column >= cells.size()) {
    const std::size_t added = static_cast<std::size_t>(column) + 1 - cells.size();
    if (cells_ + added > kMaxCells)
      return Fail("the sheet holds more than " + std::to_string(kMaxCells) + " cells");
    cells_ += added;
    // Rows of a sheet tend to be as wide as the row before them: a new row
    // takes that room at once instead of growing cell by cell (up to a
    // width of kMostReserved, so that room not taken stays small).
    constexpr std::size_t kMostReserved = 64;
    if (cells.empty()) cells.reserve(std::min(last_width_, kMostReserved));
    cells.resize(static_cast<std::size_t>(column) + 1);
    last_width_ = cells.size();
  }
  Cell& place = cells[static_cast<std::size_t>(column)];
  text_bytes_ -= place.text.size();
  if (text_bytes_ + cell.text.size() > kMaxTextBytes) {
    return Fail("the sheet holds more than " + std::to_string(kMaxTextBytes / (std::size_t{1024} * 1024)) +
                " MiB of text");
  }
  text_bytes_ += cell.text.size();
  place = std::move(cell);
  return true;
}

}  // namespace sheet
