/*
 * Lays out a fixed form as a sequence of sink calls and prints it as a single job. The pieces of a
 * line gather in the sink until EndLine, so a helper that ends its own line must start on an empty
 * one. The layout code knows only the sink; PrintOrderForm hands it a session whose check has
 * passed, because the session ignores text written before that.
 */
#include "print/order_form.h"

#include <string>
#include <utility>

#include "print/maker.h"
#include "print/print_text.h"

namespace {

constexpr int kLineWidth = 80;
constexpr std::string_view kIndent = "     ";
// The labels of the address lines end in one column, this far from the
// indent.
constexpr int kLabelWidth = 18;
// The mailing texts end in this column.
constexpr int kMailingWidth = 50;

// With a line already begun, the first EndLine would finish that line and leave one empty line
// fewer.
void EmptyLines(PrintSink& sink, int count) {
  for (int i = 0; i < count; ++i) sink.EndLine();
}

void IndentedLine(PrintSink& sink, std::string_view text) {
  sink.Write(kIndent);
  sink.Write(text);
  sink.EndLine();
}

// An address line: the label right-aligned after the indent, then the blank.
void LabelledBlank(PrintSink& sink, std::string_view label, std::int16_t underscores) {
  // Blanks start after 5 + 18 = 23 columns, so 50 underscores end at column 73. Trailing spaces in
  // a label count towards its 18.
  sink.Write(kIndent);
  sink.Write(RightAligned(label, kLabelWidth));
  WriteUnderscores(sink, underscores);
  sink.EndLine();
}

}  // namespace

void WriteUnderscores(PrintSink& sink, std::int16_t count) {
  // The test comes before the cast, which would turn a negative count into a huge size.
  if (count > 0) sink.Write(std::string(static_cast<std::size_t>(count), '_'));
}

void WriteCentred(PrintSink& sink, std::string_view text) {
  const int length = static_cast<int>(text.size());
  // The field is the text plus half the spare columns: 13 characters give 13 + 33 = 46. At 83
  // characters the half is -1, the field is narrower than the text, and no spaces are added.
  sink.Write(RightAligned(text, length + (kLineWidth - length) / 2));
  sink.EndLine();
}

void WriteOrderForm(PrintSink& sink) {
  WriteCentred(sink, "ORDER FORM");
  EmptyLines(sink, 2);
  WriteCentred(sink, "THANK YOU FOR SUPPORTING SHAREWARE!!");
  EmptyLines(sink, 2);
  IndentedLine(sink, "Please send:");
  EmptyLines(sink, 1);

  sink.Write(kIndent);
  sink.Write("Number of copies");
  WriteUnderscores(sink, 10);
  sink.Write(kIndent);
  sink.Write("   Size of Disk");
  WriteUnderscores(sink, 10);
  sink.EndLine();
  EmptyLines(sink, 1);

  constexpr std::string_view kProgramName = "Program Name";
  sink.Write(kIndent);
  sink.Write(kProgramName);
  // 80 - 5 - 12 - 5 = 58 underscores, which leaves five columns free at the right.
  WriteUnderscores(sink, static_cast<std::int16_t>(kLineWidth - kIndent.size() - kProgramName.size() - 5));
  sink.EndLine();
  EmptyLines(sink, 1);
  IndentedLine(sink, "Computer (circle one)  IBM    Macintosh    Apple II");
  EmptyLines(sink, 2);

  IndentedLine(sink, "Mail to:");
  LabelledBlank(sink, "Name  ", 50);
  EmptyLines(sink, 1);
  LabelledBlank(sink, "Street  ", 50);
  EmptyLines(sink, 1);
  LabelledBlank(sink, "City, State, Zip  ", 50);
  EmptyLines(sink, 1);
  LabelledBlank(sink, "Phone  ", 25);
  EmptyLines(sink, 1);
  LabelledBlank(sink, "Check enclosed $", 10);
  EmptyLines(sink, 3);

  IndentedLine(sink, "I heard about this program from:");
  EmptyLines(sink, 1);
  IndentedLine(sink, "Compuserve    Genie    America OnLine    Other");
  EmptyLines(sink, 1);
  sink.Write(kIndent);
  WriteUnderscores(sink, 60);
  sink.EndLine();
  EmptyLines(sink, 3);

  sink.Write(RightAligned("Please mail this form to:", kMailingWidth));
  sink.EndLine();
  EmptyLines(sink, 1);
  // Each text has 25 characters, as does the line above the block, so both fill columns 26 to 50.
  for (const std::string_view text : kMakerBlock) {
    sink.Write(RightAligned(text, kMailingWidth));
    sink.EndLine();
  }
  EmptyLines(sink, 2);
  IndentedLine(sink, "We would appreciate any comments and suggestions:");
  EmptyLines(sink, 10);
  WriteCentred(sink, "MANY THANKS!!");
  sink.PageBreak();
}

base::Result<PrintResult> PrintOrderForm(host::Printer& printer, AskPrinterOn ask) {
  PrinterSession session(printer, std::move(ask), "Order form");
  if (!session.CheckPrinter()) return PrintResult::Cancelled;
  // A Cancel during the form does not end this call; the session ignores the remaining lines and
  // Finish reports Cancelled.
  WriteOrderForm(session);
  return session.Finish();
}
