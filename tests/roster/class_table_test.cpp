// A class list's text split into rows and cells: the quoting of RFC 4180,
// a stray quote kept, rows numbered by the line they begin on whatever the
// line ends, empty and blank lines kept as rows, the cells trimmed, and a
// quote left open failing the file with its line.

#include "roster/model/class_table.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The table as one line a row: the row's number, then "|" and the text of
// each of its cells ("2" is a row without cells, "2|" one of one empty cell).
std::string Rows(const ClassTable& table) {
  std::string rows;
  for (int r = 0; r < table.RowCount(); ++r) {
    if (r > 0) rows += ' ';
    rows += std::to_string(table.RowNumber(r));
    for (int c = 0; c < table.CellCount(r); ++c) (rows += '|') += table.Cell(r, c);
  }
  return rows;
}

TEST(SplitClassList, QuotesSeparatorsAndLineEnds) {
  struct Case {
    const char* what;
    std::string text;
    char separator;
    std::string rows;
  };
  const Case cases[] = {
      {"a quoted field holds the separator, and \"\" in it is a quote",
       "Last,First\n\"Smith, Jr.\",Ann\n\"O\"\"Brien\", Bo \n", ',',
       "1|Last|First 2|Smith, Jr.|Ann 3|O\"Brien|Bo"},
      {"a quote inside an unquoted field is a character", "Last;First\nO\"Neil;Pat\n", ';',
       "1|Last|First 2|O\"Neil|Pat"},
      {"blanks before an opening quote are no part of the field", "Last,First\nAble,   \"Ann, Marie\"\n", ',',
       "1|Last|First 2|Able|Ann, Marie"},
      {"a line break inside quotes is a space, and the next row is numbered by its line",
       "Last,First\r\n\"Able\r\nSmith\",Ann\r\n\"Cole\nDunn\rEly\",Cy\r\nFox,Flo", ',',
       "1|Last|First 2|Able Smith|Ann 4|Cole Dunn Ely|Cy 7|Fox|Flo"},
      {"LF, CR LF and CR each end a line, and an empty line is a row without cells",
       "A|B\n\nC|D\r\n\r\nE|F\rG|H\r\rI|J", '|', "1|A|B 2 3|C|D 4 5|E|F 6|G|H 7 8|I|J"},
      {"a line of blanks is a row of one empty cell, also between a CR and an LF", "A;B\n  \nC;D\r \nE;F\n  ",
       ';', "1|A|B 2| 3|C|D 4| 5|E|F 6|"},
      {"control characters in a cell are spaces and its outer blanks go",
       "Last\tFirst\n\"Able\x01"
       "Ann\"\t  Bo\x7F\n",
       '\t', "1|Last|First 2|Able Ann|Bo"},
      {"a first line sep=X sets the separator and is no row", "sep=|\r\nLast,Name|First\r\nAble|Ann\r\n", '|',
       "2|Last,Name|First 3|Able|Ann"},
      {"where no separator splits the rows alike, each line is one cell",
       "Student\n\"Able, Ann\"\nBo Baker\n", 0, "1|Student 2|Able, Ann 3|Bo Baker"},
  };
  for (const Case& c : cases) {
    const SplitClassList split = SplitClassListText(c.text);
    EXPECT_TRUE(split.Ok()) << c.what << ": " << split.Error().reason;
    EXPECT_EQ(split.separator, c.separator) << c.what;
    EXPECT_EQ(Rows(split.table), c.rows) << c.what;
  }
}

TEST(SplitClassList, AQuoteLeftOpenFailsTheFileWithTheLineItOpensOn) {
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"Last,First\nAble,Ann\n\"Baker,Bo\nCole,Cy\n", "line 3: a quote is not closed"},
      {"Last,First\r\n\"Able\r\nSmith\",Ann\r\nCole,\"Cy\r\nDunn,Dee", "line 4: a quote is not closed"},
      {"Last;First\rAble;Ann\r\r;\"", "line 4: a quote is not closed"},
  };
  for (const Case& c : cases) {
    const SplitClassList split = SplitClassListText(c.text);
    ASSERT_FALSE(split.Ok()) << c.text;
    EXPECT_EQ(split.Error().reason, c.error) << c.text;
    EXPECT_EQ(split.table.RowCount(), 0) << c.text;
  }
}

}  // namespace
