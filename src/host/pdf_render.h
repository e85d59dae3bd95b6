#pragma once

// Drawing a printout's pages as a PDF, and the system's paper setting. The
// drawing libraries (cairo for the PDF, pango for the text) and the paper
// library (libpaper) are loaded at run time, on the first call that needs
// them, and stay loaded: they bring some twenty libraries and several
// megabytes with them, which a program that never writes a PDF must not
// pay for at every start.

#include <string>
#include <string_view>
#include <vector>

#include "host/pdf_layout.h"

namespace host {

// The font the pages are set in: monospaced, and holding every character of
// code page 437 and of the names.
inline constexpr const char* kPdfFontFamily = "DejaVu Sans Mono";

// Whether a PDF can be drawn here: the drawing libraries load and the font
// is installed. False with `error` saying what is missing ("cannot write a
// PDF: libpangocairo-1.0-0 is not installed").
bool PdfDrawingAvailable(std::string& error);

// The paper of the system's paper setting, as libpaper reads it: the
// PAPERSIZE variable, else the file PAPERCONF names, else /etc/papersize,
// else libpaper's default. False with `error` saying why when libpaper is
// not installed or the setting names a paper it does not know.
bool SystemPaperSize(PaperSize& paper, std::string& error);

// Draws `pages` as a PDF into `pdf`: one PDF page of `paper` for each page,
// its lines on the grid FitGrid gives for the widest line and the longest
// page, in kPdfFontFamily, black on white. `title` (the system's text; what
// is not UTF-8 in it shows as U+FFFD) is the document's title. False with
// `error` saying why when the libraries cannot be loaded or the drawing
// fails; `pdf` is then empty.
bool RenderPdf(const std::vector<PrintedPage>& pages, const PaperSize& paper, std::string_view title,
               std::string& pdf, std::string& error);

}  // namespace host
