// Office Open XML workbooks (.xlsx): the package's relationships lead from
// _rels/.rels to the workbook part, which names the sheets in their order
// and, through its own relationships, the part of each sheet, the shared
// strings and the styles.

#include <map>
#include <utility>

#include "sheet/cell_values.h"
#include "sheet/formats.h"
#include "sheet/sheet_builder.h"

namespace sheet {

namespace {

// The size test comes first because the subtraction would wrap around for a `text` shorter than
// `end`, and substr would then throw.
bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// One internal link of a source part. The target is already resolved when stored, so it can go
// straight to the archive's lookup.
struct Relationship {
  std::string type;
  std::string target;  // the part's name in the archive
};

// A part's folder ("xl/" of "xl/workbook.xml").
std::string FolderOf(std::string_view part) {
  const std::size_t slash = part.rfind('/');
  // The slash is kept, so a relative target can be appended directly. A part at the root has no
  // folder and gives an empty string.
  return slash == std::string_view::npos ? std::string() : std::string(part.substr(0, slash + 1));
}

// The part a relationship's target names: relative to the source part's
// folder, or from the package's root when it begins with "/"; "." and ".."
// steps resolved.
std::string ResolveTarget(std::string_view source_part, std::string_view target) {
  // With the source "xl/workbook.xml", the target "../a/b.xml" makes the path "xl/../a/b.xml",
  // whose steps end as "a" and "b.xml"; "/xl/s.xml" drops its first slash and ignores the source's
  // folder.
  std::string path = !target.empty() && target[0] == '/' ? std::string(target.substr(1))
                                                         : FolderOf(source_part) + std::string(target);
  std::vector<std::string> steps;
  std::size_t at = 0;
  // The bound is inclusive, so an empty path or one ending in a slash takes one last pass with an
  // empty step, which is dropped. After the final step `at` is size + 1, which ends the loop.
  while (at <= path.size()) {
    std::size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    const std::string step = path.substr(at, slash - at);
    if (step == "..") {
      // A ".." with nothing left to remove is ignored, so the result cannot climb above the
      // package's root.
      if (!steps.empty()) steps.pop_back();
    } else if (!step.empty() && step != ".") {
      steps.push_back(step);
    }
    at = slash + 1;
  }
  std::string resolved;
  for (const std::string& step : steps) resolved += (resolved.empty() ? "" : "/") + step;
  return resolved;
}

// The relationships part of a part: "xl/_rels/workbook.xml.rels" of
// "xl/workbook.xml".
std::string RelationshipsOf(std::string_view part) {
  // A part at the root has no slash: "a.xml" gives "_rels/a.xml.rels".
  const std::size_t slash = part.rfind('/');
  const std::string_view file = slash == std::string_view::npos ? part : part.substr(slash + 1);
  return FolderOf(part) + "_rels/" + std::string(file) + ".rels";
}

// Collects the relationships of one source part by id. ReadXlsx uses it twice: for the package
// itself and for the workbook part.
class RelationshipsHandler final : public XmlHandler {
 public:
  // The source part is the one the relationships belong to, not the .rels file, since relative
  // targets start from its folder. An empty name stands for the package, whose targets start at
  // the root.
  RelationshipsHandler(std::string source_part) : source_part_(std::move(source_part)) {}
  void Start(XmlName name, const XmlAttributes& attributes) override {
    if (name.local != "Relationship") return;
    const char* id = attributes.FindLocal("Id");
    const char* type = attributes.FindLocal("Type");
    const char* target = attributes.FindLocal("Target");
    const char* mode = attributes.FindLocal("TargetMode");
    if (id == nullptr || type == nullptr || target == nullptr) return;
    // An external target lies outside the package, so resolving it as a part's name would point at
    // the wrong thing or at nothing.
    if (mode != nullptr && std::string_view(mode) == "External") return;
    // emplace leaves an existing entry alone: of two relationships with the same id, the first one
    // read stays.
    relationships.emplace(id, Relationship{type, ResolveTarget(source_part_, target)});
  }
  void End(XmlName) override {}
  void Text(std::string_view) override {}

  std::map<std::string, Relationship> relationships;

