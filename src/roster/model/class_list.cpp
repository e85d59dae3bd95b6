#include "roster/model/class_list.h"

#include <csv.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <optional>

#include "text/cp437.h"

namespace {

constexpr char kBinaryData[] = "not a text file: it holds binary data";

DecodedClassList Failure(std::string reason) {
  DecodedClassList failure;
  failure.error = std::move(reason);
  return failure;
}

}  // namespace

DecodedClassList DecodeClassListBytes(std::string bytes, std::string_view encoding) {
  return text::DecodeText(std::move(bytes), encoding);
}

DecodedClassList DecodeCp437ClassList(std::string_view bytes) {
  if (bytes.find('\0') != std::string_view::npos) return Failure(kBinaryData);
  DecodedClassList result;
  result.utf8.reserve(bytes.size());
  // Control bytes (the line ends, a TAB, a DOS end-of-file mark) stay what
  // they are: shown as the screen's glyphs they would join the lines into
  // one. Inside a name they become spaces later, as in any class list.
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = at;
    while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) >= 0x20) ++end;
    text::AppendCp437AsUtf8(result.utf8, bytes.substr(at, end - at));
    if (end < bytes.size()) result.utf8 += bytes[end];
    at = end + 1;
  }
  return result;
}

namespace {

// The column a header cell names.
enum class Column { None, Last, First, Whole };

Column ColumnNamed(std::string_view cell) {
  std::string key;
  for (char c : cell) {
    if (c == ' ' || c == '_' || c == '\t') continue;
    key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  if (key == "lastname" || key == "surname" || key == "familyname") return Column::Last;
  if (key == "firstname" || key == "givenname") return Column::First;
  if (key == "name") return Column::Whole;
  return Column::None;
}

std::string_view TrimmedField(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The rows of the parse as they arrive from the CSV parser, built into names.
class NameBuilder {
 public:
  explicit NameBuilder(bool plain_list) : plain_list_(plain_list) {}

  void AddField(const char* data, std::size_t size) {
    // Only the columns names are built from are kept; the rest (grades,
    // e-mail addresses) are counted, so that the next ones keep their
    // numbers.
    const int column = static_cast<int>(row_.size());
    if (!first_row_ && !plain_list_ && column != last_ && column != first_ && column != whole_) {
      row_.emplace_back();
      return;
    }
    std::string field(data, size);
    for (char& c : field) {
      auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || byte == 0x7F) c = ' ';
    }
    row_.push_back(std::move(field));
  }

  void EndRow() {
    if (first_row_) {
      first_row_ = false;
      if (TakeHeader()) {
        row_.clear();
        return;
      }
    }
    if (plain_list_ && !header_) {
      // A list of names as people write them: the commas are part of the
      // name ("Able, Jr., Ann").
      std::string name;
      for (const std::string& field : row_) {
        std::string_view part = TrimmedField(field);
        if (part.empty()) continue;
        if (!name.empty()) name += ", ";
        name.append(part);
      }
      if (!name.empty()) names_.push_back(std::move(name));
      row_.clear();
      return;
    }
    std::string_view last = Field(last_);
    std::string_view first = Field(first_);
    std::string name;
    if (whole_ >= 0 && last_ < 0 && first_ < 0) {
      name.assign(Field(whole_));
    } else if (!last.empty() && !first.empty()) {
      name.reserve(last.size() + 2 + first.size());
      name.append(last).append(", ").append(first);
    } else {
      name.assign(last.empty() ? first : last);
    }
    if (!name.empty()) names_.push_back(std::move(name));
    row_.clear();
  }

  std::vector<std::string> TakeNames() { return std::move(names_); }

 private:
  // Reads the first row as a header when it names both a last-name and a
  // first-name column, or names a whole-name column in a file of columns; the
  // columns it names are then the ones names are built from. One cell alone
  // is no header: "Long, Name" and "Surname, Ann" are names of a plain list.
  // A plain list headed by a lone "Name" line keeps its names whole.
  bool TakeHeader() {
    int last = -1, first = -1, whole = -1;
    for (int i = 0; i < static_cast<int>(row_.size()); ++i) {
      Column column = ColumnNamed(TrimmedField(row_[i]));
      if (column == Column::Last && last < 0) last = i;
      if (column == Column::First && first < 0) first = i;
      if (column == Column::Whole && whole < 0) whole = i;
    }
    if (plain_list_ && whole >= 0 && row_.size() == 1) return true;
    const bool names_both = last >= 0 && first >= 0;
    if (!names_both && (whole < 0 || plain_list_)) return false;
    last_ = last;
    first_ = first;
    whole_ = whole;
    header_ = true;
    return true;
  }

  std::string_view Field(int index) const {
    if (index < 0 || index >= static_cast<int>(row_.size())) return {};
    return TrimmedField(row_[index]);
  }

  std::vector<std::string> row_;
  std::vector<std::string> names_;
  bool first_row_ = true;
  bool plain_list_;
  bool header_ = false;
  // Without a header: the first column is the last name, the second the
  // first name.
  int last_ = 0;
  int first_ = 1;
  int whole_ = -1;
};

void OnField(void* data, std::size_t size, void* builder) {
  static_cast<NameBuilder*>(builder)->AddField(static_cast<const char*>(data), size);
}

void OnRowEnd(int, void* builder) { static_cast<NameBuilder*>(builder)->EndRow(); }

// TAB when the first line that holds anything holds a TAB; a semicolon when
// it holds semicolons and no comma; else a comma.
unsigned char SeparatorOf(std::string_view text) {
  std::size_t start = text.find_first_not_of("\r\n");
  if (start == std::string_view::npos) return CSV_COMMA;
  std::size_t end = text.find_first_of("\r\n", start);
  std::string_view line =
      text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
  if (line.find('\t') != std::string_view::npos) return CSV_TAB;
  // Spreadsheets where the comma is the decimal mark write semicolons.
  if (line.find(';') != std::string_view::npos && line.find(',') == std::string_view::npos) return ';';
  return CSV_COMMA;
}

// True for a list of names as people type them, one a line: no TAB, no
// quotes, and every comma followed by a space ("Able, Jr., Ann"). Programs
// that write CSV put nothing after a comma but the next field.
bool IsPlainList(std::string_view text) {
  if (text.find_first_of("\t\"") != std::string_view::npos) return false;
  for (std::size_t at = text.find(','); at != std::string_view::npos; at = text.find(',', at + 1)) {
    if (at + 1 == text.size() || text[at + 1] != ' ') return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> ReadClassListNames(std::string_view utf8) {
  NameBuilder builder(IsPlainList(utf8));
  csv_parser parser;
  // Not strict: a stray quote inside an unquoted field (O"Neil) is kept as a
  // character instead of failing the file, as spreadsheets read such rows.
  if (csv_init(&parser, 0) != 0) throw std::bad_alloc();
  csv_set_delim(&parser, SeparatorOf(utf8));
  std::size_t parsed = csv_parse(&parser, utf8.data(), utf8.size(), OnField, OnRowEnd, &builder);
  bool failed = parsed != utf8.size();
  csv_fini(&parser, OnField, OnRowEnd, &builder);
  csv_free(&parser);
  // Without strict mode the parser fails only when it runs out of memory.
  if (failed) throw std::bad_alloc();
  return builder.TakeNames();
}
