// Workbooks read into rows of cells: the class lists a spreadsheet program
// saved (tests/fixtures/class_lists), the variants of the formats a small
// workbook made here shows, and the damaged, encrypted and hostile files
// that must each end in their one phrase.

#include "sheet/workbook.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "sheet/workbook_zip.h"

namespace sheet {

// Cells as the failure messages show them: kind and text.
void PrintTo(const Cell& cell, std::ostream* out);
// googletest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of Cell; in the unnamed namespace below, a failing comparison of rows would not pick it up.
void PrintTo(const Cell& cell, std::ostream* out) {
  // Indexed by the numeric value of the kind, so the names must stand in the order of the CellKind
  // enumerators, and a new kind needs its name here or the lookup reads past the end.
  static const char* const kinds[] = {"Empty", "Text", "Number", "Date", "Boolean", "Error"};
  *out << kinds[static_cast<int>(cell.kind)] << "(\"" << cell.text << "\")";
}

}  // namespace sheet

namespace {

using sheet::Cell;
using sheet::CellKind;
using sheet::ReadWorkbook;
using sheet::SheetRows;
using Rows = std::vector<std::vector<Cell>>;

// Reads in binary mode, since a newline translation would change the bytes of an archive. A file
// that does not open is recorded as a failure and gives an empty string; ASSERT_TRUE cannot be
// used here, because it returns without a value and this function has one to return.
std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(ROLLKIT_CLASS_LISTS) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Numbers, dates and booleans are given as text too, so an expected row spells out the form the
// reader must write: N("100234"), D("2011-04-05"), B("TRUE").
Cell T(std::string text) { return {std::move(text), CellKind::Text}; }
Cell N(std::string text) { return {std::move(text), CellKind::Number}; }
Cell D(std::string text) { return {std::move(text), CellKind::Date}; }
Cell B(std::string text) { return {std::move(text), CellKind::Boolean}; }
Cell E(std::string text) { return {std::move(text), CellKind::Error}; }
// Must stay above the tables that use it: objects of one source file are initialized in the order
// they are defined, and kRosterRows copies this one while it is being built.
const Cell kEmpty{};

// The roster sheet of the fixtures, as both formats must give it.
const Rows kRosterRows = {
    {T("Period 1 Biology, 2026-27")},
    {T("Last Name"), T("First Name"), T("Student ID"), T("Birth date"), T("Grade")},
    {T("Able"), T("Ann"), N("100234"), D("2011-04-05"), N("9")},
    {T("Müller"), T("Jürgen"), N("100235"), D("2010-12-31"), N("10")},
    {T("Ní Bhriain"), T("Siobhán"), N("100236"), D("2011-02-28"), N("9")},
    {T("van  der Berg"), kEmpty, N("100237"), kEmpty, N("10")},
    {T("Øvergård"), T("Åse"), N("100238"), D("2010-09-17"), N("10")},
};
// The line break inside a cell must arrive as '\n', and the room number as a number, not as text.
const Rows kNotesRows = {
    {T("Room"), T("Lab equipment"), T("Checked")},
    {N("214"), T("Microscopes\nSlides"), B("TRUE")},
};

// Both formats are held to the same expected tables, so a difference between the two readers shows
// up as a failure of one of them.
TEST(WorkbookFixtures, EachSheetOfTheClassListInBothFormats) {
  struct Case {
    const char* file;
    // The name asked for. Empty takes the first sheet of the workbook.
    const char* sheet;
    // The name the reader must report, which is the workbook's own spelling: asking for "ROSTER"
    // must report "Roster".
    const char* read;
    // Points at the tables above, which live as long as the program, so several cases can share
    // one table.
    const Rows* rows;
  };
  const Case cases[] = {
      {"class_list.xlsx", "", "Roster", &kRosterRows},
      {"class_list.ods", "", "Roster", &kRosterRows},
      {"class_list.xlsx", "Notes", "Notes", &kNotesRows},
      {"class_list.ods", "Notes", "Notes", &kNotesRows},
      {"class_list.xlsx", "ROSTER", "Roster", &kRosterRows},
      {"class_list.ods", "notes", "Notes", &kNotesRows},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " sheet \"" + c.sheet + "\"");
    const std::string bytes = Fixture(c.file);
    EXPECT_TRUE(sheet::LooksLikeWorkbook(bytes));
    const SheetRows read = ReadWorkbook(bytes, c.sheet);
    // Returns from the test on a failed read, so the checks below see rows and names of a
    // successful one; the cases after it are then not run.
    ASSERT_TRUE(read.Ok()) << read.Error().reason;
    EXPECT_EQ(read.sheet_name, c.read);
    // The list names both sheets in workbook order, whichever of them was read.
    EXPECT_EQ(read.sheet_names, (std::vector<std::string>{"Roster", "Notes"}));
    EXPECT_EQ(read.rows, *c.rows);
  }
}

