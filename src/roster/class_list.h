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

// The file's bytes as UTF-8 text, or the reason they are not a text file.
struct DecodedClassList {
  std::string utf8;
  // The encoding the bytes were read in, as the reading line names it
  // ("UTF-8", "Windows-1252").
  std::string encoding;
  // Empty when the bytes were decoded; else one phrase for the failure
  // ("not a text file: it holds binary data"), without a final full stop.
  std::string error;
  bool Ok() const { return error.empty(); }
};

// Decodes a class list file. The encoding is told by the bytes:
// - a UTF-8 byte-order mark: UTF-8 (the mark is dropped);
// - a UTF-16 byte-order mark (FF FE or FE FF): UTF-16, little- or big-endian,
//   as a spreadsheet's "Unicode text" is;
// - bytes that are valid UTF-8 throughout: UTF-8;
// - anything else: Windows-1252, the code page of most older exports.
// The conversions are glibc's iconv. Bytes that are not text in the encoding
// found (a zero byte, a UTF-16 half character, a byte Windows-1252 leaves
// undefined) fail the whole file: a binary file is never read as names.
// Empty input decodes to empty text.
// The bytes are taken over: UTF-8 text becomes the result without a copy.
DecodedClassList DecodeClassListBytes(std::string bytes);

// Decodes the program's own text export, or any file of code page 437
// text: every byte from 0x20 up is the character the screen shows for it,
// the control bytes below stay controls. Fails like DecodeClassListBytes on
// a zero byte.
DecodedClassList DecodeCp437ClassList(std::string_view bytes);
