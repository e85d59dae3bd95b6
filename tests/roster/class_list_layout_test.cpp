// Class lists as school systems and spreadsheets write them: which row is
// the header, which columns give the name, which rows are no student, how a
// whole name is read, and what the reader tells of its choice.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "roster/model/class_list.h"
#include "roster/model/class_list_reader.h"
#include "roster/model/person_name.h"
#include "text/cp437.h"

namespace {

using Names = std::vector<std::string>;

// Binary mode matters here: a text-mode read could change line ends on some platforms, and the CR,
// UTF-16 and code page files must reach the decoder byte for byte. A file that cannot be opened
// fails the test with its name and gives an empty string, so its case goes on to report a wrong
// reading as well.
std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(ROLLKIT_FIXTURES) + "/class_lists/" + name, std::ios::binary);
  // An ASSERT_ macro returns without a value, so it cannot stand in a function that returns a
  // string; the EXPECT_ form records the failure and goes on.
  EXPECT_TRUE(in) << name;
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// What the reader makes of a class list's bytes: its reading in words (or
// its error) and the names, in row order, as built before the Add rules.
struct Read {
  // On success the encoding, a comma and the layout in words; on failure the bare reason, without
  // the encoding in front.
  std::string reading;
  // Still UTF-8 and in row order, unlike the code page 437 names a roster holds. Empty when a step
  // failed.
  Names names;
};

// Runs the reader's steps in their order: bytes to UTF-8, text to a table, table to a layout,
// layout to names. The first step that fails ends the run, and its reason takes the place of the
// reading. With the default arguments the reader chooses the separator, the header and the columns
// by itself.
Read ReadBytes(const std::string& bytes, const ClassListOptions& options = {},
               std::optional<char> separator = {}) {
  const DecodedClassList decoded = DecodeClassListBytes(bytes);
  if (!decoded.Ok()) return {decoded.Error().reason, {}};
  const SplitClassList split = SplitClassListText(decoded.utf8, separator);
  if (!split.Ok()) return {split.Error().reason, {}};
  // The options enter at this step and not before, so an error about a column or row that was
  // asked for comes from here, after the bytes have been decoded and split.
  const ClassListReading reading = ReadClassListLayout(split.table, options, split.plain_list);
  if (!reading.Ok()) return {reading.Error().reason, {}};
  // The encoding is put in front here, since DescribeLayout is not given the decoded list. A
  // reading such as "UTF-8, comma-separated, ..." is therefore made of two parts.
  return {decoded.encoding + ", " + DescribeLayout(&split, reading), ClassListNames(split.table, reading)};
}