 private:
  std::string source_part_;
};

// The first relationship whose type ends in `/kind` (the transitional and
// the strict namespaces differ only before it).
const Relationship* FindByType(const std::map<std::string, Relationship>& relationships,
                               std::string_view kind) {
  // The map is ordered by id as a string, so "first" means that order and not the file's: "rId10"
  // comes before "rId2".
  for (const auto& [id, relationship] : relationships) {
    const std::string_view type = relationship.type;
    // The character before `kind` must be a slash, so that a longer last word with the same ending
    // does not match. For "x/styles" and "styles" the index is 8 - 6 - 1 = 1, the slash. The size
    // comparison keeps that index from wrapping when the two are equally long.
    if (EndsWith(type, kind) && type.size() > kind.size() && type[type.size() - kind.size() - 1] == '/') {
      // The pointer leads into the caller's map and is good for as long as that map lives
      // unchanged at this entry.
      return &relationship;
    }
  }
  return nullptr;
}

// A sheet as the workbook part lists it. The id is a key into the relationships of the workbook
// part, where the sheet's own part is found.
struct SheetEntry {
  std::string name;
  std::string relationship_id;
};

// Gathers the sheets in document order, along with the date system. It also notes whether the root
// element is a workbook's, which ReadXlsx checks before it trusts the list.
class WorkbookHandler final : public XmlHandler {
 public:
  void Start(XmlName name, const XmlAttributes& attributes) override {
    // The first element started is the root, so the flag is settled once and a nested element
    // named "workbook" cannot change it.
    if (!seen_root_) {
      seen_root_ = true;
      is_workbook = name.local == "workbook";
    }
    if (name.local == "sheets") {
      in_sheets_ = true;
    } else if (name.local == "sheet" && in_sheets_) {
      const char* sheet_name = attributes.FindLocal("name");
      const char* id = attributes.FindLocal("id");
      // A sheet lacking a name or an id is still listed, so that positions here match those in the
      // name list. A missing id matters only if that sheet is the one chosen.
      sheets.push_back({sheet_name != nullptr ? sheet_name : "", id != nullptr ? id : ""});
    } else if (name.local == "workbookPr") {
      const char* date1904_value = attributes.FindLocal("date1904");
      date1904 = date1904_value != nullptr &&
                 (std::string_view(date1904_value) == "1" || std::string_view(date1904_value) == "true");
    }
  }
  void End(XmlName name) override {
    if (name.local == "sheets") in_sheets_ = false;
  }
  void Text(std::string_view) override {}

  bool is_workbook = false;
  bool date1904 = false;
  std::vector<SheetEntry> sheets;

 private:
  bool seen_root_ = false;
  bool in_sheets_ = false;
};

// The shared strings: each <si> one string, of its <t> alone or of the <t>
// of its rich-text runs; the phonetic readings (<rPh>) are not part of it.
class SharedStringsHandler final : public XmlHandler {
 public:
  void Start(XmlName name, const XmlAttributes&) override {
    if (name.local == "si") {
      in_item_ = true;
      current_.clear();
    } else if (name.local == "rPh") {
      // A count rather than a flag, so that text stays excluded until the outermost reading has
      // closed.
      ++phonetic_;
    } else if (name.local == "t" && in_item_ && phonetic_ == 0) {
      in_text_ = true;
    }
  }
  void End(XmlName name) override {
    if (name.local == "t") {
      in_text_ = false;
    } else if (name.local == "rPh") {
      if (phonetic_ > 0) --phonetic_;
    } else if (name.local == "si" && in_item_) {
      in_item_ = false;
      // Checked before adding: with 1,000,000 strings held, the next one fails and is not stored.
      if (strings.size() >= kMaxSharedStrings) {
        Fail("the workbook is too large: it holds more than " + std::to_string(kMaxSharedStrings) +
             " shared strings");
        return;
      }
      // An item without text is stored as an empty string too. Cells refer to strings by position,
      // so skipping one would shift those after it.
      strings.push_back(std::move(current_));
      current_.clear();
    }
  }
  void Text(std::string_view text) override {
    // The text of one element may come in several calls, and an item may have several runs, so it
    // is appended: runs "ab" and "cd" give "abcd".
    if (in_text_) current_.append(text);
  }

  std::vector<std::string> strings;

