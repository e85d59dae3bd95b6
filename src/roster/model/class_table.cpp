#include "roster/model/class_table.h"

#include <csv.h>

#include <algorithm>
#include <array>
#include <map>
#include <new>
#include <stdexcept>

void ClassTable::StartRow(int number) {
  row_starts_.push_back(static_cast<std::uint32_t>(cell_ends_.size()));
  row_numbers_.push_back(number);
}

void ClassTable::AddCell(std::string_view text) {
  if (bytes_.size() + text.size() > UINT32_MAX) throw std::length_error("class list too large");
  // A control character has no place in a name (a line break inside a
  // quoted field, a TAB): it becomes a space, and blanks at either end go.
  std::size_t first = 0;
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; };
  while (first < text.size() && blank(text[first])) ++first;
  std::size_t last = text.size();
  while (last > first && blank(text[last - 1])) --last;
  const std::size_t start = bytes_.size();
  bytes_.append(text.substr(first, last - first));
  for (std::size_t i = start; i < bytes_.size(); ++i) {
    if (blank(bytes_[i])) bytes_[i] = ' ';
  }
  cell_ends_.push_back(static_cast<std::uint32_t>(bytes_.size()));
}

int ClassTable::CellCount(int row) const {
  const auto r = static_cast<std::size_t>(row);
  const std::uint32_t end =
      r + 1 < row_starts_.size() ? row_starts_[r + 1] : static_cast<std::uint32_t>(cell_ends_.size());
  return static_cast<int>(end - row_starts_[r]);
}

std::string_view ClassTable::Cell(int row, int column) const {
  if (column < 0 || column >= CellCount(row)) return {};
  const std::size_t index = row_starts_[static_cast<std::size_t>(row)] + static_cast<std::size_t>(column);
  const std::size_t begin = index == 0 ? 0 : cell_ends_[index - 1];
  return std::string_view(bytes_).substr(begin, cell_ends_[index] - begin);
}

bool ClassTable::RowIsEmpty(int row) const {
  for (int c = 0; c < CellCount(row); ++c)
    if (!Cell(row, c).empty()) return false;
  return true;
}

