#pragma once

#include <string>

#include "host/file_writer.h"
#include "host/pdf_layout.h"
#include "host/printer.h"

namespace host {

// A PDF file in the place of a printer: each printout becomes the whole of
// the file, one PDF page for each printed page, its lines in a monospaced
// font on the system's paper (see PrintedPages and RenderPdf). A PDF cannot
// be added to as a device file can, so every job replaces the file; the
// file is written whole or not at all (ReplaceFile), and the bytes of the
// job are the printout's own, in code page 437 (TextForm Raw).
//
// BeginJob is the printer's test: it fails when the drawing libraries or
// the font are not installed, the system's paper setting names no known
// paper, or the file could not be written: the path names a directory or
// anything else that is not a regular file, a file that is not a PDF (a
// file that is neither empty nor begins as a PDF is never replaced), or a
// file or a directory the user may not write. The job's bytes are kept
// until EndJob, which draws the PDF and writes the file; when writing the
// file fails, the job stays open with its PDF, for another EndJob or an
// AbortJob, and the file is as it was.
class PdfPrinter final : public Printer {
 public:
  explicit PdfPrinter(std::string path, FileCalls& calls = SystemFileCalls());
  PdfPrinter(const PdfPrinter&) = delete;
  PdfPrinter& operator=(const PdfPrinter&) = delete;

  bool BeginJob(std::string_view title) override;
  std::size_t Write(std::string_view bytes) override;
  bool EndJob() override;
  void AbortJob() override;
  bool JobOpen() const override { return job_open_; }
  std::string LastError() const override { return last_error_; }

  const std::string& Path() const { return path_; }

 private:
  // Whether the file may be replaced by a PDF; otherwise notes why not.
  bool MayReplace();
  void NoteFileError(const std::string& reason) { last_error_ = path_ + ": " + reason; }

  std::string path_;
  FileCalls& calls_;
  std::string title_;
  PaperSize paper_;
  std::string bytes_;  // the job's printout
  std::string pdf_;    // drawn at the first EndJob of the job
  bool job_open_ = false;
  std::string last_error_;
};

// Whether a printer setting names a PDF file: a value ending in ".pdf", in
// any case.
bool NamesPdfFile(std::string_view setting);

}  // namespace host
