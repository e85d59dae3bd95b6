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

  base::Result<void> BeginJob(std::string_view title) override;
  SentBytes Write(std::string_view bytes) override;
  base::Result<void> EndJob() override;
  void AbortJob() override;
  PrinterText TextForm() const override { return PrinterText::Utf8; }
  bool JobOpen() const override { return job_open_; }

  const std::string& Destination() const { return destination_; }

 private:
  struct SpoolerJob;

  // Finds the destination, asks for its capabilities and creates a job.
  base::Result<void> CreateJob();
  // Sends the kept bytes as the job's one document.
  base::Result<void> SendDocument();
  void CancelJob();
  void ReleaseJob();
  // The spooler's words for its last failure, after the name of the
  // destination it concerns (none for the default destination).
  static base::Failure SpoolerFailure(const std::string& destination);

  std::string destination_;
  std::string title_;
  std::string bytes_;
  bool job_open_ = false;
  std::unique_ptr<SpoolerJob> job_;  // null while no job is created
};

}  // namespace host