 private:
  bool in_item_ = false;
  bool in_text_ = false;
  int phonetic_ = 0;
  std::string current_;
};

// Of the styles, only what tells a date from a number: for each cell format
// (<cellXfs><xf>, by index), whether its number format shows a date.
class StylesHandler final : public XmlHandler {
 public:
  void Start(XmlName name, const XmlAttributes& attributes) override {
    if (name.local == "numFmts") {
      in_formats_ = true;
    } else if (name.local == "cellXfs") {
      // Formats are counted inside <cellXfs> alone. The <xf> elements of <cellStyleXfs> have their
      // own numbering and would shift the indexes that cells use.
      in_cell_formats_ = true;
    } else if (name.local == "numFmt" && in_formats_) {
      const char* id = attributes.FindLocal("numFmtId");
      const char* code = attributes.FindLocal("formatCode");
      if (id != nullptr && code != nullptr) {
        if (const std::optional<std::uint64_t> number = ParseCount(id)) {
          // Recorded before the cell formats are read, as the <xf> branch looks ids up at once;
          // the standard places <numFmts> ahead of <cellXfs>. A repeated id takes the later code.
          custom_date_[*number] = IsDateFormatCode(code);
        }
      }
    } else if (name.local == "xf" && in_cell_formats_) {
      const char* id = attributes.FindLocal("numFmtId");
      // A missing id counts as format 0, while one that does not parse yields no number and leaves
      // the format as not a date.
      const std::optional<std::uint64_t> number =
          id != nullptr ? ParseCount(id) : std::optional<std::uint64_t>(0);
      bool date = false;
      if (number) {
        const auto custom = custom_date_.find(*number);
        // The workbook's own definition of an id takes precedence over the built-in meaning.
        date = custom != custom_date_.end() ? custom->second : IsBuiltInDateFormat(*number);
      }
      // Bounded by the part's size: one <xf/> takes five bytes at least.
      is_date.push_back(date);
    }
  }
  void End(XmlName name) override {
    if (name.local == "numFmts") in_formats_ = false;
    if (name.local == "cellXfs") in_cell_formats_ = false;
  }
  void Text(std::string_view) override {}

  std::vector<bool> is_date;

 private:
  bool in_formats_ = false;
  bool in_cell_formats_ = false;
  std::map<std::uint64_t, bool> custom_date_;
};

// The cells of <sheetData>, put into the builder as each <c> ends.
class WorksheetHandler final : public XmlHandler {
 public:
  // The builder, strings and date flags are held by reference and must outlive the handler.
  // Strings and flags must be complete before the walk starts, since cells are resolved as they
  // end.
  WorksheetHandler(SheetBuilder& builder, const std::vector<std::string>& strings,
                   const std::vector<bool>& is_date, bool date1904)
      : builder_(builder), strings_(strings), is_date_(is_date), date1904_(date1904) {}

  void Start(XmlName name, const XmlAttributes& attributes) override {
    const std::string_view local = name.local;
    if (local == "sheetData") {
      in_data_ = true;
      return;
    }
    if (!in_data_) return;
    if (local == "row") {
      const char* number = attributes.FindUnprefixed("r");
      const std::uint64_t row = number != nullptr ? ParseCount(number).value_or(0) : 0;
      // Row numbers in the file start at 1. A missing, unreadable or zero number means the row
      // after the last: r="5" sets row_ to 4 and next_row_ to 5, so a following row without a
      // number is row 6 of the sheet.
      row_ = row > 0 ? row - 1 : next_row_;
      next_row_ = row_ + 1;
      next_column_ = 0;
    } else if (local == "c") {
      in_cell_ = true;
      const char* reference = attributes.FindUnprefixed("r");
      const char* type = attributes.FindUnprefixed("t");
      const char* style = attributes.FindUnprefixed("s");
      const std::optional<CellReference> at =
          reference != nullptr ? ParseCellReference(reference) : std::nullopt;
      // Only the column of the reference is used; the row comes from the enclosing <row>. After a
      // cell in column B (1), a cell without a reference lands in column C (2).
      column_ = at ? at->column : next_column_;
      next_column_ = column_ + 1;
      // A cell without a type is numeric by the standard's default, and one without a style uses
      // format 0, which may itself be a date format.
      type_ = type != nullptr ? type : "n";
      style_ = style != nullptr ? ParseCount(style).value_or(0) : 0;
      // MakeCell may have moved the previous value away, so the string is cleared here before it
      // is appended to again.
      value_.clear();
      has_value_ = false;
    } else if (in_cell_ && local == "v") {
      in_value_ = true;
      has_value_ = true;
    } else if (in_cell_ && local == "is") {
      in_inline_ = true;
      // Set even if no <t> follows: the empty text then becomes an Empty cell.
      has_value_ = true;
    } else if (in_inline_ && local == "rPh") {
      ++phonetic_;
    } else if (in_inline_ && local == "t" && phonetic_ == 0) {
      in_value_ = true;
    }
  }

