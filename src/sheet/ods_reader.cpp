// OpenDocument spreadsheets (.ods): content.xml holds every sheet, a
// <table:table> each, in order; their rows and cells carry counts of
// repetition, which is how an empty remainder of a sheet is written.

#include <algorithm>
#include <utility>

#include "sheet/cell_values.h"
#include "sheet/formats.h"
#include "sheet/sheet_builder.h"

namespace sheet {

namespace {

// Turns the XML of an OpenDocument spreadsheet into the rows of one sheet, in a single streaming
// pass where possible. ReadOds first rules out other document kinds and encrypted packages, then
// parses content.xml through ContentHandler. The handler's Start opens a table, row, cell or
// paragraph and notes its depth; Text gathers characters, and End recognises the closing element
// by that depth. A finished cell goes into a buffer for its row, and a finished row goes to the
// SheetBuilder, repeated as often as the file says. Every sheet's name is collected even when its
// cells are not read.
constexpr std::string_view kOffice = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr std::string_view kTable = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
constexpr std::string_view kText = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr std::string_view kCalcExtension =
    "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0";

// The most spaces one <text:s/> gives: a cell's text is shorter in every
// spreadsheet program.
constexpr std::uint64_t kMostSpaces = 32767;

// An absent attribute arrives as a null pointer, from which a std::string must not be built; here
// it becomes empty text.
std::string Value(const char* value) { return value != nullptr ? value : ""; }

// Whether META-INF/manifest.xml gives any entry encryption data.
class ManifestHandler final : public XmlHandler {
 public:
  void Start(XmlName name, const XmlAttributes&) override {
    // Only the local name is compared, so the element counts under whatever namespace it stands.
    if (name.local == "encryption-data") encrypted = true;
  }
  void End(XmlName) override {}
  void Text(std::string_view) override {}

  bool encrypted = false;
};

// The sheets of content.xml: the names of all, the cells of one (the
// first, or the one of the name asked for, or the one of a position).
class ContentHandler final : public XmlHandler {
 public:
  // The handler keeps a reference to the builder and a view of the name, so both must outlive it.
  // When an index is given, the name is not consulted.
  ContentHandler(SheetBuilder& builder, std::string_view wanted_name, std::optional<std::size_t> wanted_index)
      : builder_(builder), wanted_name_(wanted_name), wanted_index_(wanted_index) {}

  void Start(XmlName name, const XmlAttributes& attributes) override {
    // Counted before any early return, because End lowers the depth for every element, skipped
    // ones included.
    ++depth_;
    if (skip_depth_ != 0) return;
    if (name.uri == kTable && name.local == "table") {
      ++tables_;
      // Only an outermost table is a sheet. A table nested in a cell raises tables_ to 2, and the
      // check below then ignores its rows and cells.
      if (tables_ == 1) StartTable(attributes);
      return;
    }
    if (tables_ != 1 || !reading_) return;
    if (cell_depth_ == 0) {
      if (name.uri == kTable && name.local == "table-row" && row_depth_ == 0) {
        // The row's own depth is recorded rather than assumed, since rows may stand directly in
        // the table or inside groups and header sections.
        row_depth_ = depth_;
        row_repeat_ = Count(attributes.Find(kTable, "number-rows-repeated"));
        row_cells_.clear();
        row_text_bytes_ = 0;
        column_ = 0;
      } else if (row_depth_ != 0 && depth_ == row_depth_ + 1 && name.uri == kTable &&
                 (name.local == "table-cell" || name.local == "covered-table-cell")) {
        StartCell(attributes);
      }
      return;
    }
    // Inside a cell: the text of its paragraphs, and nothing of its notes
    // or the shapes anchored to it.
    if (name.uri != kText) {
      skip_depth_ = depth_;
      return;
    }
    if (paragraph_depth_ == 0) {
      // Only a paragraph or heading directly under the cell opens the text; those deeper down, as
      // in a list, do not.
      if (depth_ == cell_depth_ + 1 && (name.local == "p" || name.local == "h")) {
        paragraph_depth_ = depth_;
        // The line break goes between paragraphs, not after them: "a" and "b" give "a\nb".
        if (paragraphs_++ > 0) AddText("\n");
      }
      return;
    }
    if (name.local == "s") {
      // Without a count the element stands for one space, which is what Count gives for a missing
      // attribute.
      const std::uint64_t spaces = std::min(Count(attributes.Find(kText, "c")), kMostSpaces);
      AddText(std::string(static_cast<std::size_t>(spaces), ' '));
    } else if (name.local == "tab") {
      AddText("\t");
    } else if (name.local == "line-break") {
      AddText("\n");
    } else if (name.local == "note" || name.local == "ruby-text") {
      // A note or ruby text would otherwise mix into the paragraph. Other text elements, such as
      // spans, fall through, so their characters are kept.
      skip_depth_ = depth_;
    }
  }

