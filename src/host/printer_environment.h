#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "host/printer.h"

namespace host {

// The name of the environment variable that chooses the printer.
inline constexpr const char* kPrinterVariable = "ROLLKIT_PRINTER";

// The printer a setting names: a value ending in ".pdf" (in any case) is a
// PDF file that each printout replaces (PdfPrinter); another value with a
// "/" is the path of a printer device or plain file (FilePrinter); another
// value names a spooler destination; no value, or an empty one, means the
// spooler's default destination (CupsPrinter).
std::unique_ptr<Printer> MakePrinter(std::optional<std::string_view> setting);

// MakePrinter for the value of ROLLKIT_PRINTER, read once when called; the
// program calls it at start.
std::unique_ptr<Printer> MakePrinterFromEnvironment();

}  // namespace host
