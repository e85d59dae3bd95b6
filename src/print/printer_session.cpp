#include "print/printer_session.h"

#include <algorithm>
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
    if (base::Result<void> begun = printer_.BeginJob(title_); !begun.Ok()) {
      NoteFailure(begun.Error());
    } else {
      const host::SentBytes sent = printer_.Write(rest);
      rest.remove_prefix(std::min(sent.count, rest.size()));
      if (sent.Ok() && rest.empty()) {
        checked_ = true;
        return true;
      }
      printer_.AbortJob();
      if (!sent.Ok()) NoteFailure(sent.Error());
    }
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

base::Result<PrintResult> PrinterSession::Finish() {
  if (!checked_ || cancelled_ || finished_) return PrintResult::Cancelled;
  if (!line_.empty()) {
    const bool sent = Send(line_);
    line_.clear();
    if (!sent) return PrintResult::Cancelled;
  }
  for (base::Result<void> ended = printer_.EndJob(); !ended.Ok(); ended = printer_.EndJob()) {
    NoteFailure(ended.Error());
    if (!printer_.JobOpen()) {
      finished_ = true;
      return ended.Error();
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
    if (printer_.StopRequested()) {
      NoteFailure(base::FailureBecause(host::kStoppedReason));
    } else {
      const host::SentBytes sent = printer_.Write(bytes);
      bytes.remove_prefix(std::min(sent.count, bytes.size()));
      if (sent.Ok() && bytes.empty()) return true;
      if (!sent.Ok()) NoteFailure(sent.Error());
    }
    if (!Ask()) {
      Cancel();
      return false;
    }
  }
}

void PrinterSession::NoteFailure(const base::Failure& failure) {
  last_error_ = MessageText(base::AsClause(failure));
}

void PrinterSession::Cancel() {
  printer_.AbortJob();
  cancelled_ = true;
}
