#include "roster/model/class_list_reader.h"

#include <algorithm>
#include <map>
#include <unordered_set>

#include "roster/model/name_vocabulary.h"
#include "roster/model/person_name.h"
#include "text/cp437.h"
#include "text/transliterate.h"

namespace {

// The header is looked for in this many rows from the top.
constexpr int kHeaderSearchRows = 10;
// The rows looked at to judge a column (letters or numbers, a script).
constexpr int kSampleRows = 200;

using Meanings = std::vector<HeaderMeaning>;

Meanings MeaningsOf(const ClassTable& table, int row) {
  Meanings meanings;
  for (int c = 0; c < table.CellCount(row); ++c) meanings.push_back(MeaningOfHeader(table.Cell(row, c)));
  return meanings;
}

bool Has(const Meanings& meanings, ColumnRole role) {
  return std::any_of(meanings.begin(), meanings.end(),
                     [role](const HeaderMeaning& m) { return m.role == role; });
}

bool HasPair(const Meanings& m) {
  return Has(m, ColumnRole::Last) && (Has(m, ColumnRole::First) || Has(m, ColumnRole::CallName));
}

// Whether a row with these meanings is a header: it names a last and a
// first name, or a whole-name column. In a plain list, whose rows are
// split at every comma, a whole-name word counts only alone on its line:
// "Long, Name" is a name.
bool IsHeader(const Meanings& m, bool plain_list) {
  if (HasPair(m)) return true;
  if (!Has(m, ColumnRole::Whole)) return false;
  return !plain_list || m.size() == 1;
}

bool EqualFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool HasLetter(std::string_view text) {
  for (char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) >= 0xC0)
      return true;
  }
  return false;
}

// Whether the text holds a Latin letter (ASCII or of the Latin blocks up to
// U+024F and U+1E00 to U+1EFF).
bool HasLatinLetter(std::string_view text) {
  while (!text.empty()) {
    const text::Utf8Step step = text::DecodeUtf8(text);
    if (step.status != text::Utf8Step::Status::Ok) {
      text.remove_prefix(1);
      continue;
    }
    const char32_t ch = step.ch;
    if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') ||
        (ch >= 0xC0 && ch <= 0x24F && ch != 0xD7 && ch != 0xF7) || (ch >= 0x1E00 && ch <= 0x1EFF))
      return true;
    text.remove_prefix(step.length);
  }
  return false;
}

bool Holdable(std::string_view text) { return !text.empty() && text::ToCp437(text).refused == 0; }

bool IsDigit(std::string_view cell) { return !cell.empty() && cell[0] >= '0' && cell[0] <= '9'; }

// A section title of a report: "2. Participants", "3) Activities".
bool IsSectionTitle(std::string_view cell) {
  std::size_t at = 0;
  while (at < cell.size() && cell[at] >= '0' && cell[at] <= '9') ++at;
  if (at == 0 || at > 2 || at + 2 > cell.size()) return false;
  return (cell[at] == '.' || cell[at] == ')') && cell[at + 1] == ' ' && HasLetter(cell.substr(at + 2));
}

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// Where each part of the name comes from: column indices, -1 for none.
struct Parts {
  int last = -1, first = -1, whole = -1, prefix = -1, second = -1, suffix = -1, role = -1;
};

class LayoutReader {
 public:
  LayoutReader(const ClassTable& table, const ClassListOptions& options, bool plain_list)
      : table_(table), options_(options), plain_list_(plain_list) {}

  ClassListReading Read() {
    if (!FindHeader()) return std::move(reading_);
    Width();
    reading_.columns_found = ColumnsFound();
    if (!ChooseColumns()) return std::move(reading_);
    ChooseWholeRule();
    SelectRows();
    return std::move(reading_);
  }

 private:
  // The first row index that is not empty, from `from`.
  int NextWithCells(int from) const {
    while (from < table_.RowCount() && table_.RowIsEmpty(from)) ++from;
    return from;
  }