// What a reader of class lists does with the rows: the header row found,
// the names taken from its columns, the dates and numbers passed over.
TEST(WorkbookFixtures, DemoTheNamesOfTheClassList) {
  const SheetRows read = ReadWorkbook(Fixture("class_list.ods"), "");
  ASSERT_TRUE(read.Ok()) << read.Error().reason;
  std::vector<std::string> names;
  // These column numbers mean nothing until the header row is found; the rows before it are not
  // used for names.
  std::size_t last = 0;
  std::size_t first = 0;
  bool header = false;
  for (const std::vector<Cell>& row : read.rows) {
    // Gives an empty string for a column past the end of the row as well as for a cell that is not
    // text. Both happen: the title row has one cell, and the reader drops empty cells at the end
    // of a row, so a row can be shorter than the header.
    auto text = [&row](std::size_t i) {
      return i < row.size() && row[i].kind == CellKind::Text ? row[i].text : std::string();
    };
    // Rows are searched, not used, until "Last Name" turns up. The title row matches nothing and
    // is passed over; the header row sets the columns and is then skipped by the same continue, so
    // it does not become a name.
    if (!header) {
      for (std::size_t i = 0; i < row.size(); ++i) {
        // The comma operator puts both assignments under the one condition. The loop still runs to
        // the end of the row, so "First Name" is found on either side of "Last Name"; by itself it
        // does not end the search.
        if (text(i) == "Last Name") last = i, header = true;
        if (text(i) == "First Name") first = i;
      }
      continue;
    }
    // The row of "van  der Berg" has an empty first name, so the last name stands alone, without a
    // comma. Its two spaces are kept as they are in the cell.
    names.push_back(text(first).empty() ? text(last) : text(last) + ", " + text(first));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Able, Ann", "Müller, Jürgen", "Ní Bhriain, Siobhán",
                                             "van  der Berg", "Øvergård, Åse"}));
}