  void End(XmlName name) override {
    // The depth before lowering is the one Start noted for this same element. It is at least 1, so
    // it never matches a field holding 0, which means "not inside one".
    const int depth = depth_--;
    if (skip_depth_ != 0) {
      if (depth == skip_depth_) skip_depth_ = 0;
      return;
    }
    if (name.uri == kTable && name.local == "table") {
      // Later sheets still add their names, but their rows are passed over.
      if (tables_ == 1) reading_ = false;
      --tables_;
      return;
    }
    if (depth == paragraph_depth_) {
      paragraph_depth_ = 0;
    } else if (depth == cell_depth_) {
      EndCell();
    } else if (depth == row_depth_) {
      EndRow();
    }
  }

  void Text(std::string_view text) override {
    // White space between elements, outside any paragraph, is layout of the XML and is dropped
    // here.
    if (paragraph_depth_ != 0 && skip_depth_ == 0) AddText(text);
  }

  std::vector<std::string> names;
  std::string read_name;  // the name of the sheet read
  bool found = false;

 private:
  // A repetition count: at least 1, and clamped far past every limit.
  static std::uint64_t Count(const char* text) {
    // A missing, malformed or zero count all become 1. EndCell divides by the column count, so it
    // must not be 0.
    const std::uint64_t count = text != nullptr ? ParseCount(text).value_or(0) : 0;
    return count > 0 ? count : 1;
  }

  void StartTable(const XmlAttributes& attributes) {
    names.push_back(Value(attributes.Find(kTable, "name")));
    const std::size_t index = names.size() - 1;
    // The name must match exactly here, letter case included; ReadOds deals with a looser match by
    // a second pass with an index.
    const bool chosen = wanted_index_ ? index == *wanted_index_
                                      : (wanted_name_.empty() ? index == 0 : names.back() == wanted_name_);
    // Of several sheets with the same name, the first is read.
    if (chosen && !found) {
      found = true;
      reading_ = true;
      read_name = names.back();
      row_ = 0;
    }
  }

  void StartCell(const XmlAttributes& attributes) {
    cell_depth_ = depth_;
    paragraphs_ = 0;
    text_.clear();
    column_repeat_ = Count(attributes.Find(kTable, "number-columns-repeated"));
    type_ = Value(attributes.Find(kOffice, "value-type"));
    // The extension's mark overrides the standard type, so an error cell takes its shown text
    // instead of a value. No branch below sets value_ then, and MakeCell does not read it for such
    // a cell.
    if (Value(attributes.Find(kCalcExtension, "value-type")) == "error") type_ = "error";
    if (type_ == "float" || type_ == "percentage" || type_ == "currency") {
      value_ = Value(attributes.Find(kOffice, "value"));
    } else if (type_ == "date") {
      value_ = Value(attributes.Find(kOffice, "date-value"));
    } else if (type_ == "time") {
      value_ = DurationToClock(Value(attributes.Find(kOffice, "time-value")));
    } else if (type_ == "boolean") {
      value_ = Value(attributes.Find(kOffice, "boolean-value"));
    } else if (type_ == "string") {
      const char* string_value = attributes.Find(kOffice, "string-value");
      // Tells an empty attribute from an absent one: when present, even if empty, it replaces the
      // paragraphs' text.
      string_value_ = string_value != nullptr;
      value_ = Value(string_value);
    }
  }

  void AddText(std::string_view text) {
    if (text_.size() + text.size() > kMaxTextBytes) {
      Fail("the workbook is too large: a cell holds more than " +
           std::to_string(kMaxTextBytes / (std::size_t{1024} * 1024)) + " MiB of text");
      return;
    }
    text_.append(text);
  }

  Cell MakeCell() {
    if (type_ == "float" || type_ == "percentage" || type_ == "currency") {
      // The attribute is preferred to the shown text, which is formatted for the reader, as
      // "1,234.50" for 1234.5.
      return {value_.empty() ? text_ : value_, CellKind::Number};
    }
    if (type_ == "date" || type_ == "time") return {value_.empty() ? text_ : value_, CellKind::Date};
    if (type_ == "boolean") return {value_ == "true" || value_ == "1" ? "TRUE" : "FALSE", CellKind::Boolean};
    if (type_ == "error") return {text_, CellKind::Error};
    // A string, or a cell without a type that still holds text (written so
    // by programs other than spreadsheets).
    std::string& text = string_value_ ? value_ : text_;
    if (text.empty()) return {};
    return {std::move(text), CellKind::Text};
  }

  void EndCell() {
    cell_depth_ = 0;
    Cell cell = MakeCell();
    // Reset before any return below, since StartCell sets it only for string cells and an old
    // value would carry over to the next cell.
    string_value_ = false;
    if (cell.kind == CellKind::Empty || (cell.kind != CellKind::Text && cell.text.empty())) {
      // Empty cells only move the position and meet no limit, so a long empty remainder of a row
      // is no error.
      column_ += column_repeat_;
      return;
    }
    // column_ is 0-based, so the sum is one past the last column filled; a sum equal to the limit
    // still fits.
    if (column_ + column_repeat_ > kMaxColumns) {
      Fail("the workbook is too large: the sheet has values past column " + std::to_string(kMaxColumns));
      return;
    }
    // The copies are held until the row ends: their text is counted first.
    if (cell.text.size() > (kMaxTextBytes - row_text_bytes_) / column_repeat_) {
      Fail("the workbook is too large: the sheet holds more than " +
           std::to_string(kMaxTextBytes / (std::size_t{1024} * 1024)) + " MiB of text");
      return;
    }
    row_text_bytes_ += cell.text.size() * column_repeat_;
    for (std::uint64_t i = 0; i < column_repeat_; ++i) row_cells_.emplace_back(column_ + i, cell);
    column_ += column_repeat_;
  }

