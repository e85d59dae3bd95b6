#include "print/printer_session.h"

#include <utility>

#include "print/print_text.h"

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kPageBreak = "\f\r\n";

}  // namespace

PrinterSession::PrinterSession(host::Printer& printer, AskPrinterOn ask, std::string title)
    : printer_(printer), ask_(std::move(ask)), title_(std::move(title)) {}

PrinterSession::~PrinterSession() {
  if (checked_ && !finished_ && !cancelled_) printer_.AbortJob();
}

bool PrinterSession::CheckPrinter() {
  last_error_.clear();
  if (!Ask()) {
    cancelled_ = true;
    return false;
  }
  // The bytes of the test line that did go out stay out, so that a retry
  // never makes more than the one empty line.
  std::string_view rest = kLineEnd;
  for (;;) {
    if (printer_.BeginJob(title_)) {
      rest.remove_prefix(printer_.Write(rest));
      if (rest.empty()) {
        checked_ = true;
        return true;
      }
      printer_.AbortJob();
    }
    NoteFailure();
    if (!Ask()) {
      cancelled_ = true;
      return false;
    }
  }
}

void PrinterSession::Write(std::string_view text) {
  if (checked_ && !cancelled_) line_.append(PrinterBytes(text, printer_.TextForm()));
}

void PrinterSession::EndLine() {
  if (!checked_ || cancelled_) return;
  line_.append(kLineEnd);
  Send(line_);
  line_.clear();
}

void PrinterSession::PageBreak() {
  if (!checked_ || cancelled_) return;
  line_.append(kPageBreak);
  Send(line_);
  line_.clear();
}

PrintResult PrinterSession::Finish() {
  if (!checked_ || cancelled_ || finished_) return PrintResult::Cancelled;
  if (!line_.empty()) {
    const bool sent = Send(line_);
    line_.clear();
    if (!sent) return PrintResult::Cancelled;
  }
  while (!printer_.EndJob()) {
    NoteFailure();
    if (!printer_.JobOpen()) {
      finished_ = true;
      return PrintResult::Failed;
    }
    if (!Ask()) {
      Cancel();
      return PrintResult::Cancelled;
    }
  }
  finished_ = true;
  return PrintResult::Printed;
}

bool PrinterSession::Send(std::string_view bytes) {
  for (;;) {
    // A stop asked for between two lines is a failure of the printer's
    // like any other: the question comes with its reason, and OK goes on.
    const bool stopped = printer_.StopRequested();
    if (!stopped) bytes.remove_prefix(printer_.Write(bytes));
    if (bytes.empty()) return true;
    if (stopped)
      last_error_ = host::kStoppedReason;
    else
      NoteFailure();
    if (!Ask()) {
      Cancel();
      return false;
    }
  }
}

void PrinterSession::NoteFailure() { last_error_ = MessageText(printer_.LastError()); }

void PrinterSession::Cancel() {
  printer_.AbortJob();
  cancelled_ = true;
}
