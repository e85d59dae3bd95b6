#pragma once

// The words class lists use: what a header cell names ("Nachname", "Legal
// Forename", "student.lastName"), which rows are no student ("Points
// Possible", "Test Student"), which values of a role column name a student.
// The words themselves are one table of data in name_vocabulary.cpp.

#include <initializer_list>
#include <string>
#include <string_view>

// What a column holds, by its header.
enum class ColumnRole {
  None,        // nothing the import reads
  Last,        // the last name
  First,       // the first name
  Whole,       // the whole name in one cell
  Prefix,      // a surname prefix kept apart ("de" of "de Vries")
  SecondLast,  // a second surname ("López" of "García López")
  Suffix,      // a generation suffix ("Jr.", "III")
  CallName,    // the name a student is called by, where first names are many
  RowNumber,   // "No.", "#": the row's number
  Role,        // the person's role or type ("Student", "Teacher")
  NotName,     // a column that never holds a name: e-mail, user name, score
};

// The order of the parts in a whole-name column whose header tells it.
enum class HeaderOrder {
  Unknown,    // "Name", "Student Name": by the cell's own form
  LastFirst,  // "LastFirst", "Student (Last, First)", "Nazwisko i imię"
  FirstLast,  // "Imię i nazwisko", "First Last"
};

// Which of several columns of one kind wins: the legal name before the plain
// one, the plain one before the preferred one.
enum class NameRank { Legal, Plain, Preferred };

struct HeaderMeaning {
  ColumnRole role = ColumnRole::None;
  HeaderOrder order = HeaderOrder::Unknown;
  NameRank rank = NameRank::Plain;
  // The header says the column holds the name in Latin letters
  // ("Family Name (Latin)", "Given Name (romanized)").
  bool romanised = false;
  // A plain "Name": the last name when a first-name column stands beside it
  // and no last-name column does ("Name;Vorname").
  bool bare_name = false;
};

// What a header cell names. Compared without case, spaces, underscores,
// dots and hyphens, after a table prefix ("student.lastName"), qualifiers in
// parentheses and the words "legal", "preferred", "official" (and a leading
// "student" or "pupil") are set apart.
HeaderMeaning MeaningOfHeader(std::string_view cell);

// The letters and digits of `text` in lower case (for the Latin letters of
// the Western and Central European alphabets too), everything else left
// out: "Student, Test" gives "studenttest".
std::string FoldedKey(std::string_view text);

// Whether a row whose name cells fold to `key` (FoldedKey) is no student:
// a gradebook's "Points Possible", a "Class average" or "Total" row, a
// platform's test student, an anonymous entry.
bool IsNonStudentKey(std::string_view key);
// The same for texts one after the other ("Student", "Test"), folded as
// FoldedKey folds them, without building the key: for every row of a class
// list.
bool IsNonStudentText(std::initializer_list<std::string_view> texts);

// Whether a role or type column's value names a student or a learner (the
// attendees of a class meeting included); an empty value counts as one.
bool NamesAStudent(std::string_view value);
