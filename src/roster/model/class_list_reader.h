#pragma once

// The names of a class list, read from its table (ClassTable): which row is
// the header, which columns hold the name, which rows are students, and how
// each name is built into the "Last, First" form. One reader for text
// files, workbooks and pasted lists; what it chose and what it left out is
// told in its result, for the import's reading line and the paste's message.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "roster/model/add_name.h"
#include "roster/model/class_table.h"
#include "roster/model/name_vocabulary.h"
#include "roster/model/roster_document.h"

// The order of the parts of a whole name written without a comma.
enum class NameOrder { LastFirst, FirstLast };

// What the teacher tells the reader instead of letting it guess.
struct ClassListOptions {
  // A column by its header text (compared without case) or its number
  // (1 for the first column).
  std::optional<std::string> last;
  std::optional<std::string> first;
  std::optional<std::string> name;  // a whole-name column
  std::optional<NameOrder> name_order;
  // The header's row number (the file's line, the sheet's row); 0 for none.
  std::optional<int> header_row;
};

// How a whole name written without a comma is read.
enum class WholeNameRule {
  AsWritten,     // as it stands (a list typed by hand)
  ByForm,        // surname first when it is in capitals ("DUPONT Jean"), else "First Last"
  FirstLast,     // "Ann Able"
  SurnameFirst,  // "Able Ann"
};

// How a name was read from its cells.
enum class NameReading {
  AsWritten,     // the cells as they stand ("Able, Ann", or last and first)
  FirstLast,     // "Ann Able" turned into "Able, Ann"
  SurnameFirst,  // "ABLE Ann" or "Able Ann" under a "Last First" header
};

// A column the names are built from.
struct TakenColumn {
  ColumnRole role;
  int column;          // 0 for the first
  std::string header;  // its header cell; empty without a header
};

// What the reader made of a class list. Names are built row by row by
// BuildClassListName, so that rows past a full roster can be counted
// without building theirs.
struct ClassListReading {
  // A success, or the failure ("no column 'Nachname' (columns: 1 'Name',
  // 2 'Vorname')").
  base::Result<void> outcome;
  bool Ok() const { return outcome.Ok(); }
  const base::Failure& Error() const { return outcome.Error(); }

  int header_row = 0;        // the header's row number; 0 for none
  int header_first_row = 0;  // a header spread over two rows: its first
  // Every header cell ("1 'Last Name', 2 'First Name'"), or the columns'
  // numbers without a header: the columns that exist, for messages.
  std::string columns_found;
  std::vector<TakenColumn> columns;  // the columns taken, in the order the name is built
  // Where the name's parts are: column indices, -1 for none.
  int last_column = -1;
  int first_column = -1;
  int whole_column = -1;
  int prefix_column = -1;
  int second_column = -1;
  int suffix_column = -1;
  // No header and no columns: each row's fields are one name as typed.
  bool plain_list = false;
  // How a whole name without a comma is read ("Last, First" stands as it
  // is under every rule).
  WholeNameRule whole_rule = WholeNameRule::AsWritten;
  // The rows whose whole name holds no comma, which the rule reads.
  int without_comma = 0;
  // A plain list's "1." or "3)" before its names is dropped.
  bool strip_row_numbers = false;
  // The row numbers of the first and the last row below the header; 0 when
  // there is none.
  int first_data_row = 0;
  int last_data_row = 0;

  // The rows of students, as indices into the table, in table order.
  std::vector<int> rows;
  // Rows left out because they are no student, with the reason, e.g.
  // {12, "'Points Possible'"}, {13, "a test student"}, {14, "role 'Teacher'"}.
  struct LeftOut {
    int row;  // the row number
    std::string why;
  };
  std::vector<LeftOut> left_out;
  int empty_rows = 0;  // rows of empty cells (an empty line is no row of students either)
  // A further table below the one read (a report's next section): the row
  // number of its first row, 0 for none; its rows are not read.
  int other_table_row = 0;
  // What else the teacher should know of the choice ("of 2 pairs of name
  // columns the one whose names a roster can hold").
  std::vector<std::string> notes;
};