namespace {

// The parser's states (libcsv keeps them in its own source): a row not yet
// begun, and a field begun, which inside quotes means the quote is open.
constexpr int kRowNotBegun = 0;
constexpr int kFieldBegun = 2;

// Where the parser's fields and row ends go: into the table, each row
// numbered by the line it begins on.
struct Sink {
  ClassTable* table;
  int line = 0;  // the line being fed
  int row_line = 0;
  bool row_open = false;
  int rows = 0;
};

void OnField(void* data, std::size_t size, void* sink_pointer) {
  auto* sink = static_cast<Sink*>(sink_pointer);
  if (!sink->row_open) {
    sink->table->StartRow(sink->row_line);
    sink->row_open = true;
  }
  sink->table->AddCell(std::string_view(static_cast<const char*>(data), size));
}

void OnRowEnd(int, void* sink_pointer) {
  auto* sink = static_cast<Sink*>(sink_pointer);
  if (!sink->row_open) sink->table->StartRow(sink->row_line);
  sink->row_open = false;
  ++sink->rows;
}

struct Parsed {
  ClassTable table;
  int unclosed_quote_line = 0;  // the line a quote left open opens on; 0 for none
};

// Parses `text`, whose first line is line `first_line` of the file, with
// `separator` (0: none, every line one field), up to `max_rows` rows.
Parsed Parse(std::string_view text, int first_line, char separator, int max_rows) {
  Parsed parsed;
  Sink sink{&parsed.table};
  csv_parser parser;
  // Not strict: a stray quote inside an unquoted field (O"Neil) is kept as a
  // character instead of failing the file, as spreadsheets read such rows.
  if (csv_init(&parser, 0) != 0) throw std::bad_alloc();
  csv_set_delim(&parser, static_cast<unsigned char>(separator));
  // The lines are fed one at a time, so that each row knows the line it
  // begins on and an open quote the line it opens on.
  sink.line = first_line - 1;
  bool in_quote = false;
  int quote_line = 0;
  while (!text.empty() && sink.rows < max_rows) {
    std::size_t end = text.find_first_of("\r\n");
    if (end == std::string_view::npos) {
      end = text.size();
    } else {
      end += (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1;
    }
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end);
    ++sink.line;
    if (parser.pstate == kRowNotBegun) {
      sink.row_line = sink.line;
      // An empty line is no row to the parser; it is one to the table.
      if (line.find_first_not_of("\r\n") == std::string_view::npos) {
        parsed.table.StartRow(sink.line);
        continue;
      }
    }
    if (csv_parse(&parser, line.data(), line.size(), OnField, OnRowEnd, &sink) != line.size()) {
      csv_free(&parser);
      // Without strict mode the parser fails only when it runs out of memory.
      throw std::bad_alloc();
    }
    const bool open = parser.quoted != 0 && parser.pstate == kFieldBegun;
    if (open && !in_quote) quote_line = sink.line;
    in_quote = open;
  }
  if (in_quote && text.empty()) parsed.unclosed_quote_line = quote_line;
  csv_fini(&parser, OnField, OnRowEnd, &sink);
  csv_free(&parser);
  return parsed;
}

bool IsPlainList(std::string_view text) {
  if (text.find_first_of("\t\"") != std::string_view::npos) return false;
  for (std::size_t at = text.find(','); at != std::string_view::npos; at = text.find(',', at + 1)) {
    if (at + 1 == text.size() || text[at + 1] != ' ') return false;
  }
  return true;
}

constexpr int kSampleRows = 20;

// How many of the first rows `separator` splits into the same number of
// fields (the most common number, at least two), and that number.
std::pair<int, int> Consistency(std::string_view text, int first_line, char separator) {
  Parsed sample = Parse(text, first_line, separator, kSampleRows);
  std::map<int, int> rows_with;
  for (int r = 0; r < sample.table.RowCount(); ++r) {
    const int cells = sample.table.CellCount(r);
    if (cells >= 2) ++rows_with[cells];
  }
  std::pair<int, int> best{0, 0};
  for (const auto& [cells, rows] : rows_with) {
    if (rows > best.first || (rows == best.first && cells > best.second)) best = {rows, cells};
  }
  return best;
}

char ChooseSeparator(std::string_view text, int first_line, bool plain_list) {
  if (Consistency(text, first_line, '\t').first > 0) return '\t';
  char chosen = 0;
  std::pair<int, int> best{0, 0};
  for (char candidate : {',', ';', '|'}) {
    // In a plain list the commas are part of the names.
    if (plain_list && candidate == ',') continue;
    const std::pair<int, int> score = Consistency(text, first_line, candidate);
    if (score > best) {
      best = score;
      chosen = candidate;
    }
  }
  // A plain list is still split at its commas: a header row naming a last
  // and a first name tells that the commas separate columns after all.
  if (plain_list && best.first < 2) return ',';
  return chosen;
}

// The separator a first line "sep=X" (as spreadsheets write it, perhaps in
// quotes) sets, or 0 when the line is no such line.
char SeparatorLine(std::string_view line) {
  if (!line.empty() && line.front() == '"') line.remove_prefix(1);
  if (!line.empty() && line.back() == '"') line.remove_suffix(1);
  if (line.size() != 5) return 0;
  std::string head(line.substr(0, 4));
  for (char& c : head) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (head != "sep=") return 0;
  const char separator = line[4];
  return separator == ',' || separator == ';' || separator == '\t' || separator == '|' ? separator : 0;
}

}  // namespace

SplitClassList SplitClassListText(std::string_view utf8, std::optional<char> separator) {
  SplitClassList split;
  int first_line = 1;
  const std::size_t line_end = std::min(utf8.find_first_of("\r\n"), utf8.size());
  if (const char set = SeparatorLine(utf8.substr(0, line_end))) {
    if (!separator) separator = set;
    std::size_t next = line_end;
    if (next < utf8.size())
      next += (utf8[next] == '\r' && next + 1 < utf8.size() && utf8[next + 1] == '\n') ? 2 : 1;
    utf8.remove_prefix(next);
    first_line = 2;
  }
  const bool plain = IsPlainList(utf8);
  split.separator = separator ? *separator : ChooseSeparator(utf8, first_line, plain);
  split.plain_list = plain && split.separator == ',';
  Parsed parsed = Parse(utf8, first_line, split.separator, INT32_MAX);
  if (parsed.unclosed_quote_line > 0) {
    split.error = "line " + std::to_string(parsed.unclosed_quote_line) + ": a quote is not closed";
    return split;
  }
  split.table = std::move(parsed.table);
  return split;
}
