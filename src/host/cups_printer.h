#pragma once

#include <memory>
#include <string>

#include "host/printer.h"

namespace host {

// A destination of the print spooler, reached through its destination
// calls. Each printout is one job of plain text in UTF-8 (TextForm), so that
// the spooler's text filter prints the names right; a form feed starts a new
// page.
//
// BeginJob is the printer's test: it finds the destination, asks for its
// capabilities and creates the job, so it fails when the spooler has no such
// destination, refuses the job or cannot be reached. The job's bytes are
// kept until EndJob and then sent as one document, so the spooler gets the
// printout whole or not at all; a failed send cancels that job, and the
// next EndJob sends the kept bytes again as a new job.
class CupsPrinter final : public Printer {
 public:
  // An empty destination name means the spooler's default destination,
  // which honours LPDEST and PRINTER.
  explicit CupsPrinter(std::string destination);
  ~CupsPrinter() override;
  CupsPrinter(const CupsPrinter&) = delete;
  CupsPrinter& operator=(const CupsPrinter&) = delete;

  bool BeginJob(std::string_view title) override;
  std::size_t Write(std::string_view bytes) override;
  bool EndJob() override;
  void AbortJob() override;
  PrinterText TextForm() const override { return PrinterText::Utf8; }
  bool JobOpen() const override { return job_open_; }
  std::string LastError() const override;

  const std::string& Destination() const { return destination_; }

 private:
  struct SpoolerJob;

  // Finds the destination, asks for its capabilities and creates a job.
  bool CreateJob();
  // Sends the kept bytes as the job's one document.
  bool SendDocument();
  void CancelJob();
  void ReleaseJob();
  // Notes the spooler's words for its last failure, after the name of the
  // destination it concerns (none for the default destination).
  void NoteError(const std::string& destination);

  std::string destination_;
  std::string title_;
  std::string bytes_;
  bool job_open_ = false;
  std::unique_ptr<SpoolerJob> job_;  // null while no job is created
  std::string last_error_;
};

}  // namespace host