  bool FindHeader() {
    if (options_.header_row) {
      const int wanted = *options_.header_row;
      if (wanted == 0) return true;
      for (int r = 0; r < table_.RowCount(); ++r) {
        if (table_.RowNumber(r) != wanted) continue;
        if (table_.RowIsEmpty(r)) return Fail("row " + std::to_string(wanted) + " is empty");
        TakeHeader(r, -1);
        return true;
      }
      return Fail("no row " + std::to_string(wanted) + " (rows " + std::to_string(FirstRowNumber()) + "-" +
                  std::to_string(LastRowNumber()) + ")");
    }
    int looked = 0;
    for (int r = NextWithCells(0); r < table_.RowCount() && looked < kHeaderSearchRows;
         r = NextWithCells(r + 1), ++looked) {
      const Meanings m = MeaningsOf(table_, r);
      if (!IsHeader(m, plain_list_) || RepeatedBelow(r, m)) continue;
      // A group title above the column names: "Student" over "Last" and
      // "First", "Legal name" over "Surname" and "Forename".
      const int below = NextWithCells(r + 1);
      if (!HasPair(m) && below < table_.RowCount() && HasPair(MeaningsOf(table_, below))) {
        TakeHeader(below, r);
      } else {
        int above = r - 1;
        while (above >= 0 && table_.CellCount(above) == 0) --above;
        TakeHeader(r, above >= 0 && IsGroupRow(above) ? above : -1);
      }
      return true;
    }
    // A header that names no name column at all ("Username,Email"): its
    // columns are known not to hold names, and no data row is taken for it.
    looked = 0;
    for (int r = NextWithCells(0); r < table_.RowCount() && looked < kHeaderSearchRows;
         r = NextWithCells(r + 1), ++looked) {
      if (table_.CellCount(r) < 2) continue;
      for (const HeaderMeaning& m : MeaningsOf(table_, r)) {
        if (m.role == ColumnRole::NotName || m.role == ColumnRole::RowNumber || m.role == ColumnRole::Role) {
          TakeHeader(r, -1);
          return true;
        }
      }
    }
    return true;
  }

  // Whether a row that is a header by a whole-name word alone has that word
  // again in the row below or above, where it is a value ("student" of a
  // role) and not a column's name.
  bool RepeatedBelow(int row, const Meanings& m) const {
    if (HasPair(m)) return false;
    int above = row - 1;
    while (above >= 0 && table_.RowIsEmpty(above)) --above;
    for (const int next : {NextWithCells(row + 1), above}) {
      if (next < 0 || next >= table_.RowCount()) continue;
      for (int c = 0; c < static_cast<int>(m.size()); ++c) {
        if (m[c].role == ColumnRole::Whole && EqualFolded(table_.Cell(next, c), table_.Cell(row, c)))
          return true;
      }
    }
    return false;
  }

  // Whether the row above a header is a group title over its columns: of
  // two cells or more, naming a rank or a script, or a whole name.
  bool IsGroupRow(int row) const {
    if (table_.CellCount(row) < 2) return false;
    for (const HeaderMeaning& m : MeaningsOf(table_, row)) {
      if (m.rank != NameRank::Plain || m.romanised || m.role == ColumnRole::Whole) return true;
    }
    for (int c = 0; c < table_.CellCount(row); ++c) {
      const std::string key = FoldedKey(table_.Cell(row, c));
      for (std::string_view word : {"legal", "official", "preferred", "latin", "roman"})
        if (key.find(word) != std::string::npos) return true;
    }
    return false;
  }

  void TakeHeader(int row, int group_row) {
    header_ = row;
    reading_.header_row = table_.RowNumber(row);
    meanings_ = MeaningsOf(table_, row);
    for (int c = 0; c < table_.CellCount(row); ++c) headers_.emplace_back(table_.Cell(row, c));
    if (group_row < 0) return;
    reading_.header_first_row = table_.RowNumber(group_row);
    // A group's title stands over its first column; the cells after it that
    // are empty belong to it too.
    std::string group;
    for (std::size_t c = 0;
         c < std::max(meanings_.size(), static_cast<std::size_t>(table_.CellCount(group_row))); ++c) {
      const std::string_view cell = table_.Cell(group_row, static_cast<int>(c));
      if (!cell.empty()) group = std::string(cell);
      if (c >= meanings_.size()) {
        meanings_.push_back(MeaningOfHeader(group));
        headers_.push_back(group);
        continue;
      }
      if (group.empty()) continue;
      const HeaderMeaning over = MeaningOfHeader(group);
      if (headers_[c].empty()) {
        meanings_[c] = over;
        headers_[c] = group;
        continue;
      }
      const std::string lower = FoldedKey(group);
      if (over.rank != NameRank::Plain) meanings_[c].rank = over.rank;
      for (std::string_view word : {"legal", "official"})
        if (lower.find(word) != std::string::npos) meanings_[c].rank = NameRank::Legal;
      if (lower.find("preferred") != std::string::npos) meanings_[c].rank = NameRank::Preferred;
      if (over.romanised || lower.find("latin") != std::string::npos ||
          lower.find("roman") != std::string::npos)
        meanings_[c].romanised = true;
      headers_[c] = group + " / " + headers_[c];
    }
  }

  int FirstRowNumber() const { return table_.RowCount() > 0 ? table_.RowNumber(0) : 0; }
  int LastRowNumber() const { return table_.RowCount() > 0 ? table_.RowNumber(table_.RowCount() - 1) : 0; }

  void Width() {
    width_ = static_cast<int>(headers_.size());
    const int start = header_ + 1;
    for (int r = start; r < table_.RowCount() && r < start + kSampleRows; ++r)
      width_ = std::max(width_, table_.CellCount(r));
  }