TEST(WorkbookFailures, EachEndsInItsOnePhrase) {
  // One phrase for both formats, although they are encrypted in different ways.
  const std::string encrypted = "the workbook is encrypted (save it without a password)";
  // Begins with the eight bytes that mark a compound file and is zero from there on. As it holds
  // no encrypted package, the answer must be the phrase about .xls and not the one about
  // encryption, though an encrypted .xlsx is a compound file as well.
  std::string xls(512, '\0');
  xls.replace(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
  struct Case {
    const char* what;
    std::string bytes;
    const char* sheet;
    std::string error;  // the whole message, or its beginning ending in ": "
  };
  // Several cases rest on what XlsxParts leaves in place. The sheet with mismatched tags replaces
  // nothing but the sheet data, so the error names that part. The shared string case has a
  // relationship to a string table but no such part, hence "shared string 3, of 0". In the last
  // case the reference &#x9; is a tab, which the message must show as '?', so a name from the file
  // cannot put control characters into it.
  const Case cases[] = {
      {"an .xlsx cut short", Fixture("damaged.xlsx"), "",
       "the workbook is damaged: it is not a whole zip archive (cut short, or not a zip at all)"},
      {"an encrypted .xlsx", Fixture("encrypted.xlsx"), "", encrypted},
      {"an encrypted .ods", Fixture("encrypted.ods"), "", encrypted},
      {"a compound file without an encrypted package", xls, "",
       "the workbook is in the binary format of older spreadsheet programs (.xls): save it as .xlsx or .ods"},
      {"a sheet that is not there", Fixture("class_list.xlsx"), "Grades",
       "no sheet named \"Grades\"; the sheets are: \"Roster\", \"Notes\""},
      {"a sheet that is not there, .ods", Fixture("class_list.ods"), "Grades",
       "no sheet named \"Grades\"; the sheets are: \"Roster\", \"Notes\""},
      {"a text file", "Able,Ann\n", "", "the workbook is damaged: it is not a whole zip archive"},
      {"a zip of something else", MakeZip({{"readme.txt", "hello"}}), "",
       "the workbook is damaged: it is a zip archive without a spreadsheet in it"},
      {"an OpenDocument text",
       MakeZip({{"mimetype", "application/vnd.oasis.opendocument.text"}, {"content.xml", ""}}), "",
       "the workbook is damaged: it is a zip archive without a spreadsheet in it"},
      {"a word-processing package", MakeZip(XlsxParts("", {{"xl/workbook.xml", "<document/>"}})), "",
       "the workbook is damaged: it is a zip archive without a spreadsheet in it"},
      {"a sheet that is not XML", MakeZip(XlsxParts("<row><c><v>1</v></row>")), "",
       "the workbook is damaged: xl/worksheets/sheet1.xml is not well-formed XML (line 1: mismatched tag)"},
      {"a workbook part missing", MakeZip({{"_rels/.rels", "<Relationships/>"}}), "",
       "the workbook is damaged: it lacks its workbook part"},
      {"a shared string that is not there", MakeZip(XlsxParts("<row><c t=\"s\"><v>3</v></c></row>")), "",
       "the workbook is damaged: a cell refers to shared string 3, of 0"},
      {"a sheet name with a control character", MakeZip(OdsParts("<table:table table:name=\"a&#x9;b\"/>")),
       "x", "no sheet named \"x\"; the sheets are: \"a?b\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SheetRows read = ReadWorkbook(c.bytes, c.sheet);
    ASSERT_FALSE(read.Ok());
    const std::string& reason = read.Error().reason;
    // Compares the beginning, so a case may leave out a tail that depends on the parser or the
    // archive library. A reason shorter than expected fails here without throwing, because substr
    // cuts its length to what there is.
    EXPECT_EQ(reason.substr(0, c.error.size()), c.error) << reason;
    EXPECT_TRUE(read.rows.empty());
    // Looks at the end of the whole message, which the comparison of beginnings above does not
    // reach when a case gives a part of it.
    EXPECT_NE(reason.back(), '.');
  }
}

// The function is given bytes and no file name. Encrypted and damaged workbooks must count as
// workbooks, so that they go on to ReadWorkbook and get its phrase instead of being taken for
// plain text.
TEST(WorkbookFailures, LooksLikeAWorkbookByContentAlone) {
  EXPECT_TRUE(sheet::LooksLikeWorkbook(Fixture("encrypted.xlsx")));
  EXPECT_TRUE(sheet::LooksLikeWorkbook(Fixture("damaged.xlsx")));
  // A zip archive counts whatever it holds; that there is no spreadsheet in it is for ReadWorkbook
  // to say.
  EXPECT_TRUE(sheet::LooksLikeWorkbook(MakeZip({{"a", "b"}})));
  EXPECT_FALSE(sheet::LooksLikeWorkbook("Last Name,First Name\nAble,Ann\n"));
  // The two letters a zip archive starts with are not enough: text may begin with them too.
  EXPECT_FALSE(sheet::LooksLikeWorkbook("PK"));
  EXPECT_FALSE(sheet::LooksLikeWorkbook(""));
}

// The forms of cells and rows the two formats allow, each in a workbook of
// its own.
TEST(WorkbookVariants, CellsAndRowsAsTheFormatsWriteThem) {
  // The s attribute of a cell counts from 0 into cellXfs: 1 is the custom date, 2 the number with
  // "days" in quotes, 3 and 4 the built-in formats 14 and 20, 5 the elapsed hours, 6 the number in
  // red. The letters d in "days" and [Red] must not make a date. The xf in cellStyleXfs is there
  // to be passed over: were it counted, the indexes would shift by one, s="1" would land on format
  // 0, and 40638 would come out as a number.
  const std::string styles =
      "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"dd\\.mm\\.yyyy\"/>"
      "<numFmt numFmtId=\"165\" formatCode=\"0.00&quot; days&quot;\"/>"
      "<numFmt numFmtId=\"166\" formatCode=\"[h]:mm\"/><numFmt numFmtId=\"167\" formatCode=\"[Red]#,##0\"/>"
      "</numFmts><cellStyleXfs><xf numFmtId=\"14\"/></cellStyleXfs>"
      "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/><xf numFmtId=\"14\"/>"
      "<xf numFmtId=\"20\"/><xf numFmtId=\"166\"/><xf numFmtId=\"167\"/></cellXfs></styleSheet>";
  // Numbered from 0: "Able", "Müller" in two runs, the characters without their phonetic reading,
  // and an empty string. A cell that refers to string 3 must come out empty, not as text of no
  // length.
  const std::string strings =
      "<sst><si><t>Able</t></si><si><r><t>Mül</t></r><r><rPr><b/></rPr><t>ler</t></r></si>"
      "<si><t>漢字</t><rPh sb=\"0\" eb=\"2\"><t>かんじ</t></rPh></si><si><t></t></si></sst>";
  const ZipParts xlsx_extra = {{"xl/styles.xml", styles}, {"xl/sharedStrings.xml", strings}};
  struct Case {
    const char* what;
    // The strict case keeps the default parts under xl/ beside its own, so a reader that went by
    // the usual paths would find an empty sheet. Following the relationships leads to wb/book.xml,
    // and from there "../sheets/./one.xml" resolves to sheets/one.xml.
    std::string bytes;
    // Blank rows and cells before a value are kept, so that C2 lands in rows[1][2]; those after
    // the last value are dropped. In the .ods case with repeats, 16000 empty cells and 1048570
    // empty rows leave nothing behind.
    Rows rows;
  };
  // Serial dates count days: 40638 is 2011-04-05, .75 of a day is 18:00, and 0.5625 without a
  // whole day is the time 13:30. The 1900 system has a 29 February that the calendar lacks, so 59,
  // 60 and 61 give 28 February, 29 February and 1 March. The 1904 system starts 1462 days later,
  // so 39176 is again 2011-04-05. A negative serial, or a style index past the seven defined,
  // leaves a plain number.
  const Case cases[] = {
      {"xlsx: shared strings, rich text runs joined, phonetic readings left out",
       MakeZip(XlsxParts("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
                         "<c r=\"C1\" t=\"s\"><v>2</v></c><c r=\"D1\" t=\"s\"><v>3</v></c></row>",
                         xlsx_extra)),
       {{T("Able"), T("Müller"), T("漢字")}}},
      {"xlsx: gaps in rows and columns keep their numbers",
       MakeZip(XlsxParts("<row r=\"2\"><c r=\"C2\" t=\"inlineStr\"><is><t>Cole</t></is></c></row>"
                         "<row r=\"4\"><c r=\"A4\" t=\"str\"><f>A1</f><v>Dunn</v></c><c r=\"B4\"/></row>",
                         xlsx_extra)),
       {{}, {kEmpty, kEmpty, T("Cole")}, {}, {T("Dunn")}}},
      {"xlsx: rows and cells without references follow the one before",
       MakeZip(XlsxParts(
           "<row><c><v>1</v></c><c r=\"C1\"><v>3</v></c><c><v>4</v></c></row><row><c><v>5</v></c></row>",
           xlsx_extra)),
       {{N("1"), kEmpty, N("3"), N("4")}, {N("5")}}},
      {"xlsx: dates by built-in and custom formats, numbers by others",
       MakeZip(XlsxParts(
           "<row><c s=\"1\"><v>40638</v></c><c s=\"2\"><v>2.5</v></c><c s=\"3\"><v>60</v></c>"
           "<c s=\"4\"><v>0.5625</v></c><c s=\"3\"><v>40638.75</v></c><c s=\"1\"><v>-1</v></c>"
           "<c s=\"9\"><v>7</v></c><c s=\"3\"><v>59</v></c><c s=\"3\"><v>61</v></c><c s=\"5\"><v>1.5</v></c>"
           "<c s=\"6\"><v>1234</v></c></row>",
           xlsx_extra)),
       {{D("2011-04-05"), N("2.5"), D("1900-02-29"), D("13:30:00"), D("2011-04-05T18:00:00"), N("-1"), N("7"),
         D("1900-02-28"), D("1900-03-01"), D("1900-01-01T12:00:00"), N("1234")}}},
      {"xlsx: the 1904 date system",
       MakeZip(XlsxParts(
           "<row><c s=\"1\"><v>0</v></c><c s=\"1\"><v>39176</v></c></row>",
           {{"xl/styles.xml", styles},
            {"xl/workbook.xml",
             "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
             "<workbookPr date1904=\"1\"/><sheets><sheet name=\"S\" r:id=\"rId1\"/></sheets>"
             "</workbook>"}})),
       {{D("00:00:00"), D("2011-04-05")}}},
      {"xlsx: booleans, errors, ISO dates, empty strings and values",
       MakeZip(XlsxParts("<row><c t=\"b\"><v>1</v></c><c t=\"b\"><v>0</v></c><c t=\"e\"><v>#N/A</v></c>"
                         "<c t=\"d\"><v>2011-04-05</v></c><c t=\"s\"><v>3</v></c><c><v></v></c>"
                         "<c t=\"inlineStr\"><is><t/></is></c><c><v>8</v></c></row>",
                         xlsx_extra)),
       {{B("TRUE"), B("FALSE"), E("#N/A"), D("2011-04-05"), kEmpty, kEmpty, kEmpty, N("8")}}},
      {"xlsx: the strict namespaces and a prefix on every element",
       MakeZip(XlsxParts(
           "", {{"_rels/.rels",
                 "<Relationships><Relationship Id=\"a\" "
                 "Type=\"http://purl.oclc.org/ooxml/officeDocument/relationships/"
                 "officeDocument\" Target=\"/wb/book.xml\"/></Relationships>"},
                {"wb/book.xml",
                 "<x:workbook xmlns:x=\"http://purl.oclc.org/ooxml/spreadsheetml/main\" "
                 "xmlns:r=\"http://purl.oclc.org/ooxml/officeDocument/relationships\"><x:sheets>"
                 "<x:sheet name=\"Only\" r:id=\"s\"/></x:sheets></x:workbook>"},
                {"wb/_rels/book.xml.rels",
                 "<Relationships><Relationship Id=\"s\" "
                 "Type=\"http://purl.oclc.org/ooxml/officeDocument/relationships/"
                 "worksheet\" Target=\"../sheets/./one.xml\"/></Relationships>"},
                {"sheets/one.xml",
                 "<x:worksheet xmlns:x=\"http://purl.oclc.org/ooxml/spreadsheetml/main\"><x:sheetData><x:row>"
                 "<x:c t=\"inlineStr\"><x:is><x:r><x:t>Ann</x:t></x:r><x:r><x:t>e</x:t></x:r></x:is></x:c>"
                 "</x:row></x:sheetData></x:worksheet>"}})),
       {{T("Anne")}}},
      {"ods: repeated cells and rows, a million empty rows at the end",
       MakeZip(OdsParts(
           "<table:table table:name=\"T\"><table:table-row table:number-rows-repeated=\"2\">"
           "<table:table-cell table:number-columns-repeated=\"2\"/>"
           "<table:table-cell office:value-type=\"string\" "
           "table:number-columns-repeated=\"2\"><text:p>x</text:p>"
           "</table:table-cell><table:table-cell table:number-columns-repeated=\"16000\"/></table:table-row>"
           "<table:table-row table:number-rows-repeated=\"1048570\"><table:table-cell "
           "table:number-columns-repeated=\"16384\"/></table:table-row></table:table>")),
       {{kEmpty, kEmpty, T("x"), T("x")}, {kEmpty, kEmpty, T("x"), T("x")}}},
      {"ods: value types, and the text of a cell without its note or shapes",
       MakeZip(OdsParts(
           "<table:table table:name=\"T\"><table:table-header-rows><table:table-row>"
           "<table:table-cell office:value-type=\"percentage\" office:value=\"0.25\"><text:p>25%</text:p>"
           "</table:table-cell>"
           "<table:table-cell office:value-type=\"time\" office:time-value=\"PT13H30M00S\"/>"
           "<table:table-cell office:value-type=\"boolean\" office:boolean-value=\"false\"/>"
           "<table:table-cell office:value-type=\"float\" office:value=\"0\" calcext:value-type=\"error\">"
           "<text:p>#DIV/0!</text:p></table:table-cell>"
           "<table:table-cell office:value-type=\"string\"><office:annotation><text:p>note</text:p>"
           "</office:annotation><draw:frame><text:p>shape</text:p></draw:frame>"
           "<text:p>Ann<text:tab/>A<text:line-break/><text:span>B<text:s/>C</text:span></text:p></"
           "table:table-cell>"
           "<table:covered-table-cell/>"
           "<table:table-cell office:value-type=\"string\" office:string-value=\"Cole\"><text:p>C.</text:p>"
           "</table:table-cell><table:table-cell><text:p>untyped</text:p></table:table-cell>"
           "</table:table-row></table:table-header-rows></table:table>")),
       {{N("0.25"), D("13:30:00"), B("FALSE"), E("#DIV/0!"), T("Ann\tA\nB C"), kEmpty, T("Cole"),
         T("untyped")}}},
      {"ods: a table inside a cell is not the sheet's",
       MakeZip(OdsParts(
           "<table:table table:name=\"T\"><table:table-row><table:table-cell office:value-type=\"string\">"
           "<text:p>a</text:p><table:table table:name=\"inner\"><table:table-row><table:table-cell "
           "office:value-type=\"string\"><text:p>b</text:p></table:table-cell></table:table-row></"
           "table:table>"
           "</table:table-cell></table:table-row></table:table>")),
       {{T("a")}}},
  };
  // In the .ods cases above, typed attributes win over the shown paragraph: string-value "Cole"
  // over "C.", and the calcext error type over the float 0. A covered cell still takes up its
  // column, so "Cole" stays in the seventh.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The empty name takes the first sheet, so a case need not agree with the sheet name its
    // workbook uses.
    const SheetRows read = ReadWorkbook(c.bytes, "");
    ASSERT_TRUE(read.Ok()) << read.Error().reason;
    EXPECT_EQ(read.rows, c.rows);
  }
}

// Files made to exhaust memory or time end in a phrase, and soon.
TEST(WorkbookFailures, HostileFilesAreRefusedWithinTheLimits) {
  // Each entity holds ten of the one before: a is 10 characters, b 100, c 1000, d 10000, and the
  // string asks for ten of d. The expected phrase blames the declaration, so the part is refused
  // for having a document type, however little its entities would expand to.
  const std::string laughs =
      "<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
      "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
      "<sst><si><t>&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;</t></si></sst>";
  std::string many_strings = "<sst>";
  // The <= makes one string more than the limit, the smallest count that must be refused. At five
  // bytes each they come to about 5 MB, well under the limit on a part, so the count is what stops
  // the read.
  for (std::size_t i = 0; i <= sheet::kMaxSharedStrings; ++i) many_strings += "<si/>";
  many_strings += "</sst>";
  // Stored once but referred to by 70 cells: 70 MiB of cell text against a limit of 64, from parts
  // that are small themselves. The limit has to count the text given out, not the text read.
  const std::string megabyte(1024 * 1024, 'x');
  std::string wide_text;
  for (int i = 0; i < 70; ++i) wide_text += "<c t=\"s\"><v>0</v></c>";
  std::string spaces = "<text:p>";
  // A single one of these elements already asks for 999999999 spaces, far over 64 MiB, so the
  // count must be checked before the spaces are written out. The 3000 together would ask for about
  // 3 x 10^12.
  for (int i = 0; i < 3000; ++i) spaces += "<text:s text:c=\"999999999\"/>";
  spaces += "</text:p>";
  // Elements open inside one another by the hundred thousand: each piece of
  // the part is parsed inside the elements still open.
  std::string nested;
  // These are never closed, so the </c> after them would be a mismatched tag. The expected phrase
  // is about depth, which means the reader must stop at the limit of 256 and not get that far.
  for (int i = 0; i < 100000; ++i) nested += "<is>";
  struct Case {
    const char* what;
    std::string bytes;
    // The whole message, unlike in EachEndsInItsOnePhrase: these phrases come with their limits
    // spelled out.
    std::string error;
  };
  // Positions are one past the edge: row 1048577 of 1048576, and column XFE, which is 24*676 +
  // 6*26 + 5 = 16385 of 16384. The padded sheet is kMaxPartBytes of spaces, and the tags around
  // them carry it over. The repeated row asks for 1000000 * 100 cells, fifty times the limit. The
  // column count of twenty digits does not fit in 64 bits, so it must neither wrap to a small
  // number nor be taken for an unreadable one.
  const Case cases[] = {
      {"entities declared in a document type", MakeZip(XlsxParts("", {{"xl/sharedStrings.xml", laughs}})),
       "the workbook is damaged: xl/sharedStrings.xml declares a document type"},
      {"a part that unpacks past the limit", MakeZip(XlsxParts(std::string(sheet::kMaxPartBytes, ' '))),
       "the workbook is too large: xl/worksheets/sheet1.xml unpacks to more than 64 MiB"},
      {"too many shared strings", MakeZip(XlsxParts("", {{"xl/sharedStrings.xml", many_strings}})),
       "the workbook is too large: it holds more than 1000000 shared strings"},
      {"one long shared string in many cells",
       MakeZip(XlsxParts("<row>" + wide_text + "</row>",
                         {{"xl/sharedStrings.xml", "<sst><si><t>" + megabyte + "</t></si></sst>"}})),
       "the workbook is too large: the sheet holds more than 64 MiB of text"},
      {"elements nested past the limit",
       MakeZip(XlsxParts("<row><c t=\"inlineStr\">" + nested + "</c></row>")),
       "the workbook is too large: xl/worksheets/sheet1.xml nests its elements more than 256 deep"},
      {"a value past the last row", MakeZip(XlsxParts("<row r=\"1048577\"><c><v>1</v></c></row>")),
       "the workbook is too large: the sheet has values past row 1048576"},
      {"a value past the last column", MakeZip(XlsxParts("<row><c r=\"XFE1\"><v>1</v></c></row>")),
       "the workbook is too large: the sheet has values past column 16384"},
      {"a row of values repeated a million times",
       MakeZip(
           OdsParts("<table:table table:name=\"T\"><table:table-row table:number-rows-repeated=\"1000000\">"
                    "<table:table-cell office:value-type=\"float\" office:value=\"1\" "
                    "table:number-columns-repeated=\"100\"/></table:table-row></table:table>")),
       "the workbook is too large: the sheet holds more than 2000000 cells"},
      {"a value repeated past the last column",
       MakeZip(OdsParts("<table:table table:name=\"T\"><table:table-row><table:table-cell "
                        "office:value-type=\"float\" office:value=\"1\" table:number-columns-repeated="
                        "\"99999999999999999999\"/></table:table-row></table:table>")),
       "the workbook is too large: the sheet has values past column 16384"},
      {"spaces without end",
       MakeZip(OdsParts("<table:table table:name=\"T\"><table:table-row><table:table-cell "
                        "office:value-type=\"string\">" +
                        spaces + "</table:table-cell></table:table-row></table:table>")),
       "the workbook is too large: a cell holds more than 64 MiB of text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SheetRows read = ReadWorkbook(c.bytes, "");
    ASSERT_FALSE(read.Ok());
    EXPECT_EQ(read.Error().reason, c.error);
    // Rows read before the limit was met must not be handed out with the error.
    EXPECT_TRUE(read.rows.empty());
  }
}

}  // namespace
