#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "host/printer.h"
#include "print/print_sink.h"

// The question asked whenever the printer does not take a line.
inline constexpr std::string_view kPrinterOnText = "Make sure the Printer is on.";

// Shows kPrinterOnText as a warning with OK and Cancel and returns true when
// the user answered OK. `reason` is the printer's words for why the last try
// failed (code page 437 text, shown on a line of its own); it is empty for
// the first question of a printout. The application passes its message box
// here.
using AskPrinterOn = std::function<bool(std::string_view reason)>;

// How a printout ended.
enum class PrintResult {
  Printed,    // the whole printout reached the printer
  Cancelled,  // the user answered Cancel; the rest of the printout was dropped
  Failed,     // the printer lost the end of the job and cannot send it again
};

// One printout: one job of the printer, from the readiness check to its
// end, with the one rule for failed writes (a stop the printer's StopCheck
// asks for before a line counts as one, with host::kStoppedReason). Each line is sent whole when the
// line ends. When the printer does not take it, the user is asked again; OK
// sends what of the line did not go out, Cancel drops the rest of the
// printout, after which everything written is ignored. A session that is
// destroyed before Finish drops its job.
//
// The text of a line is 8-bit code page 437 and goes to the printer in its
// TextForm; control bytes inside it (a name read from a file may hold a
// form feed, a line feed, an escape) never reach the printer as control
// codes: PrinterBytes says what they become.
class PrinterSession final : public PrintSink {
 public:
  PrinterSession(host::Printer& printer, AskPrinterOn ask, std::string title);
  ~PrinterSession() override;
  PrinterSession(const PrinterSession&) = delete;
  PrinterSession& operator=(const PrinterSession&) = delete;

  // The readiness check, before the first line: asks kPrinterOnText; on OK
  // opens the job and writes the test line, an empty line, asking again (with
  // the printer's reason) and trying again for as long as that fails and the
  // user answers OK. True once the test line went out; it is then the one
  // empty line at the top of the output. False when the user answered
  // Cancel; nothing more is printed then.
  bool CheckPrinter();

  void Write(std::string_view text) override;
  void EndLine() override;
  void PageBreak() override;

  // Ends the job, asking again while the printer does not complete it and
  // can try again. A session that was cancelled, or never checked, prints
  // nothing and gives Cancelled; a printer that lost the end of the job
  // gives Failed, with its reason in LastError.
  PrintResult Finish();

  bool Cancelled() const { return cancelled_; }
  // The printer's words for the last failure of this printout (code page
  // 437 text, as the question shows it); empty when nothing failed.
  const std::string& LastError() const { return last_error_; }

 private:
  // Sends bytes under the retry rule; false once the user cancelled.
  bool Send(std::string_view bytes);
  void Cancel();
  // Takes the printer's words for its last failure.
  void NoteFailure();
  bool Ask() { return ask_(last_error_); }

  host::Printer& printer_;
  AskPrinterOn ask_;
  std::string title_;
  std::string line_;
  bool checked_ = false;
  bool cancelled_ = false;
  bool finished_ = false;
  std::string last_error_;
};
