#include "print/roster_sheet.h"

#include <algorithm>
#include <utility>

#include "print/print_option.h"
#include "print/print_text.h"

namespace {

// A page holds this many names; a group, followed by an empty line, five.
constexpr std::size_t kNamesPerPage = 40;
constexpr std::size_t kNamesPerGroup = 5;
// The width of a name on the sheet.
constexpr std::int16_t kNameWidth = 20;
// The heading's date ends in this column, the last cell border's.
constexpr int kHeadingWidth = 73;
constexpr std::string_view kIndent = "     ";
// The heading holds at most this many characters of the file name.
constexpr std::size_t kNamePartWidth = 8;

bool HasCells(std::uint16_t print_option) { return print_option != poPlainRoster; }

// The day names above the two weeks' cells: each in the columns of a cell's
// underscores.
void WriteWeekdayRow(PrintSink& sink) {
  sink.Write(Spaces(31));
  for (int week = 0; week < 2; ++week) {
    for (int day = 1; day <= 5; ++day) {
      sink.Write(ShortDayNames[static_cast<std::size_t>(day)]);
      sink.Write(" ");
    }
    sink.Write("  ");
  }
  sink.EndLine();
}

// The top edges of the cells, above the first name line of a group.
void WriteCellTopRow(PrintSink& sink) {
  sink.Write(Spaces(30));
  for (int week = 0; week < 2; ++week) {
    for (int day = 0; day < 5; ++day) sink.Write(" ___");
    sink.Write("  ");
  }
  sink.EndLine();
}

void WriteTopRows(PrintSink& sink, std::uint16_t print_option) {
  if (print_option == poAttendanceSheet) WriteWeekdayRow(sink);
  if (HasCells(print_option)) WriteCellTopRow(sink);
}

void WriteNameLine(PrintSink& sink, std::size_t ordinal, std::string_view name, std::uint16_t print_option) {
  const std::string_view shown = name.substr(0, kNameWidth);
  sink.Write(kIndent);
  sink.Write(RightAligned(std::to_string(ordinal), 2));
  sink.Write("  ");
  sink.Write(shown);
  if (HasCells(print_option)) {
    sink.Write(Spaces(static_cast<std::int16_t>(kNameWidth - static_cast<int>(shown.size()))));
    for (int week = 0; week < 2; ++week) {
      sink.Write(" |");
      for (int day = 0; day < 5; ++day) sink.Write("___|");
    }
  }
  sink.EndLine();
}

}  // namespace

void WriteRosterSheet(PrintSink& sink, std::span<const std::string> names, std::string_view file_name,
                      std::uint16_t print_option, std::string_view date_text) {
  // The sheet is code page 437 text, like the names; the file name is the
  // system's.
  std::string name_part = MessageText(FileNamePart(file_name));
  // A transliteration may be longer than its character ("œ" as "oe").
  if (name_part.size() > kNamePartWidth) name_part.resize(kNamePartWidth);
  sink.Write(kIndent);
  sink.Write(name_part);
  sink.Write(RightAligned(
      date_text, kHeadingWidth - static_cast<int>(kIndent.size()) - static_cast<int>(name_part.size())));
  sink.EndLine();
  sink.EndLine();
  WriteTopRows(sink, print_option);

  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::size_t ordinal = i + 1;
    const bool more_follow = ordinal < names.size();
    WriteNameLine(sink, ordinal, names[i], print_option);
    if (ordinal % kNamesPerPage == 0) {
      if (more_follow) {
        sink.PageBreak();
        WriteTopRows(sink, print_option);
      }
    } else if (ordinal % kNamesPerGroup == 0) {
      sink.EndLine();
      if (more_follow && HasCells(print_option)) WriteCellTopRow(sink);
    }
  }
  if (!names.empty()) sink.PageBreak();
}

base::Result<PrintResult> PrintRosterSheet(host::Printer& printer, AskPrinterOn ask,
                                           std::span<const std::string> names, std::string_view file_name,
                                           std::uint16_t print_option, const host::Clock& clock) {
  std::string title = "Roster";
  const std::string name_part = FileNamePart(file_name);
  if (!name_part.empty()) title += " " + name_part;
  // The spooler shows the title in its lists: no control characters.
  std::replace_if(
      title.begin(), title.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; },
      ' ');
  PrinterSession session(printer, std::move(ask), std::move(title));
  if (!session.CheckPrinter()) return PrintResult::Cancelled;
  WriteRosterSheet(session, names, file_name, print_option, DateText(clock));
  return session.Finish();
}
