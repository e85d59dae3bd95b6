// Class lists read into rosters: the encodings, the rows and columns, the
// headers, and the Add rules each name follows.

#include "roster/model/class_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "roster/model/add_name.h"
#include "roster/model/class_list_reader.h"

namespace {

// The names of `list`, in list order.
std::vector<std::string> NamesOf(const TStringCollection& list) {
  // Copies the list into a vector, which can be compared with a braced list and which the test
  // library prints name by name when the two differ.
  std::vector<std::string> names;
  for (const std::string& name : list) names.push_back(name);
  return names;
}

// A class list's bytes read into an empty roster: the roster's names, in its
// order (code page 437 bytes).
std::vector<std::string> Imported(std::string_view bytes) {
  // Takes the whole way from bytes to roster: decode, read the names, add them one by one. The
  // outcomes of the adding are dropped, so a name that was skipped or stored otherwise shows only
  // in the result.
  DecodedClassList decoded = DecodeClassListBytes(std::string(bytes));
  EXPECT_TRUE(decoded.Ok()) << decoded.Error().reason;
  RosterDocument document;
  for (const std::string& name : ReadClassListNames(decoded.utf8)) AddStudentName(document, name);
  // The order is the roster's and not the file's: "Cole, Cy" before "Able, Ann" in the file comes
  // back with "Able, Ann" first.
  return NamesOf(document.StudentList());
}

using Names = std::vector<std::string>;

TEST(ClassListImport, RowsColumnsHeadersAndEncodings) {
  struct Case {
    const char* what;
    // A std::string and not a plain pointer, because UTF-16 text holds zero bytes and would end at
    // the first one. Those cases give their length: "Able,Ann" is 8 characters of two bytes, so
    // 16.
    std::string bytes;
    // In code page 437 bytes, as the roster stores them: "ü" is 0x81 and "Ä" is 0x8E.
    Names names;
  };
  // Several cases come in pairs that differ by little. "Surname, Ann" over "Cole, Cy" and
  // "Surname,Ann" over "Cole,Cy" both begin with a heading word, yet with no first-name heading
  // beside it the row is a name. In the TAB case the row "\tCy" keeps its empty first field; if
  // that were dropped, "Cy" would move into the last-name column.
  const Case cases[] = {
      {"one name a line", "Cole, Cy\nAble, Ann\n", {"Able, Ann", "Cole, Cy"}},
      {"no header: last name, then first name", "Cole,Cy,7b\nAble , Ann,7a", {"Able, Ann", "Cole, Cy"}},
      {"a plain list keeps the commas of its names",
       "Able, Jr., Ann\nCole, Cy\n",
       {"Able, Jr., Ann", "Cole, Cy"}},
      {"a line without a separator is a whole name", "Ann Able\nCy Cole", {"Ann Able", "Cy Cole"}},
      {"header Last name / First name, columns in any order",
       "Grade,First name,Last name\n7,Ann,Able\n",
       {"Able, Ann"}},
      {"header Surname / Given name", "Surname,Given name\nAble,Ann", {"Able, Ann"}},
      {"header FAMILY_NAME / first_name", "FAMILY_NAME,first_name\nAble,Ann", {"Able, Ann"}},
      {"header lastname / FirstName", "id,lastname,FirstName\n1,Able,Ann", {"Able, Ann"}},
      {"a single Name column: \"Last, First\" as it stands, \"First Last\" turned",
       "ID,Name,Grade\n1,\"Able, Ann\",7\n2,Cy Cole,7",
       {"Able, Ann", "Cole, Cy"}},
      {"a plain list whose first name holds a column's name",
       "Long, Name\nDavis, Dan\nYoung, Amy\n",
       {"Davis, Dan", "Long, Name", "Young, Amy"}},
      {"a plain list beginning with a surname's heading word",
       "Surname, Ann\nCole, Cy",
       {"Cole, Cy", "Surname, Ann"}},
      {"a CSV row naming only a last-name column is a name",
       "Surname,Ann\nCole,Cy",
       {"Cole, Cy", "Surname, Ann"}},
      {"a plain list under a Name heading", "Name\nAble, Jr., Ann\nCole, Cy", {"Able, Jr., Ann", "Cole, Cy"}},
      {"a row with only one of the two names", "Last Name,First Name\nAble,\n,Cy", {"Able", "Cy"}},
      {"quoted fields with commas and quotes",
       "\"Able, Jr.\",Ann\n\"O\"\"Neil\",Bo",
       {"Able, Jr., Ann", "O\"Neil, Bo"}},
      {"a line break inside a quoted field", "\"Able\nSmith\",Ann", {"Able Smith, Ann"}},
      {"TAB-separated, empty first column kept",
       "Last Name\tFirst Name\nAble\tAnn\n\tCy\n",
       {"Able, Ann", "Cy"}},
      {"TAB-separated without header, commas inside", "Able, Ann\t7a\n", {"Able, Ann, 7a"}},
      {"semicolons where the comma is the decimal mark",
       "Last_Name;First_Name;Mark\nAble;Ann;1,5",
       {"Able, Ann"}},
      {"UTF-16 whose text kept its UTF-8 mark",
       std::string("\xFF\xFE\xFF\xFE"
                   "N\0a\0m\0e\0\n\0A\0",
                   16),
       {"A"}},
      {"CR line ends", "Able,Ann\rCole,Cy\r", {"Able, Ann", "Cole, Cy"}},
      {"CR LF line ends and empty lines",
       "\r\n\r\nAble,Ann\r\n   \r\n\r\nCole,Cy\r\n\r\n",
       {"Able, Ann", "Cole, Cy"}},
      {"UTF-8 with a byte-order mark and a header",
       "\xEF\xBB\xBFLast Name,First Name\nM\xC3\xBCller,J\xC3\xBCrgen",
       {"M\x81ller, J\x81rgen"}},
      {"UTF-8 without a mark", "M\xC3\xBCller,J\xC3\xBCrgen", {"M\x81ller, J\x81rgen"}},
      {"UTF-16 little-endian with its mark",
       std::string("\xFF\xFE"
                   "A\0b\0l\0e\0\t\0\xC4\0n\0n\0\r\0\n\0",
                   22),
       {"Able, \x8Enn"}},
      {"UTF-16 big-endian with its mark", std::string("\xFE\xFF\0A\0,\0B", 8), {"A, B"}},
      {"UTF-16 without a mark", std::string("A\0b\0l\0e\0,\0A\0n\0n\0", 16), {"Able, Ann"}},
      {"Windows-1252",
       "M\xFCller,J\xFCrgen\n\x93"
       "Bo\x94,Cole",
       {"\"Bo\", Cole", "M\x81ller, J\x81rgen"}},
      {"a letter code page 437 lacks is transliterated",
       "Wa\xC5\x82\xC4\x99sa,Lech\nYilmaz,Ay\xC5\x9F"
       "e",
       {"Walesa, Lech", "Yilmaz, Ayse"}},
      {"an empty file", "", {}},
      {"a file of blank lines", "\n\n\r\n  \n", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Imported(c.bytes), c.names) << c.what;
}

// One bad byte refuses the whole file, so no list is read in part. The message gives the line,
// counted from 1, the encoding the text was taken for and the byte.
TEST(ClassListImport, BytesThatAreNotTextFailTheWholeFile) {
  struct Case {
    const char* what;
    // The length is given where the bytes hold zeros. The roster case is broken after "\x0C"
    // because the "C" that follows is a hex digit and would be drawn into the escape.
    std::string bytes;
    std::string error;
  };
  // The cut UTF-16 file has five bytes: two for the mark, two for "A" and a lone 0x42, which is
  // the byte the message names. In the last case the mark has settled the encoding, so the 0xFF is
  // an error and no other encoding is tried.
  const Case cases[] = {
      {"a zero byte", std::string("Able,Ann\n\0\x01\x02\x03", 13), "not a text file: it holds binary data"},
      {"a roster file",
       std::string("\xF6\x01\x01\x0C"
                   "CLASSROLLKIT\0\0",
                   18),
       "not a text file: it holds binary data"},
      {"UTF-16 without a mark whose text holds control characters", std::string("A\0\x01\0l\0e\0", 8),
       "not a text file: it holds binary data"},
      {"a byte no Latin code page has", "Able,Ann\nCole\x81,Cy",
       "line 2: not ISO-8859-2 text: byte 0x81 is not part of a character"},
      {"a UTF-16 file cut inside a character",
       std::string("\xFF\xFE"
                   "A\0B",
                   5),
       "line 1: not UTF-16LE text: byte 0x42 is not part of a character"},
      {"invalid UTF-8 behind a UTF-8 mark",
       "\xEF\xBB\xBF"
       "Able\xFF",
       "line 1: not UTF-8 text: byte 0xFF is not part of a character"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeClassListBytes(c.bytes).Error().reason, c.error) << c.what;
}

TEST(ClassListImport, CodePage437TextAsTheProgramExportsIt) {
  // Letters of the code page's upper half, a glyph byte, a DOS end-of-file
  // mark on a line of its own.
  DecodedClassList decoded = DecodeCp437ClassList("\x8Enne, Able\r\nM\x81ller, Jo\x7F\r\n\x1A");
  // Stops the test here on failure, since the lines below use the decoded text.
  ASSERT_TRUE(decoded.Ok());
  RosterDocument document;
  AddStudentNames(document, ReadClassListNames(decoded.utf8));
  // The bytes make a round trip: 0x8E, 0x81 and 0x7F become UTF-8 when decoded and the same bytes
  // again when added. The line with the end-of-file mark gives no name.
  EXPECT_EQ(NamesOf(document.StudentList()), (Names{"M\x81ller, Jo\x7F", "\x8Enne, Able"}));
  EXPECT_EQ(DecodeCp437ClassList(std::string("A\0B", 3)).Error().reason,
            "not a text file: it holds binary data");
}

// The cases share one roster, so their order matters: " Cole, Cy" is a repeat because the first
// case added it, and the second long name because the first one was cut to the same 30 characters,
// "Bartholomew-Fitzgerald, Alexan".
TEST(AddStudentName, TheAddRulesAndTheirTally) {
  RosterDocument document;
  document.AddName("Able, Ann");
  struct Case {
    std::string utf8;
    AddNameOutcome outcome;
  };
  const Case cases[] = {
      {"  Cole, Cy \t", AddNameOutcome::Added},
      {"Able, Ann", AddNameOutcome::AlreadyOnRoster},
      {" Cole, Cy", AddNameOutcome::AlreadyOnRoster},  // equal once trimmed
      {"able, ann", AddNameOutcome::Added},            // case makes another name
      {"Bartholomew-Fitzgerald, Alexandra Maria", AddNameOutcome::AddedShortened},
      {"Bartholomew-Fitzgerald, Alexandra Louise", AddNameOutcome::AlreadyOnRoster},  // the same 30
      {"\xE6\x9D\x8E, Bo", AddNameOutcome::Unconvertible},
      {"\xE2\x80\x8B", AddNameOutcome::Unconvertible},  // a zero-width space leaves nothing
      {" \t ", AddNameOutcome::Empty},
      {"Dunn,\x1B[2JDee", AddNameOutcome::Added},  // the control character becomes a space
  };
  AddNameTally tally;
  for (const Case& c : cases) {
    AddNameOutcome outcome = AddStudentName(document, c.utf8);
    EXPECT_EQ(outcome, c.outcome) << c.utf8;
    // Counts the outcome that came back, not the expected one, so the tally checked below is that
    // of the real run.
    tally.Count(outcome);
  }
  // Capitals sort before small letters, which puts "able, ann" last.
  EXPECT_EQ(NamesOf(document.StudentList()),
            (Names{"Able, Ann", "Bartholomew-Fitzgerald, Alexan", "Cole, Cy", "Dunn, [2JDee", "able, ann"}));
  // Ten cases give 4 added and 5 skipped: the blank name counts as neither. The name put in at the
  // start went past the tally, so it is not counted.
  EXPECT_EQ(DescribeTally(tally),
            "4 names added, 5 skipped (3 already on the roster, 2 with characters a roster cannot hold), "
            "1 cut to 30 characters");
}

TEST(AddStudentName, StopsAtOneHundredNames) {
  std::string csv = "Last Name,First Name\n";
  // Numbers from 1000 to 1119 all have four digits, so their order as text is their order as
  // numbers. That makes the hundredth name, at index 99, "Name1099, Pupil".
  for (int i = 0; i < 120; ++i) csv += "Name" + std::to_string(1000 + i) + ",Pupil\n";
  // Repeats the first name once the roster is full; it has to be told as already there and not as
  // past the limit.
  csv += "Name1000,Pupil\n";
  RosterDocument document;
  AddNameTally tally = AddStudentNames(document, ReadClassListNames(DecodeClassListBytes(csv).utf8));
  EXPECT_EQ(document.Count(), kMaxStudents);
  EXPECT_EQ(document.StudentList().At(99), "Name1099, Pupil");
  EXPECT_EQ(DescribeTally(tally),
            "100 names added, 21 skipped (1 already on the roster, 20 past the 100-name limit)");
  // The same list again: what the roster holds is told as that, on a full
  // roster too, and so is a name it could not hold.
  std::vector<std::string> again = ReadClassListNames(DecodeClassListBytes(csv).utf8);
  // The list had 121 names and this makes 122: 100 on the roster and the repeated one, 20 without
  // a place, and this one, which cannot be stored.
  again.push_back("\xE6\x9D\x8E, Bo");
  EXPECT_EQ(DescribeTally(AddStudentNames(document, again)),
            "0 names added, 122 skipped (101 already on the roster, 20 past the 100-name limit, 1 with "
            "characters a roster cannot hold)");
  // A single name takes the singular, and counts of zero are left out of the text.
  AddNameTally one;
  one.Count(AddNameOutcome::Added);
  EXPECT_EQ(DescribeTally(one), "1 name added");
}

}  // namespace
