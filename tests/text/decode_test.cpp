// Text files of the encodings class lists come in, read as UTF-8: real
// twelve-line lists of each encoding, the short lists the detector guesses
// wrong, a given encoding, and the files that are refused with their line.

#include "text/decode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(ROLLKIT_FIXTURES_DIR) + "/encodings/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string WithLfLineEnds(std::string text) {
  std::replace(text.begin(), text.end(), '\r', '\n');
  return text;
}

TEST(DecodeText, ClassListsOfEachEncodingReadAsWritten) {
  struct Case {
    const char* file;
    const char* original;  // the same list in UTF-8
    const char* encoding;
  };
  const Case cases[] = {
      {"polish.windows-1250.txt", "polish.utf-8.txt", "Windows-1250"},
      {"czech.windows-1250.txt", "czech.utf-8.txt", "Windows-1250"},
      {"polish.iso-8859-2.txt", "polish.utf-8.txt", "ISO-8859-2"},
      {"czech.iso-8859-2.txt", "czech.utf-8.txt", "ISO-8859-2"},
      {"russian.windows-1251.txt", "russian.utf-8.txt", "Windows-1251"},
      // The detector's guess is ISO-8859-1, which Windows-1252 extends.
      {"german-french.windows-1252.txt", "german-french.utf-8.txt", "Windows-1252"},
      // The guess is ISO-8859-2, in which "Þórsdóttir" is "Ţórsdóttir": a
      // Romanian letter beside an ó, which no one language has together.
      {"nordic.windows-1252.txt", "nordic.utf-8.txt", "Windows-1252"},
      // The guess is ISO-8859-9, which Windows-1254 extends.
      {"turkish.windows-1254.txt", "turkish.utf-8.txt", "Windows-1254"},
      // The guess is Windows-1250, which makes "Käthe" "KŠthe".
      {"german-french.mac-roman.txt", "german-french.utf-8.txt", "Mac Roman"},
      {"japanese.shift_jis.txt", "japanese.utf-8.txt", "Shift_JIS"},
      // The guess is ISO-8859-13, whose letters Windows-1257 has in the same
      // places.
      {"lithuanian.windows-1257.txt", "lithuanian.utf-8.txt", "Windows-1257"},
      {"romanian.iso-8859-16.txt", "romanian.utf-8.txt", "ISO-8859-16"},
      // The guess is ISO-8859-16, which has the comma-below letters of
      // Romanian where Windows-1250 has the cedilla ones it stood in for.
      {"romanian-cedilla.windows-1250.txt", "romanian.utf-8.txt", "ISO-8859-16"},
      // The guess is ISO-8859-2, which has the Hungarian letters in the
      // places Windows-1250 has them; Windows-1252 reads "ő" as "õ".
      {"hungarian.windows-1250.txt", "hungarian.utf-8.txt", "ISO-8859-2"},
      // Without a byte-order mark; Cyrillic letters have no zero byte, and
      // "一" has a zero low byte.
      {"russian.utf-16le.txt", "russian.utf-8.txt", "UTF-16LE"},
      {"japanese.utf-16be.txt", "japanese.utf-8.txt", "UTF-16BE"},
      {"german-french.utf-16le.txt", "german-french.utf-8.txt", "UTF-16LE"},
      {"german-french.utf-8.txt", "german-french.utf-8.txt", "UTF-8"},
  };
  for (const Case& c : cases) {
    const text::DecodedText decoded = text::DecodeText(Fixture(c.file));
    EXPECT_TRUE(decoded.Ok()) << c.file << ": " << decoded.error;
    EXPECT_EQ(decoded.encoding, c.encoding) << c.file;
    EXPECT_EQ(WithLfLineEnds(decoded.utf8), Fixture(c.original)) << c.file;
  }
}

TEST(DecodeText, ShortListsTheDetectorAloneGuessesWrong) {
  struct Case {
    const char* what;
    const char* bytes;
    const char* utf8;
    const char* encoding;
  };
  const Case cases[] = {
      {"one accent among English names (guessed Mac Central European)",
       "Smith,John\nBrown,Zo\xEB\nJones,Amy\n", "Smith,John\nBrown,Zoë\nJones,Amy\n", "Windows-1252"},
      {"a single German name (guessed ISO-8859-3)", "M\xFCller\n", "Müller\n", "Windows-1252"},
      {"French names in Mac Roman (guessed Windows-1257)", "Dubois,Fran\x8Dois\rMercier,H\x8El\x8Fne\r",
       "Dubois,François\rMercier,Hélène\r", "Mac Roman"},
      {"a Polish name in capitals (guessed ISO-8859-1)", "\xAF\xD3\xA3TOWSKA,ANNA\n", "ŻÓŁTOWSKA,ANNA\n",
       "Windows-1250"},
      {"a Turkish name that Windows-1252 reads as Icelandic and German letters together (guessed ISO-8859-1)",
       "Arslan,B\xFC\xFEra\n", "Arslan,Büşra\n", "Windows-1254"},
      {"one Turkish name",
       "Y\xFDlmaz,Ay\xFE"
       "e\n",
       "Yılmaz,Ayşe\n", "Windows-1254"},
  };
  for (const Case& c : cases) {
    const text::DecodedText decoded = text::DecodeText(c.bytes);
    EXPECT_TRUE(decoded.Ok()) << c.what << ": " << decoded.error;
    EXPECT_EQ(decoded.utf8, c.utf8) << c.what;
    EXPECT_EQ(decoded.encoding, c.encoding) << c.what;
  }
}