// Reads `table`'s layout as `options` say and, where they say nothing, as
// its header tells: the header is looked for in the first 10 rows (rows
// above it are titles); its cells name the columns (MeaningOfHeader). A
// last/first pair wins over a whole-name column; of several pairs the legal
// one wins over the preferred one, and of pairs in two scripts the one whose
// names a roster can hold. Without a header, the first two columns that
// hold letters are the last and the first name, or a table of one column is
// a list of whole names. `plain_list` is SplitClassList's.
ClassListReading ReadClassListLayout(const ClassTable& table, const ClassListOptions& options,
                                     bool plain_list = false);

// One name as the reader built it.
struct ClassListName {
  std::string name;  // UTF-8; empty when the row gives none
  NameReading reading = NameReading::AsWritten;
  std::string source;  // the cell text it was read from, when not AsWritten
};

// The name of the table's row `row` (an index, one of reading.rows).
ClassListName BuildClassListName(const ClassTable& table, const ClassListReading& reading, int row);

// The start that every name of the row begins with in the roster's form,
// as far as it can be told without building the name: the first word of
// its first cell when that word is printable ASCII; empty when nothing can
// be told so.
std::string_view NameLead(const ClassTable& table, const ClassListReading& reading, int row);

// The names of the table's rows, for a caller that wants all of them.
std::vector<std::string> ClassListNames(const ClassTable& table, const ClassListReading& reading);

// The reading in words for the reading line, after the encoding (`split`
// is null for a workbook, which has no separator): "comma-separated, header
// on row 3, columns 'Legal Surname' + 'Legal Forename' (2, 3), rows 4-15,
// left out: 'Points Possible', a test student".
std::string DescribeLayout(const SplitClassList* split, const ClassListReading& reading);

// The columns taken, in words: "'Last Name' + 'First Name'".
std::string DescribeColumns(const ClassListReading& reading);

// A class list's text as names: split, read as `options` say, and the
// names built, in row order. `reading`, when given, receives what was
// chosen (and an error, when the text cannot be read; the names are then
// none).
std::vector<std::string> ReadClassListNames(std::string_view utf8, const ClassListOptions& options = {},
                                            ClassListReading* reading = nullptr);

// What became of one row's name on its way into a roster.
struct ImportedName {
  int row = 0;         // the row number
  std::string source;  // the name as the file gives it (UTF-8)
  std::string stored;  // the roster's form, UTF-8; empty when skipped
  AddNameOutcome outcome = AddNameOutcome::Empty;
  NameReading reading = NameReading::AsWritten;
  bool transliterated = false;
  bool no_latin_letters = false;  // skipped, and not a Latin letter in it
};

// The names of a class list added to a roster, and what became of each.
struct ClassListImport {
  AddNameTally tally;
  // Every name added differently from the source or skipped, in row order,
  // but those past the 100-name limit, which are only counted below.
  std::vector<ImportedName> told;
  std::vector<std::string> added;  // the names added, in the roster's form, UTF-8, in row order
  int read_first_last = 0;         // names added that were read as "First Last" (or surname first)
  int past_limit_first_row = 0;    // the row numbers of the first and the last
  int past_limit_last_row = 0;     // name past the limit; 0 for none
};

// Adds the names of `reading`'s rows to `document` by the Add rules. Once the
// roster is full, a row's name is built only when it may be on the roster
// already: when the first word of its first cell (NameLead, or that word
// brought into code page 437 where it goes beyond ASCII) starts one of the
// roster's names, or when it has no such word. The others are counted past
// the limit as they are.
ClassListImport AddClassListNames(RosterDocument& document, const ClassTable& table,
                                  const ClassListReading& reading);

// The summary of an import: the tally (DescribeTally), and how many names
// were read as "First Last", for the teacher to check them.
std::string DescribeImport(const ClassListImport& imported);

// The message of a paste: DescribeImport, the rows left out as no student,
// and the columns taken when there were several; without a final full stop.
std::string DescribePaste(const ClassListReading& reading, const ClassListImport& imported);