  // The columns named in messages: the first 30, and how many there are
  // beyond them, so that a line of ten thousand empty fields makes no line
  // of ten thousand numbers.
  std::string ColumnsFound() const {
    constexpr int kShown = 30;
    std::string found;
    for (int c = 0; c < width_; ++c) {
      if (c == kShown) {
        found += ", ... (" + std::to_string(width_) + " columns)";
        break;
      }
      if (!found.empty()) found += ", ";
      found += std::to_string(c + 1);
      if (c < static_cast<int>(headers_.size())) found += " " + Quoted(headers_[c]);
    }
    return found.empty() ? "none" : found;
  }

  bool Fail(std::string reason) {
    reading_.outcome = base::FailureBecause(std::move(reason));
    return false;
  }

  // The column an option names: its number, or its header text.
  bool ColumnNamed(const std::string& wanted, int& column) {
    if (!wanted.empty() && wanted.find_first_not_of("0123456789") == std::string::npos && wanted.size() < 6) {
      column = std::stoi(wanted) - 1;
      if (column >= 0 && column < width_) return true;
    } else {
      for (int c = 0; c < static_cast<int>(headers_.size()); ++c) {
        if (EqualFolded(headers_[c], wanted)) {
          column = c;
          return true;
        }
      }
      const std::string key = FoldedKey(wanted);
      for (int c = 0; c < static_cast<int>(headers_.size()); ++c) {
        if (!key.empty() && FoldedKey(headers_[c]) == key) {
          column = c;
          return true;
        }
      }
    }
    return Fail("no column " + Quoted(wanted) + " (columns: " + reading_.columns_found + ")");
  }

  // How many of the first data rows give names a roster can hold from these
  // columns.
  int HoldableRows(int last, int first) const {
    int holdable = 0;
    const int start = header_ + 1;
    for (int r = start; r < table_.RowCount() && r < start + kSampleRows; ++r) {
      const std::string_view a = last >= 0 ? table_.Cell(r, last) : std::string_view();
      const std::string_view b = first >= 0 ? table_.Cell(r, first) : std::string_view();
      if ((a.empty() || Holdable(a)) && (b.empty() || Holdable(b)) && !(a.empty() && b.empty())) ++holdable;
    }
    return holdable;
  }

  // Of the columns of `role`, the one to take: the best rank, then (by
  // `script`) the one of that script, then the first.
  int Best(ColumnRole role) const {
    int best = -1;
    for (int c = 0; c < static_cast<int>(meanings_.size()); ++c) {
      if (meanings_[c].role != role) continue;
      if (best < 0 || meanings_[c].rank < meanings_[best].rank) best = c;
    }
    return best;
  }