TEST(DecodeText, AGivenEncodingIsReadAsGiven) {
  struct Case {
    std::string bytes;
    const char* encoding;
    const char* utf8;
    const char* error;
  };
  const Case cases[] = {
      // Valid UTF-8 read as the code page the caller says it is.
      {"M\xC3\xBC", "WINDOWS-1252", "MÃ¼", ""},
      {"\xA4uro", "latin9", "€uro", ""},
      {std::string("\xFF\xFE"
                   "A\0",
                   4),
       "UTF-16", "A", ""},
      {"\xEF\xBB\xBFM\xC3\xBC", "utf8", "Mü", ""},
      {"Able\nM\xFC", "UTF-8", "", "line 2: not UTF-8 text: byte 0xFC is not part of a character"},
      {"Able\r\nCole\x81", "CP1252", "", "line 2: not CP1252 text: byte 0x81 is not part of a character"},
      {"Able", "NO-SUCH-CODE", "", "the system cannot read NO-SUCH-CODE text"},
  };
  for (const Case& c : cases) {
    const text::DecodedText decoded = text::DecodeText(c.bytes, c.encoding);
    EXPECT_EQ(decoded.error, c.error) << c.encoding;
    EXPECT_EQ(decoded.utf8, c.utf8) << c.encoding;
    EXPECT_EQ(decoded.encoding, c.encoding);
  }
}

TEST(DecodeText, FilesThatAreNotTextAreRefusedAtTheirLine) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string error;
    int line;
  };
  const Case cases[] = {
      {"a UTF-8 list with one line in Windows-1252", Fixture("german-french.mostly-utf-8.txt"),
       "line 7: not UTF-8 text: byte 0xE8 is not part of a character", 7},
      {"the same with CR LF line ends", "Able\r\nM\xC3\xBCller\r\nJ\xFCrgen\r\n",
       "line 3: not UTF-8 text: byte 0xFC is not part of a character", 3},
      {"the same with CR line ends", "A\rB\rM\xC3\xBCller\rJ\xFCrgen",
       "line 4: not UTF-8 text: byte 0xFC is not part of a character", 4},
      {"invalid UTF-8 behind a UTF-8 mark",
       "\xEF\xBB\xBF"
       "Able\n\xFF",
       "line 2: not UTF-8 text: byte 0xFF is not part of a character", 2},
      {"UTF-16 cut inside a character",
       std::string("\xFF\xFE"
                   "A\0\n\0B",
                   7),
       "line 2: not UTF-16LE text: byte 0x42 is not part of a character", 2},
      {"a zero byte", std::string("Able,Ann\n\0\x01\x02\x03", 13), "not a text file: it holds binary data",
       0},
      {"zero bytes behind a UTF-8 mark",
       std::string("\xEF\xBB\xBF"
                   "A\0B\0",
                   7),
       "not a text file: it holds binary data", 0},
      {"a zero character in UTF-16",
       std::string("\xFF\xFE"
                   "A\0\0\0",
                   6),
       "not a text file: it holds binary data", 0},
      {"small numbers of two bytes", std::string("\x01\0\x02\0\x10\0A\0", 8),
       "not a text file: it holds binary data", 0},
  };
  for (const Case& c : cases) {
    const text::DecodedText decoded = text::DecodeText(c.bytes);
    EXPECT_EQ(decoded.error, c.error) << c.what;
    EXPECT_EQ(decoded.line, c.line) << c.what;
    EXPECT_TRUE(decoded.utf8.empty()) << c.what;
  }
}

TEST(DecodeText, TheTextIsInNormalisationFormC) {
  // "u" and a combining diaeresis, as some systems write "ü", in UTF-8 and
  // in UTF-16; and an empty file.
  EXPECT_EQ(text::DecodeText("Mu\xCC\x88ller").utf8, "Müller");
  EXPECT_EQ(text::DecodeText(std::string("u\0\x08\x03", 4)).utf8, "ü");
  const text::DecodedText empty = text::DecodeText("");
  EXPECT_TRUE(empty.Ok());
  EXPECT_EQ(empty.utf8, "");
  EXPECT_EQ(empty.encoding, "UTF-8");
}

}  // namespace