  void End(XmlName name) override {
    const std::string_view local = name.local;
    if (local == "sheetData") {
      in_data_ = false;
    } else if (local == "v" || local == "t") {
      in_value_ = false;
    } else if (local == "rPh") {
      // Start counts readings within <is> alone, but this branch sees the end of those elsewhere
      // too, so the guard keeps the count from going below zero.
      if (phonetic_ > 0) --phonetic_;
    } else if (local == "is") {
      in_inline_ = false;
    } else if (local == "c" && in_cell_) {
      in_cell_ = false;
      // A cell with a style but no value is passed over. Without this test, a shared-string cell
      // lacking its <v> would go to MakeCell with an empty index.
      if (has_value_) builder_.Put(row_, column_, MakeCell());
      // Put's result shows up as the builder's failure. Handing the reason to the handler lets
      // ParsePart stop unpacking and report it.
      if (!builder_.Failure().empty()) Fail(builder_.Failure());
    }
  }

  void Text(std::string_view text) override {
    if (in_value_) value_.append(text);
  }

 private:
  // Turns the collected value into a cell by type. The text types are settled before the test for
  // an empty value, since a shared string needs an index; the other types become Empty when they
  // have no value.
  Cell MakeCell() {
    if (type_ == "s") {
      const std::optional<std::uint64_t> index = ParseCount(value_);
      // Indexes start at 0: with 3 strings, "2" is the last valid one and "3" fails. The Empty
      // cell returned after the failure is ignored by Put.
      if (!index || *index >= strings_.size()) {
        Fail(std::string(kDamaged) + "a cell refers to shared string " + value_ + ", of " +
             std::to_string(strings_.size()));
        return {};
      }
      // Copied, not moved, because other cells may refer to the same string.
      return TextCell(strings_[static_cast<std::size_t>(*index)]);
    }
    if (type_ == "inlineStr" || type_ == "str") return TextCell(std::move(value_));
    if (value_.empty()) return {};
    if (type_ == "b") return {value_ == "1" || value_ == "true" ? "TRUE" : "FALSE", CellKind::Boolean};
    if (type_ == "e") return {std::move(value_), CellKind::Error};
    if (type_ == "d") return {std::move(value_), CellKind::Date};
    // A style past the end of the table is treated as not a date. If the serial number cannot be
    // converted, value_ is still intact and the cell falls through to Number.
    if (style_ < is_date_.size() && is_date_[static_cast<std::size_t>(style_)]) {
      if (std::optional<std::string> date = SerialToIsoDate(value_, date1904_)) {
        return {std::move(*date), CellKind::Date};
      }
    }
    return {std::move(value_), CellKind::Number};
  }

  static Cell TextCell(std::string text) {
    // Keeps the rule that a Text cell is never empty, so empty strings do not extend a row.
    if (text.empty()) return {};
    return {std::move(text), CellKind::Text};
  }

  SheetBuilder& builder_;
  const std::vector<std::string>& strings_;
  const std::vector<bool>& is_date_;
  bool date1904_;

