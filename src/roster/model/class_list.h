#pragma once

// Class lists from other programs: the text and CSV files a school's system
// or a spreadsheet writes, read into names of the "Last, First" form.
//
// Reading goes in two steps. DecodeClassListBytes turns the file's bytes into
// UTF-8 text, whatever encoding the program that wrote them used; then the
// reader (class_table.h, class_list_reader.h) splits that text into rows
// and columns and builds one name per row. Adding the names to a roster (the Add rules: trimmed, code
// page 437, 30 characters, no duplicates, at most 100 names) is the roster's
// own step, AddStudentName.

#include <string>
#include <string_view>
#include <vector>

#include "text/decode.h"

// The file's bytes as UTF-8 text, or the reason they are not a text file
// (text/decode.h): the failure's reason is one phrase without a final full stop,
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
