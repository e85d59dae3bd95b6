#pragma once

#include <cstdint>
#include <string_view>

#include "host/printer.h"
#include "print/print_sink.h"
#include "print/printer_session.h"

// Adds count underscores to the line being built; nothing for 0 or less.
void WriteUnderscores(PrintSink& sink, std::int16_t count);

// Writes text centred in 80 columns, (80 - length) / 2 spaces (rounded
// down) before it, and ends the line. A text longer than 80 is written
// whole.
void WriteCentred(PrintSink& sink, std::string_view text);

// Writes the order form after the test line: 56 more lines and a page break.
void WriteOrderForm(PrintSink& sink);

// Prints the order form as one printout: the readiness check, then the
// whole form. Nothing is printed when the user cancels the check. Fails as
// PrinterSession::Finish does.
base::Result<PrintResult> PrintOrderForm(host::Printer& printer, AskPrinterOn ask);