  bool in_data_ = false;
  bool in_cell_ = false;
  bool in_value_ = false;
  bool in_inline_ = false;
  bool has_value_ = false;
  int phonetic_ = 0;
  std::uint64_t row_ = 0;
  std::uint64_t next_row_ = 0;
  std::uint64_t column_ = 0;
  std::uint64_t next_column_ = 0;
  std::uint64_t style_ = 0;
  std::string type_;
  std::string value_;
};

// Starts from a fresh result, so a failure carries no rows, sheet name or sheet list.
SheetRows Failed(base::Failure failure) {
  SheetRows result;
  result.outcome = std::move(failure);
  return result;
}

SheetRows Failed(std::string reason) { return Failed(base::FailureBecause(std::move(reason))); }

// Parses the part `name` through `handler`; a part that is not there is
// the failure `missing` unless that is empty.
base::Result<void> ParseNamedPart(const ZipArchive& archive, const std::string& name, XmlHandler& handler,
                                  const std::string& missing) {
  // An optional part that is absent counts as success and leaves the handler at its defaults: no
  // strings, or no date formats.
  const std::optional<std::uint64_t> index = archive.Locate(name);
  if (!index) return missing.empty() ? base::Result<void>() : base::FailureBecause(missing);
  return ParsePart(archive, *index, name, handler);
}

}  // namespace

// Follows the package from its root to one sheet. The sheet's part is parsed last, because its
// cells need the shared strings, the date flags and the workbook's date system. The first part
// that fails ends the reading.
SheetRows ReadXlsx(const ZipArchive& archive, std::string_view wanted) {
  RelationshipsHandler package("");
  base::Result<void> parsed = ParseNamedPart(archive, "_rels/.rels", package, "");
  if (!parsed.Ok()) return Failed(parsed.Error());
  const Relationship* main = FindByType(package.relationships, "officeDocument");
  // Without a usable relationship to the main part, the customary name is tried; if that is absent
  // too, the workbook part is reported as lacking.
  const std::string workbook_part = main != nullptr ? main->target : "xl/workbook.xml";

  WorkbookHandler workbook;
  parsed =
      ParseNamedPart(archive, workbook_part, workbook, std::string(kDamaged) + "it lacks its workbook part");
  if (!parsed.Ok()) return Failed(parsed.Error());
  // Other Office packages, such as a text document, also have a main part, but its root element is
  // not a workbook.
  if (!workbook.is_workbook) {
    return Failed(std::string(kDamaged) + "it is a zip archive without a spreadsheet in it");
  }

  SheetRows result;
  for (const SheetEntry& entry : workbook.sheets) result.sheet_names.push_back(entry.name);
  if (result.sheet_names.empty()) return Failed(std::string(kDamaged) + "it holds no sheet");
  const std::optional<std::size_t> chosen = ChooseSheet(result.sheet_names, wanted);
  if (!chosen) {
    // Set on `result` rather than through Failed, so that the list of sheets reaches the caller
    // along with the failure.
    result.outcome = base::FailureBecause(NoSuchSheet(wanted, result.sheet_names));
    return result;
  }
  // The names were copied in the order of workbook.sheets, so the chosen index fits both lists.
  const SheetEntry& entry = workbook.sheets[*chosen];

  RelationshipsHandler parts(workbook_part);
  parsed = ParseNamedPart(archive, RelationshipsOf(workbook_part), parts, "");
  if (!parsed.Ok()) return Failed(parsed.Error());
  const auto sheet_relationship = parts.relationships.find(entry.relationship_id);
  if (sheet_relationship == parts.relationships.end()) {
    return Failed(std::string(kDamaged) + "it does not say where sheet \"" + entry.name + "\" is");
  }

  SharedStringsHandler strings;
  // A workbook without this relationship, or whose part is absent, goes on with no strings; a cell
  // that then refers to one fails as damaged.
  if (const Relationship* part = FindByType(parts.relationships, "sharedStrings")) {
    parsed = ParseNamedPart(archive, part->target, strings, "");
    if (!parsed.Ok()) return Failed(parsed.Error());
  }
  StylesHandler styles;
  if (const Relationship* part = FindByType(parts.relationships, "styles")) {
    parsed = ParseNamedPart(archive, part->target, styles, "");
    if (!parsed.Ok()) return Failed(parsed.Error());
  }

  SheetBuilder builder;
  WorksheetHandler cells(builder, strings.strings, styles.is_date, workbook.date1904);
  const std::string& sheet_part = sheet_relationship->second.target;
  parsed = ParseNamedPart(archive, sheet_part, cells,
                          std::string(kDamaged) + "it lacks the part of sheet \"" + entry.name + "\"");
  // Rows already in the builder are dropped here, so a sheet that fails midway is not returned in
  // part.
  if (!parsed.Ok()) return Failed(parsed.Error());
  result.rows = builder.TakeRows();
  result.sheet_name = entry.name;
  return result;
}

}  // namespace sheet