  bool ChooseColumns() {
    Parts& p = parts_;
    const bool told = options_.last || options_.first || options_.name;
    if (told) {
      if (options_.name && !ColumnNamed(*options_.name, p.whole)) return false;
      if (options_.last && !ColumnNamed(*options_.last, p.last)) return false;
      if (options_.first && !ColumnNamed(*options_.first, p.first)) return false;
      if (p.whole >= 0 && (p.last >= 0 || p.first >= 0)) return Fail("--name takes no --last or --first");
      // The whole-name column of a typed list, split at its commas, is its
      // line.
      if (plain_list_ && p.whole == 0 && headers_.size() <= 1) reading_.plain_list = true;
    }
    if (header_ < 0) {
      if (!told) ChooseWithoutHeader();
      return true;
    }
    p.role = Best(ColumnRole::Role);
    if (told) return true;

    // The pairs of a last-name and a first-name column of the same rank and
    // script; a call name is the first name only where no other is.
    std::vector<std::pair<int, int>> pairs;
    ColumnRole first_role = Best(ColumnRole::First) >= 0 ? ColumnRole::First : ColumnRole::CallName;
    for (int l = 0; l < static_cast<int>(meanings_.size()); ++l) {
      if (meanings_[l].role != ColumnRole::Last) continue;
      for (int f = 0; f < static_cast<int>(meanings_.size()); ++f) {
        if (meanings_[f].role != first_role) continue;
        if (meanings_[f].rank == meanings_[l].rank && meanings_[f].romanised == meanings_[l].romanised) {
          pairs.emplace_back(l, f);
          break;
        }
      }
    }
    int whole = Best(ColumnRole::Whole);
    // "Name" beside "Vorname" and no last-name column: the last name;
    // beside "Surname" and no first-name column: the first name.
    if (Best(ColumnRole::Last) < 0 && Best(first_role) >= 0 && whole >= 0 && meanings_[whole].bare_name) {
      pairs.emplace_back(whole, Best(first_role));
      whole = -1;
    } else if (Best(ColumnRole::Last) >= 0 && Best(ColumnRole::First) < 0 && Best(ColumnRole::CallName) < 0 &&
               whole >= 0 && meanings_[whole].bare_name) {
      pairs.emplace_back(Best(ColumnRole::Last), whole);
      whole = -1;
    }
    if (pairs.empty() && Best(ColumnRole::Last) >= 0 && Best(first_role) >= 0)
      pairs.emplace_back(Best(ColumnRole::Last), Best(first_role));
    if (!pairs.empty()) {
      // The legal names before the preferred ones; then the names a roster
      // can hold.
      NameRank rank = NameRank::Preferred;
      for (const auto& [l, f] : pairs) rank = std::min(rank, meanings_[l].rank);
      std::vector<std::pair<int, int>> ranked;
      for (const auto& pair : pairs)
        if (meanings_[pair.first].rank == rank) ranked.push_back(pair);
      std::pair<int, int> chosen = ranked.front();
      if (ranked.size() > 1) {
        int most = HoldableRows(chosen.first, chosen.second);
        for (const auto& pair : ranked) {
          const int holdable = HoldableRows(pair.first, pair.second);
          if (holdable > most) {
            most = holdable;
            chosen = pair;
          }
        }
        if (chosen != ranked.front()) {
          reading_.notes.push_back("of " + std::to_string(ranked.size()) +
                                   " pairs of name columns the one whose names a roster can hold");
        }
      }
      p.last = chosen.first;
      p.first = chosen.second;
      // The parts of the name in columns of their own.
      p.prefix = Best(ColumnRole::Prefix);
      p.second = Best(ColumnRole::SecondLast);
      p.suffix = Best(ColumnRole::Suffix);
      return true;
    }
    if (whole >= 0) {
      p.whole = whole;
      // A list under a lone "Name" line has one column: the commas its rows
      // were split at are the names' own ("Able, Ann" unquoted).
      if (headers_.size() == 1 && (plain_list_ || width_ > 1)) reading_.plain_list = true;
      return true;
    }
    p.last = Best(ColumnRole::Last);
    p.first = Best(first_role);
    return true;
  }

  // Without a header: a list of whole names, or the first two columns that
  // hold letters as the last and the first name.
  void ChooseWithoutHeader() {
    if (plain_list_ || width_ <= 1) {
      reading_.plain_list = true;
      reading_.strip_row_numbers = true;
      return;
    }
    std::vector<int> named;
    for (int c = 0; c < width_ && named.size() < 2; ++c) {
      int letters = 0, others = 0;
      for (int r = 0; r < table_.RowCount() && r < kSampleRows; ++r) {
        const std::string_view cell = table_.Cell(r, c);
        if (cell.empty()) continue;
        const bool name_like = HasLetter(cell) && cell.find('@') == std::string_view::npos;
        (name_like ? letters : others) += 1;
      }
      if (letters > others) named.push_back(c);
    }
    if (named.size() == 2) {
      parts_.last = named[0];
      parts_.first = named[1];
    } else if (named.size() == 1) {
      parts_.whole = named[0];
    } else {
      parts_.last = 0;
      parts_.first = 1;
    }
  }

  void ChooseWholeRule() {
    if (parts_.whole < 0 && !reading_.plain_list) return;
    if (options_.name_order) {
      rule_ = *options_.name_order == NameOrder::FirstLast ? WholeNameRule::FirstLast
                                                           : WholeNameRule::SurnameFirst;
    } else if (header_ >= 0 && parts_.whole >= 0 && parts_.whole < static_cast<int>(meanings_.size())) {
      switch (meanings_[parts_.whole].order) {
        case HeaderOrder::LastFirst:
          rule_ = WholeNameRule::SurnameFirst;
          break;
        case HeaderOrder::FirstLast:
          rule_ = WholeNameRule::FirstLast;
          break;
        case HeaderOrder::Unknown:
          rule_ = WholeNameRule::ByForm;
          break;
      }
    } else if (header_ >= 0 && parts_.whole >= 0) {
      rule_ = WholeNameRule::ByForm;
    }
  }

  // Whether the row is the header of another table: it names a last and a
  // first name, or two columns or more the header words know.
  bool IsOtherHeader(int row) const {
    const Meanings m = MeaningsOf(table_, row);
    if (HasPair(m)) return true;
    const auto known =
        std::count_if(m.begin(), m.end(), [](const HeaderMeaning& h) { return h.role != ColumnRole::None; });
    return Has(m, ColumnRole::Whole) && known >= 2;
  }

  bool RepeatsHeader(int row) const {
    if (table_.CellCount(row) == 0) return false;
    for (int c = 0; c < static_cast<int>(headers_.size()); ++c) {
      std::string_view header = headers_[c];
      if (const std::size_t slash = header.rfind(" / "); slash != std::string_view::npos)
        header.remove_prefix(slash + 3);
      if (!EqualFolded(table_.Cell(row, c), header)) return false;
    }
    return true;
  }