// The whole description is compared, so a change to the wording of DescribeLayout has to be made
// in these cases too. Column numbers count from 1 and follow the order of the name's parts, not of
// the file: "'familyName' + 'givenName' (10, 9)" takes the last name from column 10 and the first
// name from column 9.
TEST(ClassListLayouts, EachKindOfExportGivesItsNamesAndTellsItsReading) {
  struct Case {
    const char* file;
    std::string reading;
    Names names;
  };
  // Row numbers count from the top of the file, header and title lines included: a header on row 5
  // puts the first student on row 6. Rows told as left out lie inside the range but give no name:
  // gradebook.csv tells rows 2-7, which is six rows, leaves out two and gives four names. The last
  // two files fail, so they expect a bare reason and no names.
  const Case cases[] = {
      {"gradebook.csv",
       "UTF-8, comma-separated, header on row 1, column 'Student' (1), rows 2-7, left out: 'Points "
       "Possible', "
       "a test student",
       {"Able, Ann", "Baker, Bo", "Cole-Ram\u00edrez, Cy", "Dunn, Dee Ann"}},
      {"sis_lastfirst.csv",
       "UTF-8, comma-separated, header on row 1, column 'LastFirst' (2), rows 2-5",
       {"Evans, Eli", "O'Neil, Finn", "Garc\u00eda L\u00f3pez, Ana", "Nguyen, Thi Hoa"}},
      {"table_prefixed.csv",
       "UTF-8, comma-separated, header on row 1, columns 'student.lastName' + 'student.firstName' (2, 3), "
       "rows 2-4",
       {"Fischer, Gus", "Hughes, Hana", "Ito, Ken"}},
      {"title_block.csv",
       "UTF-8, comma-separated, header on row 5, columns 'Last Name' + 'First Name' (1, 2), rows 6-8",
       {"Jones, Amy", "Kowal, Ben", "Lopez, Cleo"}},
      {"uk_legal_preferred.csv",
       "UTF-8, comma-separated, header on row 1, columns 'Legal Surname' + 'Legal Forename' (2, 3), rows 2-4",
       {"Smith, Jonathan", "Okafor, Chiamaka", "Brown-Wilson, Elizabeth"}},
      {"german_semicolon_1252.csv",
       "Windows-1252, semicolon-separated, header on row 1, columns 'Nachname' + 'Vorname' (2, 3), rows 2-4",
       {"M\u00fcller, J\u00fcrgen", "Gro\u00df, \u00c4nne", "Sch\u00e4fer, Lukas"}},
      {"french_sep_1252.csv",
       "Windows-1252, semicolon-separated, header on row 2, columns 'Nom' + 'Pr\u00e9nom' (1, 2), rows 3-5",
       {"Lef\u00e8vre, Zo\u00e9", "Dupont, Jean-Fran\u00e7ois", "Moreau, Ana\u00efs"}},
      {"rostering_users.csv",
       "UTF-8, comma-separated, header on row 1, columns 'familyName' + 'givenName' (10, 9), rows 2-6, left "
       "out: "
       "role 'teacher', role 'guardian'",
       {"Adams, Ann", "Baker, Ben", "Chavez, Cleo"}},
      {"first_last.csv",
       "UTF-8, comma-separated, header on row 1, columns 'Last' + 'First' (2, 1), rows 2-4",
       {"Dunn, Dev", "Evans, Fay", "Garcia, Gus"}},
      {"student_name_first_last.csv",
       "UTF-8, comma-separated, header on row 1, column 'Student Name' (1), names without a comma read as "
       "First "
       "Last (surname first when in capitals), rows 2-7",
       {"Able, Ann", "van Beethoven, Ludwig", "O'Brien, Sean", "Smith Jr., John",
        "de la Cruz, Ana Mar\u00eda", "Prince"}},
      {"attendance_report.tsv",
       "UTF-16LE, TAB-separated, header on row 8, column 'Name' (1), names without a comma read as First "
       "Last "
       "(surname first when in capitals), rows 9-14, left out: role 'Organizer', section title '3. "
       "In-Meeting "
       "Activities', the table from row 15 on left out",
       {"Able, Ann", "Baker, Bo", "de la Cole, Cy"}},
      {"form_responses.csv",
       "UTF-8, comma-separated, header on row 1, column 'What is your name?' (4), names without a comma read "
       "as "
       "First Last (surname first when in capitals), rows 2-4",
       {"Able, Ann", "baker, bo", "Cole, Cy"}},
      {"dutch_prefix.csv",
       "UTF-8, semicolon-separated, header on row 1, columns 'Tussenvoegsel' + 'Achternaam' + 'Voornamen' "
       "(3, 4, "
       "5), rows 2-4",
       {"de Vries, Sem Johannes", "van der Berg, Charlotte Maria", "Jansen, Dani\u00ebl"}},
      {"spanish_two_surnames.csv",
       "UTF-8, comma-separated, header on row 1, columns 'Primer apellido' + 'Segundo apellido' + 'Nombre' "
       "(2, "
       "3, 1), rows 2-3",
       {"Garc\u00eda L\u00f3pez, Ana", "Mart\u00ednez, Jos\u00e9"}},
      {"suffix_pipe.txt",
       "UTF-8, '|'-separated, header on row 1, columns 'LastName' + 'GenerationCodeSuffix' + 'FirstName' (1, "
       "3, "
       "2), rows 2-4",
       {"Smith Jr., John", "Jones III, Henry", "Adams, Ann"}},
      {"surname_first.csv",
       "UTF-8, semicolon-separated, header on row 1, column 'Nazwisko i imi\u0119' (2), names without a "
       "comma "
       "read as Last First, rows 2-3",
       {"Kowalski, Jan", "Nowak-Zieli\u0144ska, Anna Maria"}},
      {"nom_prenom.csv",
       "UTF-8, comma-separated, header on row 1, column '\u00c9l\u00e8ve' (2), names without a comma read as "
       "First Last (surname first when in capitals), rows 2-4",
       {"DUPONT, Jean", "DE LA FONTAINE, Marie-Claire", "Martin, L\u00e9a"}},
      {"two_row_header.csv",
       "UTF-8, comma-separated, header on rows 1-2, columns 'Student / Surname' + 'Student / Forename' (1, "
       "2), "
       "rows 3-4",
       {"Patel, Ravi", "Quinn, Rose"}},
      {"numbered_list.txt",
       "UTF-8, one name a line, no header, names without a comma kept as written (--name-order reads them "
       "otherwise), rows 1-3",
       {"Ann Able", "Bo Baker", "Cole, Cy"}},
      {"romanised_utf8.csv",
       "UTF-8, comma-separated, header on row 1, columns 'Family Name (Latin)' + 'Given Name (romanized)' "
       "(4, 5), "
       "rows 2-3, of 2 pairs of name columns the one whose names a roster can hold",
       {"Yamada, Taro", "Sato, Hanako"}},
      {"polish_semicolon_1250.csv",
       "Windows-1250, semicolon-separated, header on row 1, columns 'Nazwisko' + 'Imi\u0119' (2, 3), rows "
       "2-5",
       {"Wa\u0142\u0119sa, \u0141ucja", "\u017b\u00f3\u0142kiewski, Stanis\u0142aw",
        "Szcz\u0119sna, Ma\u0142gorzata", "Kowalczyk, Jakub"}},
      {"turkish_semicolon_1254.csv",
       "Windows-1254, semicolon-separated, header on row 1, columns 'Soyad\u0131' + 'Ad\u0131' (4, 3), rows "
       "2-5",
       {"Y\u0131lmaz, Ay\u015fe", "\u00d6zt\u00fcrk, \u00c7a\u011fr\u0131", "\u015eahin, \u0130brahim",
        "Do\u011fan, G\u00fcl\u015fen"}},
      {"mac_roman_cr.csv",
       "Mac Roman, comma-separated, header on row 1, columns 'Last Name' + 'First Name' (1, 2), rows 2-4",
       {"M\u00fcller, J\u00fcrgen", "Fran\u00e7oise, Zo\u00eb", "\u00c5ngstr\u00f6m, \u00c5sa"}},
      {"shift_jis_romanised.csv",
       "Shift_JIS, comma-separated, header on row 1, columns 'Family Name (Latin)' + 'Given Name "
       "(romanized)' (4, "
       "5), rows 2-4, of 2 pairs of name columns the one whose names a roster can hold",
       {"Yamada, Taro", "Sato, Hanako", "Suzuki, Ichiro"}},
      {"mixed_utf8_1252.csv", "line 3: not UTF-8 text: byte 0xE4 is not part of a character", {}},
      {"unclosed_quote.csv", "line 3: a quote is not closed", {}},
  };
  // Each file is read on its own and checked with EXPECT_, so one run shows every file whose
  // reading or names have changed.
  for (const Case& c : cases) {
    const Read read = ReadBytes(Fixture(c.file));
    EXPECT_EQ(read.reading, c.reading) << c.file;
    EXPECT_EQ(read.names, c.names) << c.file;
  }
}

