#pragma once

// Text files of an encoding nobody named, read as UTF-8: the class lists a
// school's system, a spreadsheet or an editor writes, each in the encoding
// its own system used (a Windows code page, an ISO 8859 part, Mac Roman,
// Shift_JIS, UTF-16). The bytes tell the encoding where they can; where they
// cannot, libuchardet (Debian's libuchardet0) guesses it, and the guess is
// weighed against the code pages class lists are written in.

#include <string>
#include <string_view>

namespace text {

// What DecodeText came to.
struct DecodedText {
  // The text in UTF-8, in normalisation form C, without a byte-order mark;
  // empty on a failure.
  std::string utf8;
  // Empty when the bytes were decoded; else one phrase for the failure,
  // without a final full stop, beginning with "line N: " where the failure
  // is at a line ("line 7: not UTF-8 text: byte 0xFC is not part of a
  // character", "not a text file: it holds binary data").
  std::string error;
  // The encoding read, as a person reads its name: "UTF-8", "UTF-16LE",
  // "Windows-1250", "ISO-8859-2", "Mac Roman", "Shift_JIS", or the name the
  // caller gave. Set on a failure too, where an encoding was settled on.
  std::string encoding;
  // The line of the failure, from 1; 0 where no line applies.
  int line = 0;

  bool Ok() const { return error.empty(); }
};

// Decodes `bytes`, a text file, into UTF-8. `encoding` names the file's
// encoding as iconv names encodings ("WINDOWS-1251", "latin2", "UTF-16");
// empty, the bytes tell it, in this order:
// - a byte-order mark: UTF-8, or UTF-16 little- or big-endian;
// - zero bytes in every other place, as ASCII letters have them in UTF-16
//   without a byte-order mark: UTF-16 of that byte order, when the text is
//   then free of control characters; any other zero byte means the file is
//   binary (a program, an image, a roster file);
// - valid UTF-8 throughout: UTF-8;
// - valid UTF-8 characters beside bytes that are not (a UTF-8 list that an
//   editor of another encoding added a name to): refused at the first bad
//   byte, since reading it in any one-byte code page would garble every
//   name the UTF-8 part holds;
// - else the guess of libuchardet, loaded at the first file that needs it;
//   where it guesses a Latin code page, the one of Windows-1252,
//   Windows-1250, Windows-1254 and ISO-8859-2 (and Mac Roman, for a file
//   with CR line ends) in which the file's bytes spell the most letters, with
//   no capital inside a word of small letters and no word of letters that no
//   one language has together, is read, the guess winning a tie. Without libuchardet, or where it cannot
//   tell, the decoding fails and asks for the encoding to be given.
// A given encoding is read as given, its name unchanged in the result; one
// the system cannot convert fails the decoding.
// In every encoding a zero character fails the decoding as binary data, and
// a byte that is not part of a character fails it with its line. Empty
// input is empty UTF-8 text. The bytes are taken over: UTF-8 text already in
// normalisation form C becomes the result without a copy.
DecodedText DecodeText(std::string bytes, std::string_view encoding = {});

}  // namespace text