  void EndRow() {
    row_depth_ = 0;
    // As with columns, a row without values only advances row_, however often it is repeated.
    if (!row_cells_.empty()) {
      if (row_ + row_repeat_ > kMaxRows) {
        Fail("the workbook is too large: the sheet has values past row " + std::to_string(kMaxRows));
        return;
      }
      for (std::uint64_t i = 0; i < row_repeat_; ++i) {
        for (const auto& [column, cell] : row_cells_) {
          if (!builder_.Put(row_ + i, column, cell)) {
            Fail(builder_.Failure());
            return;
          }
        }
      }
    }
    // The cap keeps the sum far from overflow however many repeated rows follow.
    row_ = std::min(row_ + row_repeat_, std::uint64_t{1} << 40);
  }

  SheetBuilder& builder_;
  std::string_view wanted_name_;
  std::optional<std::size_t> wanted_index_;

  int depth_ = 0;
  int skip_depth_ = 0;  // of the element whose content is passed over
  int tables_ = 0;      // the depth of tables inside tables
  bool reading_ = false;
  int row_depth_ = 0;
  int cell_depth_ = 0;
  int paragraph_depth_ = 0;
  int paragraphs_ = 0;
  // The 0-based row that the current table-row begins at; it moves on by the repeat count when the
  // row ends.
  std::uint64_t row_ = 0;
  std::uint64_t row_repeat_ = 1;
  std::uint64_t column_ = 0;
  std::uint64_t column_repeat_ = 1;
  // Cells with a value in the current row, by 0-based column, with column repeats already written
  // out. They wait here because the whole row may have to be put several times.
  std::vector<std::pair<std::uint64_t, Cell>> row_cells_;
  std::size_t row_text_bytes_ = 0;
  std::string type_;
  std::string value_;
  bool string_value_ = false;
  std::string text_;
};

SheetRows Failed(std::string error) {
  SheetRows result;
  result.error = std::move(error);
  return result;
}

}  // namespace

SheetRows ReadOds(const ZipArchive& archive, std::string_view wanted) {
  // The entry is optional: a package without it is judged by its content alone.
  if (const std::optional<std::uint64_t> mimetype = archive.Locate("mimetype")) {
    std::string type;
    std::string error = archive.ReadAll(*mimetype, type);
    if (!error.empty()) return Failed(error);
    constexpr std::string_view kOpenDocument = "application/vnd.oasis.opendocument.";
    // Matching the start only lets variants such as "spreadsheet-template" through, while a text
    // document is refused.
    if (type.rfind(kOpenDocument, 0) == 0 && type.rfind(std::string(kOpenDocument) + "spreadsheet", 0) != 0) {
      return Failed(std::string(kDamaged) + "it is a zip archive without a spreadsheet in it");
    }
  }
  // Checked before the content, which would be unreadable as XML when encrypted and be reported as
  // damage instead.
  if (const std::optional<std::uint64_t> manifest = archive.Locate("META-INF/manifest.xml")) {
    ManifestHandler handler;
    std::string error = ParsePart(archive, *manifest, "META-INF/manifest.xml", handler);
    if (!error.empty()) return Failed(error);
    if (handler.encrypted) return Failed(std::string(kEncrypted));
  }
  const std::optional<std::uint64_t> content = archive.Locate("content.xml");
  if (!content) return Failed(std::string(kDamaged) + "it lacks its content part");

  SheetBuilder builder;
  ContentHandler handler(builder, wanted, std::nullopt);
  std::string error = ParsePart(archive, *content, "content.xml", handler);
  if (!error.empty()) return Failed(error);
  SheetRows result;
  result.sheet_names = handler.names;
  if (result.sheet_names.empty()) return Failed(std::string(kDamaged) + "it holds no sheet");
  if (!handler.found) {
    // The name asked for is there only in other letter case: a second
    // pass reads the sheet it names.
    const std::optional<std::size_t> chosen = ChooseSheet(result.sheet_names, wanted);
    if (!chosen) {
      // Set on the result itself rather than through Failed, so the caller also receives the sheet
      // names.
      result.error = NoSuchSheet(wanted, result.sheet_names);
      return result;
    }
    // The second pass starts with a fresh builder and handler, since a handler's counters and
    // names belong to one parse.
    SheetBuilder again;
    ContentHandler second(again, wanted, chosen);
    error = ParsePart(archive, *content, "content.xml", second);
    if (!error.empty()) return Failed(error);
    result.rows = again.TakeRows();
    // The name as the workbook spells it, which may differ in case from the one asked for.
    result.sheet_name = second.read_name;
    return result;
  }
  result.rows = builder.TakeRows();
  result.sheet_name = handler.read_name;
  return result;
}

}  // namespace sheet