// Each case is a small file written out in the code, made for a single rule. The names alone are
// compared, so a change to the wording of the description does not touch these cases.
TEST(ClassListLayouts, TheRulesForSeparatorsHeadersColumnsAndRows) {
  struct Case {
    const char* what;
    // Some literals are broken after an escape, as in "Ay\xC5\x9F" followed by "e". A hex escape
    // takes in every hex digit behind it, so written in one piece the "e" would become part of the
    // escape.
    std::string bytes;
    Names names;
  };
  // In the first case the separator decides the result: at semicolons the row "Müller, Hans;1,5"
  // has the fields "Müller, Hans" and "1,5", while at commas the name itself would be cut in two.
  // In the last case the rows a to j fill the first ten, so "Last Name,First Name" stands on row
  // 11, is not taken for a header and comes out as a name like the others.
  const Case cases[] = {
      {"a semicolon file whose unquoted fields hold commas",
       "Name;Note\nM\xC3\xBCller, Hans;1,5\nSchmidt, Eva;2,0\n",
       {"M\xC3\xBC"
        "ller, Hans",
        "Schmidt, Eva"}},
      {"a semicolon file without a header is columns, not one name",
       "Able;Ann;7a\nCole;Cy;7b\n",
       {"Able, Ann", "Cole, Cy"}},
      {"a spreadsheet's sep= line sets the separator and is no row",
       "sep=;\nName;Klasse\nAble, Ann;7a\n",
       {"Able, Ann"}},
      {"\"Name\" beside a first-name column is the last name",
       "Name;Vorname;Klasse\nMeier;Jan;5b\n",
       {"Meier, Jan"}},
      {"\"Name\" beside a last-name column is the first name",
       "Name,Surname,Form\nAnn,Able,7A\n",
       {"Able, Ann"}},
      {"a value that is a header word is no header",
       "Able,Ann,Student\nCole,Cy,Student\n",
       {"Able, Ann", "Cole, Cy"}},
      {"a call name is the first name where no other is", "Roepnaam;Achternaam\nSem;Vries\n", {"Vries, Sem"}},
      {"a last/first pair wins over a whole-name column",
       "Name,Last Name,First Name\nAnn Able,Able,Ann\n",
       {"Able, Ann"}},
      {"the legal pair wins wherever it stands",
       "Preferred Surname,Preferred Forename,Legal Surname,Legal "
       "Forename\nWilson,Lizzie,Brown-Wilson,Elizabeth\n",
       {"Brown-Wilson, Elizabeth"}},
      {"ranks from a group title above the header",
       "Legal,,Preferred,\nSurname,Forename,Surname,Forename\nBrown-Wilson,Elizabeth,Wilson,Lizzie\n",
       {"Brown-Wilson, Elizabeth"}},
      {"a user-name column is never a name", "Username,Email\naable,aable@school.example\n", {}},
      {"no header: a number column is no name", "1001,Able,Ann\n1002,Cole,Cy\n", {"Able, Ann", "Cole, Cy"}},
      {"a '#' column is no name", "#,Name\n1,Ann Able\n2,Bo Baker\n", {"Able, Ann", "Baker, Bo"}},
      {"Turkish headers in capitals",
       "SIRA NO;ADI;SOYADI;SINIFI\n1;Ay\xC5\x9F"
       "e;Y\xC4\xB1lmaz;9-A\n",
       {"Y\xC4\xB1lmaz, Ay\xC5\x9F"
        "e"}},
      {"repeated headers, totals, averages, test students, anonymous entries and empty rows",
       "Last Name,First Name,Mark\nAble,Ann,7\nLast Name,First Name,Mark\n,,\nStudent,Test,0\nTest,Student,"
       "0\nCole,Cy,8\nClass average,,7.5\nTotal,,15\n\nAnonymous,,3\n",
       {"Able, Ann", "Cole, Cy"}},
      {"a whole-name column's test student and totals",
       "Student,Grade\nTest Student,0\n\"Able, Ann\",9\n",
       {"Able, Ann"}},
      {"one column under its header, some names quoted and some not",
       "Student\n\"Able, Ann\"\nCole, Cy\nDee Dunn\n",
       {"Able, Ann", "Cole, Cy", "Dunn, Dee"}},
      {"a TAB file pasted from a spreadsheet with its header",
       "Surname\tForename\tForm\nAble\tAnn\t7A\nCole\tCy\t7A\n",
       {"Able, Ann", "Cole, Cy"}},
      {"a header further down than ten rows is not looked for",
       "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nLast Name,First Name\nAble,Ann\n",
       {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "Last Name, First Name", "Able, Ann"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadBytes(c.bytes).names, c.names) << c.what;
}

// The words alone do not tell which order a name was written in, so each spelling goes through
// both functions and has a result for each: "Ann Able" gives "Able, Ann" by one and "Ann, Able" by
// the other.
TEST(ClassListLayouts, WholeNamesAreReadByTheirForm) {
  struct Case {
    std::string written;
    // The surname is the last word together with the particles right before it, so "Anna van der
    // Berg" gives "van der Berg, Anna". In "Maria de los Angeles Garcia" the word "Angeles" stands
    // between the particles and the last word, so they stay with the first name. An ending such as
    // "Jr." or "III" goes with the surname. A particle that is the first word stays the first
    // name: "Van Morrison" gives "Morrison, Van".
    std::string first_last;     // FirstLastAsLastFirst
    // The surname is the first word, or the particles at the start and the word after them: "van
    // der Berg Anna" gives "van der Berg, Anna". In "Van Morrison" that uses up both words, so no
    // first name is left and the text stays as it is, without a comma.
    std::string surname_first;  // SurnameFirstAsLastFirst
  };
  // Capitals do not sway FirstLastAsLastFirst: "DUPONT Jean" gives "Jean, DUPONT", so a caller
  // that wants the capitals to count has to ask StartsWithCapitalSurname first. A name of one
  // word, such as "Prince", comes back unchanged from both functions.
  const Case cases[] = {
      {"Ann Able", "Able, Ann", "Ann, Able"},
      {"Ludwig van Beethoven", "van Beethoven, Ludwig", "Ludwig, van Beethoven"},
      {"Anna van der Berg", "van der Berg, Anna", "Anna, van der Berg"},
      {"van der Berg Anna", "Anna, van der Berg", "van der Berg, Anna"},
      {"Maria de los Angeles Garcia", "Garcia, Maria de los Angeles", "Maria, de los Angeles Garcia"},
      {"Siobh\xC3\xA1n N\xC3\xAD Bhriain", "N\xC3\xAD Bhriain, Siobh\xC3\xA1n",
       "Siobh\xC3\xA1n, N\xC3\xAD Bhriain"},
      {"Cathal \xC3\x93 Briain", "\xC3\x93 Briain, Cathal", "Cathal, \xC3\x93 Briain"},
      {"Ahmad bin Ismail", "bin Ismail, Ahmad", "Ahmad, bin Ismail"},
      {"Omar al Farsi", "al Farsi, Omar", "Omar, al Farsi"},
      {"Sean O'Brien", "O'Brien, Sean", "Sean, O'Brien"},
      {"Ian McDonald", "McDonald, Ian", "Ian, McDonald"},
      {"Ian Mac Donald", "Mac Donald, Ian", "Ian, Mac Donald"},
      {"Van Morrison", "Morrison, Van", "Van Morrison"},
      {"John Smith Jr.", "Smith Jr., John", "John, Smith Jr."},
      {"Henry Ford III", "Ford III, Henry", "Henry, Ford III"},
      {"DUPONT Jean", "Jean, DUPONT", "DUPONT, Jean"},
      {"DE LA FONTAINE Marie-Claire", "Marie-Claire, DE LA FONTAINE", "DE LA FONTAINE, Marie-Claire"},
      {"\xC5\x81UKASIEWICZ Jan", "Jan, \xC5\x81UKASIEWICZ", "\xC5\x81UKASIEWICZ, Jan"},
      {"Prince", "Prince", "Prince"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FirstLastAsLastFirst(c.written), c.first_last) << c.written;
    EXPECT_EQ(SurnameFirstAsLastFirst(c.written), c.surname_first) << c.written;
  }
  // Capitals mark the surname when another word of the name is not in capitals. It is the
  // distinction behind the reading "surname first when in capitals" in the cases above.
  EXPECT_TRUE(StartsWithCapitalSurname("DUPONT Jean"));
  EXPECT_FALSE(StartsWithCapitalSurname("ANN ABLE"));  // all capitals tell nothing
  // Initials are capitals too, but they are no surname; taken for one, they would turn this name
  // into "J. R., Tolkien".
  EXPECT_FALSE(StartsWithCapitalSurname("J. R. Tolkien"));

  // A row number goes when it opens the line and a mark and a space follow it, as in "1. ", "3) ",
  // "7 - " and "12: ". In "1.5 Ann" and "3-4 Bo" a digit follows the mark, "42 Ann" has no mark
  // and "Ann 2. Able" does not begin with the number, so these stay whole. The views point at
  // string literals, which live as long as the program.
  const std::pair<std::string_view, std::string_view> numbered[] = {
      {"1. Ann Able", "Ann Able"}, {"3) Bo Cole", "Bo Cole"}, {"7 - Cy Dunn", "Cy Dunn"},
      {"12: Dee Eve", "Dee Eve"},  {"1.5 Ann", "1.5 Ann"},    {"Ann 2. Able", "Ann 2. Able"},
      {"42 Ann", "42 Ann"},        {"3-4 Bo", "3-4 Bo"},
  };
  for (const auto& [line, name] : numbered) EXPECT_EQ(WithoutRowNumber(line), name) << line;
}

TEST(ClassListLayouts, TheTeacherSteersByOptions) {
  // This list has two columns of first names, Rufname and Vornamen, so the result shows which one
  // was used: "Jan" from the one, "Jan Peter" from the other.
  const std::string roster = "ID;Familienname;Rufname;Vornamen\n1;Meier;Jan;Jan Peter\n2;Ott;Lia;Lia Marie\n";
  struct Case {
    const char* what;
    std::string bytes;
    // The options start out unset, and each case sets what it is about; the rest stays the
    // reader's own choice.
    ClassListOptions options;
    std::string reading;
    Names names;
  };
  ClassListOptions by_text;
  // The header text is matched without regard to case, and the description gives the file's own
  // spelling: "RUFNAME" finds 'Rufname'.
  by_text.last = "familienname";
  by_text.first = "RUFNAME";
  ClassListOptions by_number;
  // A number picks the column by its place, counted from 1. In this list 2 and 3 are the columns
  // that by_text names, so both cases expect the same reading.
  by_number.last = "2";
  by_number.first = "3";
  ClassListOptions missing;
  // A column that was asked for and is not there is an error, even though the list has columns the
  // reader could have chosen by itself. The message lists the columns with their numbers, so that
  // the teacher can pick one.
  missing.first = "Nachname";
  ClassListOptions past_end;
  // The list has four columns, so 9 lies past the last and gives the same kind of error as an
  // unknown header text.
  past_end.last = "9";
  ClassListOptions whole;
  // 'Wer' is picked by number as the column of whole names. The order is given as well, so
  // "Kowalski Jan" becomes "Kowalski, Jan" and not "Jan, Kowalski".
  whole.name = "2";
  whole.name_order = NameOrder::LastFirst;
  ClassListOptions first_last;
  // Without an order a plain list keeps its names as written, as numbered_list.txt shows. With
  // this one "Bo van Baker" becomes "van Baker, Bo", while "Cole, Cy" already has its comma and is
  // not turned.
  first_last.name_order = NameOrder::FirstLast;
  ClassListOptions no_header;
  // Zero says that there is no header, which differs from leaving the option unset: the row "Last
  // Name,First Name" is then read as a student.
  no_header.header_row = 0;
  ClassListOptions header_two;
  // Header rows count from 1. The title "Biology P3" on row 1 is passed over, and the students
  // begin on row 3.
  header_two.header_row = 2;
  ClassListOptions no_row;
  // The file of this case has two rows, so row 9 is refused and the message tells which rows there
  // are.
  no_row.header_row = 9;
  const Case cases[] = {
      {"columns by their header text",
       roster,
       by_text,
       "UTF-8, semicolon-separated, header on row 1, columns 'Familienname' + 'Rufname' (2, 3), rows 2-3",
       {"Meier, Jan", "Ott, Lia"}},
      {"columns by their number",
       roster,
       by_number,
       "UTF-8, semicolon-separated, header on row 1, columns 'Familienname' + 'Rufname' (2, 3), rows 2-3",
       {"Meier, Jan", "Ott, Lia"}},
      {"a column that is not there",
       roster,
       missing,
       "no column 'Nachname' (columns: 1 'ID', 2 'Familienname', 3 'Rufname', 4 'Vornamen')",
       {}},
      {"a column number past the last",
       roster,
       past_end,
       "no column '9' (columns: 1 'ID', 2 'Familienname', 3 'Rufname', 4 'Vornamen')",
       {}},
      {"a whole-name column with its order",
       "Nr,Wer\n1,Kowalski Jan\n",
       whole,
       "UTF-8, comma-separated, header on row 1, column 'Wer' (2), names without a comma read as Last First, "
       "row 2",
       {"Kowalski, Jan"}},
      {"a plain list read as First Last",
       "Ann Able\nBo van Baker\nCole, Cy\n",
       first_last,
       "UTF-8, one name a line, no header, names without a comma read as First Last, rows 1-3",
       {"Able, Ann", "van Baker, Bo", "Cole, Cy"}},
      {"no header: the first row is a student",
       "Last Name,First Name\nAble,Ann\n",
       no_header,
       "UTF-8, comma-separated, no header: column 1 as the last name, column 2 as the first name, rows 1-2",
       {"Last Name, First Name", "Able, Ann"}},
      {"the header's row told",
       "Biology P3\nSurname,Forename\nAble,Ann\n",
       header_two,
       "UTF-8, comma-separated, header on row 2, columns 'Surname' + 'Forename' (1, 2), row 3",
       {"Able, Ann"}},
      {"a header row that is not there", "Surname,Forename\nAble,Ann\n", no_row, "no row 9 (rows 1-2)", {}},
  };
  for (const Case& c : cases) {
    const Read read = ReadBytes(c.bytes, c.options);
    EXPECT_EQ(read.reading, c.reading) << c.what;
    EXPECT_EQ(read.names, c.names) << c.what;
  }
  // The separator told: a semicolon file read at its commas is one column.
  EXPECT_EQ(ReadBytes("Able;Ann\nCole;Cy\n", {}, ',').names, (Names{"Able;Ann", "Cole;Cy"}));
}

// The names read from `utf8` added to `document`.
ClassListImport AddText(RosterDocument& document, std::string_view utf8) {
  // The text is UTF-8 already, so the decoding step is left out. Neither result is asked whether
  // it is Ok, so the text given here has to be one that splits and has a readable layout.
  const SplitClassList split = SplitClassListText(std::string(utf8));
  const ClassListReading reading = ReadClassListLayout(split.table, {}, split.plain_list);
  return AddClassListNames(document, split.table, reading);
}

// The import tells of a row when its name was changed, turned or skipped. "Cole, Cy" on row 7 goes
// in just as written, so it is among the added names but not among those told.
TEST(ClassListImport, EveryNameStoredOtherwiseOrSkippedIsTold) {
  RosterDocument document;
  // Put in before the import, so that row 3 meets a name the roster already holds.
  document.AddName("Able, Ann");
  const ClassListImport imported =
      AddText(document,
              "Name\n\xC5\x81ucja Wa\xC5\x82\xC4\x99sa\n\"Able, Ann\"\n\xE7\x8E\x8B\xE5\xB0\x8F"
              "\xE6\x98\x8E\nLi \xE7\x8E\x8B\n\"Bartholomew-Featherstonehaugh, "
              "Maximilian\"\n\"Cole, Cy\"\n");
  struct Told {
    int row;
    std::string source;
    // What the roster now holds for this row. It stays empty when the row added nothing, also when
    // the name was there before.
    std::string stored;
    AddNameOutcome outcome;
    NameReading reading;
    // True when letters were replaced by ones the roster can hold: "Łucja Wałęsa" goes in as
    // "Walesa, Lucja".
    bool transliterated;
    // Tells apart two kinds of names that cannot be stored: the one on row 4 has no Latin letter
    // at all, while the one on row 5 begins with "Li", so the flag is false there.
    bool no_latin_letters;
  };
  // The heading "Name" is row 1, so the first student is on row 2. The long name on row 6 is cut
  // after 30 characters: the surname has 29, hyphen included, and the comma is the thirtieth, so
  // nothing of the first name is left.
  const Told expected[] = {
      {2, "\xC5\x81ucja Wa\xC5\x82\xC4\x99sa", "Walesa, Lucja", AddNameOutcome::Added, NameReading::FirstLast,
       true, false},
      {3, "Able, Ann", "", AddNameOutcome::AlreadyOnRoster, NameReading::AsWritten, false, false},
      {4, "\xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E", "", AddNameOutcome::Unconvertible, NameReading::AsWritten,
       false, true},
      {5, "Li \xE7\x8E\x8B", "", AddNameOutcome::Unconvertible, NameReading::FirstLast, false, false},
      {6, "Bartholomew-Featherstonehaugh, Maximilian", "Bartholomew-Featherstonehaugh,",
       AddNameOutcome::AddedShortened, NameReading::AsWritten, false, false},
  };
  // This has to be an ASSERT_, because the loop below indexes the told rows and would read past
  // the end of a shorter list.
  ASSERT_EQ(imported.told.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const ImportedName& got = imported.told[i];
    const Told& want = expected[i];
    EXPECT_EQ(got.row, want.row);
    EXPECT_EQ(got.source, want.source) << want.row;
    EXPECT_EQ(got.stored, want.stored) << want.row;
    EXPECT_EQ(got.outcome, want.outcome) << want.row;
    EXPECT_EQ(got.reading, want.reading) << want.row;
    EXPECT_EQ(got.transliterated, want.transliterated) << want.row;
    EXPECT_EQ(got.no_latin_letters, want.no_latin_letters) << want.row;
  }
  // The names as stored, in the order of the rows and not of the roster.
  EXPECT_EQ(imported.added, (Names{"Walesa, Lucja", "Bartholomew-Featherstonehaugh,", "Cole, Cy"}));
  // The shortened name counts among the 3 added and is told again as cut. Rows 2 and 5 were both
  // read as First Last, but row 5 was skipped, so there is a single name to check.
  EXPECT_EQ(
      DescribeImport(imported),
      "3 names added, 3 skipped (1 already on the roster, 2 with characters a roster cannot hold), 1 cut to "
      "30 characters; 1 name read as First Last: check it");
}

// The numbers here follow from one another: one name is on the roster beforehand, so 99 of the 100
// places are free and rows 2 to 100 fill them. Rows 101 to 10001 are past the limit, which makes
// 9901. With two names already there and one that cannot be stored, 9904 rows are skipped.
TEST(ClassListImport, RowsPastTheLimitAreCountedAndThoseOnTheRosterToldAsSuch) {
  std::string list = "Last Name,First Name\n";
  // Counting from 10000 makes every name different, so none of these rows is skipped as a repeat.
  // Number i stands on row i + 2, behind the header.
  for (int i = 0; i < 10000; ++i) list += "Pupil" + std::to_string(10000 + i) + ",Ann\n";
  // Past the limit: names the roster holds, one of them only once
  // transliterated, and one it could not hold.
  list += "Pupil10000,Ann\nPupil1000\xC3\xB8,Ann\n\xE7\x8E\x8B,Li\n";
  RosterDocument document;
  // The name that "Pupil1000ø, Ann" turns into once its last letter is transliterated. It also
  // takes one of the hundred places before the import begins.
  document.AddName("Pupil1000o, Ann");
  const ClassListImport imported = AddText(document, list);
  EXPECT_EQ(document.Count(), kMaxStudents);
  EXPECT_EQ(DescribeTally(imported.tally),
            "99 names added, 9904 skipped (2 already on the roster, 9901 past the 100-name limit, 1 with "
            "characters "
            "a roster cannot hold)");
  EXPECT_EQ(imported.past_limit_first_row, 101);
  // The last three rows come after this one but have other outcomes, so they do not stretch the
  // range.
  EXPECT_EQ(imported.past_limit_last_row, 10001);
  // Only the rows that may be on the roster or hold no ASCII start were
  // built and told, the rest only counted.
  ASSERT_EQ(imported.told.size(), 3u);
  EXPECT_EQ(imported.told[0].row, 10002);
  // The "ø" has to become "o" before this row can be found on the roster, so comparing the text as
  // written would miss it.
  EXPECT_EQ(imported.told[1].row, 10003);
  EXPECT_EQ(imported.told[1].outcome, AddNameOutcome::AlreadyOnRoster);
  // A full roster does not hide the real reason: this name could not be stored even if there were
  // room.
  EXPECT_EQ(imported.told[2].outcome, AddNameOutcome::Unconvertible);
}

}  // namespace