  // The folded text of the row's name cells, for the rows that are no
  // student; long names are skipped unread.
  bool IsNonStudentRow(int row, std::string& why) const {
    // The name cells one after the other, as a key folds them: "Student"
    // and "Test" in two columns are "studenttest".
    auto cell = [&](int c) { return c >= 0 ? table_.Cell(row, c) : std::string_view(); };
    std::string_view found;
    if (reading_.plain_list) {
      found = table_.Cell(row, 0);
      if (!IsNonStudentText({found})) return false;
    } else if (IsNonStudentText(
                   {cell(parts_.prefix), cell(parts_.last), cell(parts_.whole), cell(parts_.first)})) {
      std::string joined;
      for (int c : {parts_.prefix, parts_.last, parts_.whole, parts_.first}) {
        if (cell(c).empty()) continue;
        if (!joined.empty()) joined += ", ";
        joined.append(cell(c));
      }
      return Describe(joined, why);
    } else {
      // A gradebook's rows of totals keep the name cells empty and put their
      // title in the first cell.
      if (parts_.prefix == 0 || parts_.last == 0 || parts_.whole == 0 || parts_.first == 0) return false;
      found = table_.Cell(row, 0);
      if (!IsNonStudentText({found})) return false;
    }
    return Describe(found, why);
  }

  // Why a row that is no student is left out.
  static bool Describe(std::string_view text, std::string& why) {
    const std::string key = FoldedKey(text);
    if (key.find("test") != std::string::npos) {
      why = "a test student";
    } else if (key.find("anonymous") != std::string::npos) {
      why = "an anonymous entry";
    } else {
      why = Quoted(text);
    }
    return true;
  }

  void SelectRows() {
    const int start = header_ + 1;
    bool after_gap = false;
    for (int r = start; r < table_.RowCount(); ++r) {
      if (table_.RowIsEmpty(r)) {
        if (table_.CellCount(r) > 0) ++reading_.empty_rows;
        after_gap = true;
        continue;
      }
      auto leave_out = [&](std::string why) {
        reading_.left_out.push_back({table_.RowNumber(r), std::move(why)});
      };
      if (header_ >= 0 && RepeatsHeader(r)) {
        leave_out("a repeated header");
        continue;
      }
      if (header_ >= 0 && width_ >= 2 && IsDigit(table_.Cell(r, 0))) {
        int filled = 0, at = -1;
        for (int c = 0; c < table_.CellCount(r); ++c) {
          if (!table_.Cell(r, c).empty()) {
            ++filled;
            at = c;
          }
        }
        if (filled == 1 && IsSectionTitle(table_.Cell(r, at))) {
          leave_out("section title " + Quoted(table_.Cell(r, at)));
          after_gap = true;
          continue;
        }
      }
      // A header of other columns after a gap starts another table.
      if (after_gap && header_ >= 0 && !options_.header_row && IsOtherHeader(r)) {
        reading_.other_table_row = table_.RowNumber(r);
        break;
      }
      after_gap = false;
      if (parts_.role >= 0 && !NamesAStudent(table_.Cell(r, parts_.role))) {
        leave_out("role " + Quoted(table_.Cell(r, parts_.role)));
        continue;
      }
      std::string why;
      if (IsNonStudentRow(r, why)) {
        leave_out(std::move(why));
        continue;
      }
      reading_.rows.push_back(r);
      const bool whole_without_comma =
          parts_.whole >= 0 && table_.Cell(r, parts_.whole).find(',') == std::string_view::npos;
      if (whole_without_comma || (reading_.plain_list && table_.CellCount(r) == 1)) ++reading_.without_comma;
    }
    reading_.last_column = parts_.last;
    reading_.first_column = parts_.first;
    reading_.whole_column = parts_.whole;
    reading_.prefix_column = parts_.prefix;
    reading_.second_column = parts_.second;
    reading_.suffix_column = parts_.suffix;
    reading_.whole_rule = rule_;
    auto take = [&](ColumnRole role, int c) {
      if (c >= 0)
        reading_.columns.push_back({role, c, c < static_cast<int>(headers_.size()) ? headers_[c] : ""});
    };
    take(ColumnRole::Prefix, parts_.prefix);
    take(ColumnRole::Last, parts_.last);
    take(ColumnRole::SecondLast, parts_.second);
    take(ColumnRole::Suffix, parts_.suffix);
    take(ColumnRole::First, parts_.first);
    take(ColumnRole::Whole, parts_.whole);
    if (start < table_.RowCount()) reading_.first_data_row = table_.RowNumber(start);
    int end = table_.RowCount() - 1;
    if (reading_.other_table_row > 0) {
      while (end >= 0 && table_.RowNumber(end) >= reading_.other_table_row) --end;
    }
    while (end >= start && table_.RowIsEmpty(end)) --end;
    if (end >= start) reading_.last_data_row = table_.RowNumber(end);
  }

