#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "host/clock.h"
#include "host/printer.h"
#include "print/print_sink.h"
#include "print/printer_session.h"

// Writes a roster sheet after the test line: the heading line (the name part
// of file_name, and date_text ending in column 73), an empty line, the top
// rows of the kind, then each name's line numbered from 1, with an empty
// line after every fifth name and a page of 40 names, each later page
// beginning with the top rows again; a final page break when there is a
// name. print_option is one of the po values (any other prints like
// poDataEntrySheet). Names are 8-bit text; a name longer than 20 characters
// is cut to 20 on the sheet.
void WriteRosterSheet(PrintSink& sink, std::span<const std::string> names, std::string_view file_name,
                      std::uint16_t print_option, std::string_view date_text);

// Prints a roster sheet as one printout, after the options dialog has ended
// with OK: the readiness check, then the sheet with today's date from clock.
// Nothing is printed when the user cancels the check. Fails as
// PrinterSession::Finish does.
base::Result<PrintResult> PrintRosterSheet(host::Printer& printer, AskPrinterOn ask,
                                           std::span<const std::string> names, std::string_view file_name,
                                           std::uint16_t print_option, const host::Clock& clock);
