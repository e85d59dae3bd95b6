#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "host/printer.h"
#include "print/print_sink.h"

namespace print {

// The question asked whenever the printer does not take a line.
inline constexpr std::string_view kPrinterOnText = "Make sure the Printer is on.";

// Shows kPrinterOnText as a warning with OK and Cancel and returns true when
// the user answered OK. The application passes its message box here.
using AskPrinterOn = std::function<bool()>;

// How a printout ended.
enum class PrintResult {
  kPrinted,    // the whole printout reached the printer
  kCancelled,  // the user answered Cancel; the rest of the printout was dropped
  kFailed,     // the printer lost the end of the job and cannot send it again
};

// One printout: one job of the printer, from the readiness check to its
// end, with the one rule for failed writes. Each line is sent whole when the
// line ends. When the printer does not take it, the user is asked again; OK
// sends what of the line did not go out, Cancel drops the rest of the
// printout, after which everything written is ignored. A session that is
// destroyed before Finish drops its job.
class PrinterSession final : public PrintSink {
 public:
  PrinterSession(host::Printer& printer, AskPrinterOn ask, std::string title);
  ~PrinterSession() override;
  PrinterSession(const PrinterSession&) = delete;
  PrinterSession& operator=(const PrinterSession&) = delete;

  // The readiness check, before the first line: asks kPrinterOnText; on OK
  // opens the job and writes the test line, an empty line, asking again and
  // trying again for as long as that fails and the user answers OK. True
  // once the test line went out; it is then the one empty line at the top
  // of the output. False when the user answered Cancel; nothing more is
  // printed then.
  bool CheckPrinter();

  void Write(std::string_view text) override;
  void EndLine() override;
  void PageBreak() override;

  // Ends the job, asking again while the printer does not complete it and
  // can try again. A session that was cancelled, or never checked, prints
  // nothing and gives kCancelled.
  PrintResult Finish();

  bool cancelled() const { return cancelled_; }
  // The printer's words for the last failure of this printout, for a log.
  const std::string& last_error() const { return last_error_; }

 private:
  // Sends bytes under the retry rule; false once the user cancelled.
  bool Send(std::string_view bytes);
  void Cancel();

  host::Printer& printer_;
  AskPrinterOn ask_;
  std::string title_;
  std::string line_;
  bool checked_ = false;
  bool cancelled_ = false;
  bool finished_ = false;
  std::string last_error_;
};

}  // namespace print
