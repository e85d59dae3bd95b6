/*
 * Compares the printed order form with an expected text built here, byte for byte, and checks the
 * helpers that centre text and write underscores. The expected text joins a table of lines, ending
 * each with carriage return and line feed, and closes with a page break. The fixture's printer
 * writes to a file that is read back, while the fake printer stages refusals and failed writes.
 * Both get their question from Ask(), so questions_ tells how often the code had to ask.
 */
#include "print/order_form.h"

#include <gtest/gtest.h>

#include "print/maker.h"
#include "print_fixture.h"
#include "support/fake_printer.h"

namespace {

std::string U(std::size_t count) { return std::string(count, '_'); }
std::string S(std::size_t count) { return std::string(count, ' '); }

// The form's 57 lines, the test line first, each without its line end.
const std::vector<std::string> kOrderFormLines = {
    "",
    S(35) + "ORDER FORM",
    "",
    "",
    S(22) + "THANK YOU FOR SUPPORTING SHAREWARE!!",
    "",
    "",
    "     Please send:",
    "",
    "     Number of copies" + U(10) + "        Size of Disk" + U(10),
    "",
    "     Program Name" + U(58),
    "",
    "     Computer (circle one)  IBM    Macintosh    Apple II",
    "",
    "",
    "     Mail to:",
    S(17) + "Name  " + U(50),
    "",
    S(15) + "Street  " + U(50),
    "",
    "     City, State, Zip  " + U(50),
    "",
    S(16) + "Phone  " + U(25),
    "",
    S(7) + "Check enclosed $" + U(10),
    "",
    "",
    "",
    "     I heard about this program from:",
    "",
    "     Compuserve    Genie    America OnLine    Other",
    "",
    "     " + U(60),
    "",
    "",
    "",
    S(25) + "Please mail this form to:",
    "",
    S(25) + std::string(kMakerBlock[0]),
    S(25) + std::string(kMakerBlock[1]),
    S(25) + std::string(kMakerBlock[2]),
    S(25) + std::string(kMakerBlock[3]),
    "",
    "",
    "     We would appreciate any comments and suggestions:",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    S(33) + "MANY THANKS!!",
};

// Has to stay below kOrderFormLines: objects in one source file are initialised in order of
// definition, and Lines would otherwise read a table not yet built.
const std::string kOrderForm = Lines(kOrderFormLines) + "\f\r\n";

class OrderFormTest : public PrintFixture {};

TEST_F(OrderFormTest, PrintsTheFormByteForByte) {
  ASSERT_EQ(kOrderFormLines.size(), 57u);
  ASSERT_EQ(PrintOrderForm(*printer_, Ask()), PrintResult::Printed);
  EXPECT_EQ(questions_, 1);
  EXPECT_EQ(Printed(), kOrderForm);
}

TEST_F(OrderFormTest, MakerBlockStandsInColumns26To50) {
  const std::string texts[] = {std::string(kMakerName), std::string(kMakerStreet), std::string(kMakerCity),
                               std::string(kMakerPhone)};
  for (int i = 0; i < 4; ++i) {
    const std::string_view block = kMakerBlock[i];
    ASSERT_EQ(block.size(), 25u);
    const std::size_t first = block.find_first_not_of(' ');
    const std::size_t last = block.find_last_not_of(' ');
    EXPECT_EQ(block.substr(first, last - first + 1), texts[i]);
    // The left margin is first and the right one 24 - last; they may differ by one when the spaces
    // cannot be halved. The larger comes first in the subtraction because unsigned values would
    // wrap below zero. Ten characters from index 7 end at 16, giving margins 7 and 8.
    EXPECT_LE(first > 24 - last ? first - (24 - last) : (24 - last) - first, 1u) << "centred: " << block;
  }
  // The four lines 40 to 43 of the form, counted after the line ends.
  std::size_t pos = 0;
  for (int line = 1; line < 40; ++line) pos = kOrderForm.find("\r\n", pos) + 2;
  for (int i = 0; i < 4; ++i) {
    const std::size_t end = kOrderForm.find("\r\n", pos);
    EXPECT_EQ(kOrderForm.substr(pos, end - pos), S(25) + std::string(kMakerBlock[i]));
    pos = end + 2;
  }
}

TEST_F(OrderFormTest, TestLineRefusedTwiceStillGivesOneEmptyLineFirst) {
  host::FakePrinter fake;
  fake.RefuseNextJobs(1);
  fake.FailNextWrites(1);
  ASSERT_EQ(PrintOrderForm(fake, Ask()), PrintResult::Printed);
  // The first question, one more after the refused job and one more after the failed write.
  EXPECT_EQ(questions_, 3);
  EXPECT_EQ(fake.Output(), kOrderForm);
  EXPECT_EQ(fake.Output().substr(0, 2 + 35 + 10), "\r\n" + S(35) + "ORDER FORM");
}

TEST_F(OrderFormTest, CancelPrintsNothing) {
  answers_ = {false};
  EXPECT_EQ(PrintOrderForm(*printer_, Ask()), PrintResult::Cancelled);
  EXPECT_FALSE(std::filesystem::exists(out_));
}

TEST(WriteCentredTest, CentresInEightyColumns) {
  struct Collect final : PrintSink {
    void Write(std::string_view text) override { out.append(text); }
    void EndLine() override { out += "\r\n"; }
    void PageBreak() override { out += "\f\r\n"; }
    std::string out;
  };
  struct Case {
    std::string text;
    std::size_t spaces;
  };
  // The margin is (80 - length) / 2 rounded down: 3 characters leave 77, so 38 spaces. Texts over
  // 80 characters get no margin and are written whole.
  const Case cases[] = {
      {"", 40}, {"ab", 39}, {"abc", 38}, {std::string(80, 'x'), 0}, {std::string(85, 'y'), 0}};
  for (const Case& c : cases) {
    Collect sink;
    WriteCentred(sink, c.text);
    EXPECT_EQ(sink.out, S(c.spaces) + c.text + "\r\n") << c.text.size();
  }
  Collect sink;
  // Zero and negative counts write nothing, and no line end follows a run, so the three calls add
  // up to four underscores.
  WriteUnderscores(sink, 0);
  WriteUnderscores(sink, -3);
  WriteUnderscores(sink, 4);
  EXPECT_EQ(sink.out, "____");
}

}  // namespace
