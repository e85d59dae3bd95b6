#pragma once

// Class lists from other programs: the text and CSV files a school's system
// or a spreadsheet writes, read into names of the "Last, First" form.
//
// Reading goes in two steps. DecodeClassListBytes turns the file's bytes into
// UTF-8 text, whatever encoding the program that wrote them used; then
// ReadClassListNames splits that text into rows and columns and builds one
// name per row. Adding the names to a roster (the Add rules: trimmed, code
// page 437, 30 characters, no duplicates, at most 100 names) is the roster's
// own step, AddStudentName.

#include <string>
#include <string_view>
#include <vector>

#include "text/decode.h"

// The file's bytes as UTF-8 text, or the reason they are not a text file
// (text/decode.h): `error` is one phrase without a final full stop,
// `encoding` the name of the encoding read.
using DecodedClassList = text::DecodedText;

// Decodes a class list file by text::DecodeText: the byte-order marks, UTF-16
// without one, UTF-8, then the encoding detector; `encoding`, when not
// empty, names the file's encoding as iconv names it instead. A binary file
// is never read as names. The text is in normalisation form C. Empty input
// decodes to empty text. The bytes are taken over: UTF-8 text becomes the
// result without a copy.
DecodedClassList DecodeClassListBytes(std::string bytes, std::string_view encoding = {});

// Decodes the program's own text export, or any file of code page 437
// text: every byte from 0x20 up is the character the screen shows for it,
// the control bytes below stay controls. Fails like DecodeClassListBytes on
// a zero byte.
DecodedClassList DecodeCp437ClassList(std::string_view bytes);

// The names of a class list, one per row, in the order of the file, as
// UTF-8 text with the outer blanks trimmed; rows that give no name (empty
// lines, rows of empty fields) are left out.
//
// The rows are lines (LF, CR LF or CR); a row's columns are separated by TAB
// when the first non-empty line holds one, by semicolons when it holds them
// and no comma (what spreadsheets write where the comma is the decimal
// mark), else by commas, with RFC 4180
// quoting ("Smith, Jr." is one field, "" inside quotes a quote). A line
// without a separator is one column: a plain list, one name a line.
//
// When the first row names its columns (a header), the name is built from
// the columns it names: "Last name", "Surname" or "Family name" and "First
// name" or "Given name" give "Last, First"; a single "Name" column gives the
// name as it stands. Case, spaces and underscores in the header do not
// matter ("LAST_NAME", "lastname"). Without a header, the first column is
// the last name and the second the first name, unless the file is a plain
// list of names as people type them (no TAB, no quotes, a space after every
// comma): then each line is a name as it stands ("Able, Jr., Ann", which is
// also what the export writes). A row with only one of the two names gives
// that one alone. Control characters inside a field (a line break
// in a quoted field) become spaces.
std::vector<std::string> ReadClassListNames(std::string_view utf8);