  const ClassTable& table_;
  const ClassListOptions& options_;
  bool plain_list_;
  ClassListReading reading_;
  int header_ = -1;
  Meanings meanings_;
  std::vector<std::string> headers_;
  int width_ = 0;
  Parts parts_;
  WholeNameRule rule_ = WholeNameRule::AsWritten;
};

}  // namespace

ClassListReading ReadClassListLayout(const ClassTable& table, const ClassListOptions& options,
                                     bool plain_list) {
  return LayoutReader(table, options, plain_list).Read();
}

ClassListName BuildClassListName(const ClassTable& table, const ClassListReading& reading, int row) {
  ClassListName out;
  std::string whole;
  if (reading.plain_list) {
    // A list typed by hand: the commas are part of the name ("Able, Jr.,
    // Ann").
    for (int c = 0; c < table.CellCount(row); ++c) {
      const std::string_view part = table.Cell(row, c);
      if (part.empty()) continue;
      if (!whole.empty()) whole += ", ";
      whole.append(part);
    }
  } else if (reading.whole_column >= 0) {
    whole = table.Cell(row, reading.whole_column);
  } else {
    std::string last;
    for (int c : {reading.prefix_column, reading.last_column, reading.second_column, reading.suffix_column}) {
      const std::string_view part = c >= 0 ? table.Cell(row, c) : std::string_view();
      if (part.empty()) continue;
      if (!last.empty()) last += ' ';
      last.append(part);
    }
    const std::string_view first = reading.first_column >= 0 ? table.Cell(row, reading.first_column) : "";
    out.name = std::move(last);
    if (!out.name.empty() && !first.empty()) out.name += ", ";
    out.name.append(first);
    return out;
  }
  std::string_view text = whole;
  if (reading.strip_row_numbers) text = WithoutRowNumber(text);
  if (text.find(',') == std::string_view::npos && reading.whole_rule != WholeNameRule::AsWritten) {
    bool surname_first = reading.whole_rule == WholeNameRule::SurnameFirst;
    if (reading.whole_rule == WholeNameRule::ByForm) surname_first = StartsWithCapitalSurname(text);
    std::string read = surname_first ? SurnameFirstAsLastFirst(text) : FirstLastAsLastFirst(text);
    if (read != text) {
      out.reading = surname_first ? NameReading::SurnameFirst : NameReading::FirstLast;
      out.source = std::string(text);
      out.name = std::move(read);
      return out;
    }
  }
  out.name = std::string(text);
  return out;
}

namespace {

// The cell a row's name begins with, as far as it can be told without
// building the name; empty when it cannot (a name to be turned round).
std::string_view LeadCell(const ClassTable& table, const ClassListReading& reading, int row) {
  std::string_view cell;
  if (reading.plain_list) {
    for (int c = 0; c < table.CellCount(row) && cell.empty(); ++c) cell = table.Cell(row, c);
    if (reading.strip_row_numbers && !cell.empty() && cell[0] >= '0' && cell[0] <= '9') return {};
    if (reading.whole_rule != WholeNameRule::AsWritten) return {};
  } else if (reading.whole_column >= 0) {
    cell = table.Cell(row, reading.whole_column);
    if (reading.whole_rule != WholeNameRule::AsWritten && cell.find(',') == std::string_view::npos) return {};
  } else {
    for (int c : {reading.prefix_column, reading.last_column, reading.second_column, reading.suffix_column,
                  reading.first_column}) {
      if (c >= 0 && !(cell = table.Cell(row, c)).empty()) break;
    }
  }
  return cell;
}

// Up to the first blank (a no-break space included, which the Add rules make
// a blank) and at most a name's length: what every form of a name that
// begins with `text` begins with too.
std::string_view FirstWordOf(std::string_view text) {
  std::size_t end = 0;
  while (end < text.size() && end < static_cast<std::size_t>(kMaxNameLength)) {
    if (text[end] == ' ') break;
    if (static_cast<unsigned char>(text[end]) >= 0x80) {
      const text::Utf8Step step = text::DecodeUtf8(text.substr(end));
      if (step.status == text::Utf8Step::Status::Ok && text::IsNoBreakSpace(step.ch)) break;
      end += step.status == text::Utf8Step::Status::Ok ? step.length : 1;
      continue;
    }
    ++end;
  }
  return text.substr(0, std::min(end, text.size()));
}

// The first word of `cell` when it is printable ASCII, else nothing.
std::string_view AsciiLead(std::string_view cell) {
  // Printable ASCII stays what it is in the roster's form, up to a blank
  // (blanks may be joined). A word that goes on beyond ASCII gives none:
  // its letters are to be brought into the code page first.
  std::size_t end = 0;
  while (end < cell.size() && cell[end] > ' ' && cell[end] < 0x7F) ++end;
  if (end < cell.size() && cell[end] != ' ' && end < static_cast<std::size_t>(kMaxNameLength)) return {};
  return cell.substr(0, std::min<std::size_t>(end, kMaxNameLength));
}

}  // namespace

