#include "roster/model/class_table.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <stdexcept>

void ClassTable::StartRow(int number) {
  row_starts_.push_back(static_cast<std::uint32_t>(cells_.size()));
  row_numbers_.push_back(number);
}

namespace {

// Whether any of the eight bytes of `word` is a control byte (below 0x20,
// or 0x7F): the bytes below 0x20 borrow when 0x20 is taken from each, and
// 0x7F becomes 0x80 when 1 is added.
bool HasControlByte(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  const std::uint64_t below_space = (word - kOnes * 0x20) & ~word & kHighs;
  const std::uint64_t del = ((word ^ (kOnes * 0x7F)) - kOnes) & ~(word ^ (kOnes * 0x7F)) & kHighs;
  return (below_space | del) != 0;
}

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; }

}  // namespace

void ClassTable::AddCell(std::string_view text) {
  if (bytes_.size() + text.size() > UINT32_MAX) throw std::length_error("class list too large");
  const std::size_t start = bytes_.size();
  bytes_.append(text);
  AddCellOfText(start, bytes_.size());
}

void ClassTable::AddCellOfText(std::size_t begin, std::size_t end) {
  // A control character has no place in a name (a line break inside a
  // quoted field, a TAB): it becomes a space, and blanks at either end go.
  char* const bytes = bytes_.data();
  while (begin < end && IsBlank(bytes[begin])) ++begin;
  while (end > begin && IsBlank(bytes[end - 1])) --end;
  // Cells of control bytes are rare: they are looked for eight at a time.
  std::size_t at = begin;
  for (; at + 8 <= end; at += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + at, 8);
    if (HasControlByte(word)) break;
  }
  for (; at < end; ++at)
    if (IsBlank(bytes[at])) bytes[at] = ' ';
  cells_.push_back({static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end)});
}

bool ClassTable::RowIsEmpty(int row) const {
  const std::size_t first = row_starts_[static_cast<std::size_t>(row)];
  const std::size_t end = first + static_cast<std::size_t>(CellCount(row));
  for (std::size_t i = first; i < end; ++i)
    if (cells_[i].end != cells_[i].begin) return false;
  return true;
}

namespace {

struct Parsed {
  ClassTable table;
  int unclosed_quote_line = 0;  // the line a quote left open opens on; 0 for none
};

// Parses `text`, whose first line is line `first_line` of the file, into
// rows of fields at `separator` (0: none, every line one field), up to
// `max_lines` lines. RFC 4180 quoting: a field that begins with a quote
// (after blanks) runs to the quote that closes it, with "" for a quote and
// line breaks kept; what follows the closing quote before the separator
// joins the field. A quote anywhere else is a character. The rows are
// numbered by the line they begin on; an empty line is a row without cells.
Parsed Parse(std::string text, std::size_t from, int first_line, char separator, int max_lines) {
  Parsed parsed;
  ClassTable& table = parsed.table;
  // The table keeps the text, and its cells are parts of it: a quoted
  // field is rewritten in place, its "" made one quote.
  if (text.size() > UINT32_MAX) throw std::length_error("class list too large");
  if (max_lines == INT32_MAX) table.Reserve((text.size() - from) / 12);
  std::string& bytes = table.Text();
  bytes = std::move(text);
  char* const base = bytes.data();
  char* at = base + from;
  char* const end = base + bytes.size();
  int line = first_line;
  const int last_line = max_lines == INT32_MAX ? INT32_MAX : first_line + max_lines - 1;
  auto line_end = [](char c) { return c == '\n' || c == '\r'; };
  // The bytes that end an unquoted field: the separator and the line ends.
  std::array<bool, 256> ends_field{};
  ends_field['\n'] = ends_field['\r'] = true;
  if (separator != 0) ends_field[static_cast<unsigned char>(separator)] = true;
  auto ends = [&ends_field](char c) { return ends_field[static_cast<unsigned char>(c)]; };
  // Steps over the line end at `at`, counting the line.
  auto past_line_end = [&] {
    if (*at == '\r' && at + 1 < end && at[1] == '\n') ++at;
    ++at;
    ++line;
  };
  auto offset = [base](const char* p) { return static_cast<std::size_t>(p - base); };
  while (at < end && line <= last_line) {
    table.StartRow(line);
    if (line_end(*at)) {
      past_line_end();
      continue;
    }
    // The fields of one row.
    for (;;) {
      char* start = at;
      while (at < end && (*at == ' ' || *at == '\t') && *at != separator) ++at;
      if (at < end && *at == '"') {
        const int opened = line;
        ++at;
        char* out = start;  // the field's text, written over its source
        bool closed = false;
        while (at < end) {
          const char c = *at;
          if (c == '"') {
            if (at + 1 < end && at[1] == '"') {
              *out++ = '"';
              at += 2;
              continue;
            }
            ++at;
            closed = true;
            break;
          }
          if (line_end(c)) {
            *out++ = ' ';
            past_line_end();
            continue;
          }
          *out++ = c;
          ++at;
        }
        if (!closed) {
          parsed.unclosed_quote_line = opened;
          return parsed;
        }
        // What stands between the closing quote and the separator.
        while (at < end && !ends(*at)) *out++ = *at++;
        table.AddCellOfText(offset(start), offset(out));
      } else {
        while (at < end && !ends(*at)) ++at;
        table.AddCellOfText(offset(start), offset(at));
      }
      if (at < end && *at == separator && separator != 0) {
        ++at;
        continue;
      }
      break;
    }
    if (at < end) past_line_end();
  }
  return parsed;
}

bool IsPlainList(std::string_view text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '\t' || c == '"') return false;
    if (c == ',' && (at + 1 == text.size() || text[at + 1] != ' ')) return false;
  }
  return true;
}

constexpr int kSampleRows = 20;

// How many of the first rows `separator` splits into the same number of
// fields (the most common number, at least two), and that number. Only the
// first lines are read: with the wrong separator a quoted field may seem
// never to end.
std::pair<int, int> Consistency(std::string_view text, int first_line, char separator) {
  // The first lines alone are copied for the sample.
  std::size_t cut = 0;
  for (int line = 0; line < kSampleRows && cut < text.size(); ++line) {
    const std::size_t next = text.find('\n', cut);
    cut = next == std::string_view::npos ? text.size() : next + 1;
  }
  Parsed sample = Parse(std::string(text.substr(0, cut)), 0, first_line, separator, kSampleRows);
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

SplitClassList SplitClassListText(std::string utf8, std::optional<char> separator) {
  SplitClassList split;
  int first_line = 1;
  std::string_view text = utf8;
  std::size_t line_end = 0;
  while (line_end < text.size() && text[line_end] != '\r' && text[line_end] != '\n') ++line_end;
  if (const char set = SeparatorLine(text.substr(0, line_end))) {
    if (!separator) separator = set;
    std::size_t next = line_end;
    if (next < text.size())
      next += (text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n') ? 2 : 1;
    text.remove_prefix(next);
    first_line = 2;
  }
  const bool plain = IsPlainList(text);
  split.separator = separator ? *separator : ChooseSeparator(text, first_line, plain);
  split.plain_list = plain && split.separator == ',';
  const std::size_t from = utf8.size() - text.size();
  Parsed parsed = Parse(std::move(utf8), from, first_line, split.separator, INT32_MAX);
  if (parsed.unclosed_quote_line > 0) {
    split.outcome = base::FailureAt("line " + std::to_string(parsed.unclosed_quote_line),
                                    base::FailureBecause("a quote is not closed"));
    return split;
  }
  split.table = std::move(parsed.table);
  return split;
}
