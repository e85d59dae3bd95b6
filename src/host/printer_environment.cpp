/*
 * Turns one optional setting into a concrete printer, testing its text from the most specific form
 * to the least.
 */
#include "host/printer_environment.h"

#include <cstdlib>
#include <string>

#include "host/cups_printer.h"
#include "host/file_printer.h"
#include "host/pdf_printer.h"

namespace host {

std::unique_ptr<Printer> MakePrinter(std::optional<std::string_view> setting) {
  // This test must precede the slash test: "/tmp/out.pdf" passes both and would otherwise become a
  // FilePrinter.
  if (setting && NamesPdfFile(*setting)) return std::make_unique<PdfPrinter>(std::string(*setting));
  if (setting && setting->find('/') != std::string_view::npos) {
    return std::make_unique<FilePrinter>(std::string(*setting));
  }
  return std::make_unique<CupsPrinter>(setting ? std::string(*setting) : std::string());
}

std::unique_ptr<Printer> MakePrinterFromEnvironment() {
  const char* value = std::getenv(kPrinterVariable);
  if (value == nullptr) return MakePrinter(std::nullopt);
  return MakePrinter(std::string_view(value));
}

}  // namespace host