std::string_view NameLead(const ClassTable& table, const ClassListReading& reading, int row) {
  return AsciiLead(LeadCell(table, reading, row));
}

std::vector<std::string> ClassListNames(const ClassTable& table, const ClassListReading& reading) {
  std::vector<std::string> names;
  names.reserve(reading.rows.size());
  for (int row : reading.rows) {
    ClassListName name = BuildClassListName(table, reading, row);
    if (!name.name.empty()) names.push_back(std::move(name.name));
  }
  return names;
}

namespace {

std::string Plural(int count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string Range(int first, int last) {
  return first == last ? "row " + std::to_string(first)
                       : "rows " + std::to_string(first) + "-" + std::to_string(last);
}

}  // namespace

std::string DescribeColumns(const ClassListReading& reading) {
  std::string names;
  std::string numbers;
  for (const TakenColumn& column : reading.columns) {
    if (!names.empty()) {
      names += " + ";
      numbers += ", ";
    }
    names += Quoted(column.header);
    numbers += std::to_string(column.column + 1);
  }
  return names + " (" + numbers + ")";
}

std::string DescribeLayout(const SplitClassList* split, const ClassListReading& reading) {
  std::string line;
  auto add = [&line](std::string_view part) {
    if (!line.empty()) line += ", ";
    line.append(part);
  };
  if (reading.plain_list && reading.header_row == 0) {
    add("one name a line, no header");
  } else {
    if (split != nullptr) {
      switch (split->separator) {
        case ',':
          add("comma-separated");
          break;
        case ';':
          add("semicolon-separated");
          break;
        case '\t':
          add("TAB-separated");
          break;
        case '|':
          add("'|'-separated");
          break;
        default:
          add("one column");
          break;
      }
    }
    if (reading.header_row == 0) {
      std::string what = "no header: ";
      if (reading.whole_column >= 0) {
        what += "column " + std::to_string(reading.whole_column + 1) + " as the whole name";
      } else {
        bool any = false;
        if (reading.last_column >= 0) {
          what += "column " + std::to_string(reading.last_column + 1) + " as the last name";
          any = true;
        }
        if (reading.first_column >= 0) {
          if (any) what += ", ";
          what += "column " + std::to_string(reading.first_column + 1) + " as the first name";
        }
      }
      add(what);
    } else {
      add(reading.header_first_row > 0 ? "header on rows " + std::to_string(reading.header_first_row) + "-" +
                                             std::to_string(reading.header_row)
                                       : "header on row " + std::to_string(reading.header_row));
      add((reading.columns.size() == 1 ? "column " : "columns ") + DescribeColumns(reading));
    }
  }
  if ((reading.whole_column >= 0 || reading.plain_list) && reading.without_comma > 0) {
    switch (reading.whole_rule) {
      case WholeNameRule::AsWritten:
        // A typed list is taken as written; the way to read it otherwise is
        // told where it may be wanted.
        if (reading.plain_list)
          add("names without a comma kept as written (--name-order reads them otherwise)");
        break;
      case WholeNameRule::ByForm:
        add("names without a comma read as First Last (surname first when in capitals)");
        break;
      case WholeNameRule::FirstLast:
        add("names without a comma read as First Last");
        break;
      case WholeNameRule::SurnameFirst:
        add("names without a comma read as Last First");
        break;
    }
  }
  if (reading.first_data_row > 0) {
    add(Range(reading.first_data_row,
              reading.last_data_row > 0 ? reading.last_data_row : reading.first_data_row));
  }
  if (!reading.left_out.empty()) {
    // The reasons in the order they first came, each with its count.
    std::vector<std::pair<std::string, int>> reasons;
    for (const ClassListReading::LeftOut& row : reading.left_out) {
      auto found =
          std::find_if(reasons.begin(), reasons.end(), [&](const auto& r) { return r.first == row.why; });
      if (found == reasons.end()) {
        reasons.emplace_back(row.why, 1);
      } else {
        ++found->second;
      }
    }
    std::string left = "left out: ";
    for (std::size_t i = 0; i < reasons.size(); ++i) {
      if (i > 0) left += ", ";
      left += reasons[i].first;
      if (reasons[i].second > 1) left += " (" + std::to_string(reasons[i].second) + " rows)";
    }
    add(left);
  }
  if (reading.other_table_row > 0) {
    add("the table from row " + std::to_string(reading.other_table_row) + " on left out");
  }
  for (const std::string& note : reading.notes) add(note);
  return line;
}

std::vector<std::string> ReadClassListNames(std::string_view utf8, const ClassListOptions& options,
                                            ClassListReading* reading) {
  SplitClassList split = SplitClassListText(std::string(utf8));
  ClassListReading read;
  if (split.Ok()) {
    read = ReadClassListLayout(split.table, options, split.plain_list);
  } else {
    read.outcome = split.outcome;
  }
  std::vector<std::string> names;
  if (read.Ok()) names = ClassListNames(split.table, read);
  if (reading != nullptr) *reading = std::move(read);
  return names;
}

ClassListImport AddClassListNames(RosterDocument& document, const ClassTable& table,
                                  const ClassListReading& reading) {
  ClassListImport result;
  // Every start of every name of a full roster, for the rows past the
  // limit; the views are into `held`.
  std::vector<std::string> held;
  std::unordered_set<std::string_view> starts;
  for (int row : reading.rows) {
    const int number = table.RowNumber(row);
    if (document.Count() >= kMaxStudents) {
      if (held.empty()) {
        const TStringCollection& list = document.StudentList();
        held.assign(list.begin(), list.end());
        for (const std::string& name : held) {
          for (std::size_t length = 1; length <= name.size(); ++length)
            starts.insert(std::string_view(name).substr(0, length));
        }
      }
      // A name whose start no name on the roster has cannot be on it: it is
      // counted past the limit without being built. A start beyond ASCII
      // is brought into the code page first, as the Add rules bring the
      // whole name; one without a form there is built, to be told.
      const std::string_view cell = LeadCell(table, reading, row);
      std::string_view lead = AsciiLead(cell);
      std::string converted;
      if (lead.empty()) {
        if (!cell.empty()) {
          text::Cp437Conversion form = text::ToCp437(FirstWordOf(cell));
          if (form.refused == 0) converted = std::move(form.text);
          lead = FirstWordOf(converted);
        }
      }
      if (!lead.empty()) {
        if (starts.count(lead) == 0) {
          ++result.tally.roster_full;
          if (result.past_limit_first_row == 0) result.past_limit_first_row = number;
          result.past_limit_last_row = number;
          continue;
        }
      }
    }
    ClassListName name = BuildClassListName(table, reading, row);
    if (name.name.empty()) continue;
    ImportedName told;
    told.row = number;
    told.reading = name.reading;
    std::string stored;
    told.outcome = AddStudentName(document, name.name, &stored);
    result.tally.Count(told.outcome);
    if (told.outcome == AddNameOutcome::RosterFull) {
      if (result.past_limit_first_row == 0) result.past_limit_first_row = number;
      result.past_limit_last_row = number;
      continue;
    }
    told.source = name.reading != NameReading::AsWritten ? name.source : name.name;
    const bool added =
        told.outcome == AddNameOutcome::Added || told.outcome == AddNameOutcome::AddedShortened;
    if (added) {
      if (name.reading != NameReading::AsWritten) ++result.read_first_last;
      told.stored = text::Cp437ToUtf8(stored);
      result.added.push_back(told.stored);
      std::string_view source = name.name;
      while (!source.empty() && source.front() == ' ') source.remove_prefix(1);
      while (!source.empty() && source.back() == ' ') source.remove_suffix(1);
      const bool shortened = told.outcome == AddNameOutcome::AddedShortened;
      told.transliterated =
          shortened ? source.substr(0, told.stored.size()) != told.stored : source != told.stored;
      if (!shortened && !told.transliterated && told.reading == NameReading::AsWritten) continue;
    } else if (told.outcome == AddNameOutcome::Unconvertible) {
      told.no_latin_letters = !HasLatinLetter(name.name);
    } else if (told.outcome == AddNameOutcome::Empty) {
      continue;
    }
    result.told.push_back(std::move(told));
  }
  return result;
}

std::string DescribeImport(const ClassListImport& imported) {
  std::string line = DescribeTally(imported.tally);
  if (imported.read_first_last > 0) {
    line += "; " + Plural(imported.read_first_last, "name", "names") + " read as First Last: check " +
            (imported.read_first_last == 1 ? "it" : "them");
  }
  return line;
}

std::string DescribePaste(const ClassListReading& reading, const ClassListImport& imported) {
  std::string message = DescribeImport(imported);
  if (!reading.left_out.empty()) {
    message +=
        "; " + Plural(static_cast<int>(reading.left_out.size()), "row", "rows") + " left out (no student)";
  }
  if (reading.header_row > 0 && reading.columns.size() > 1)
    message += ". Columns " + DescribeColumns(reading);
  return message;
}
