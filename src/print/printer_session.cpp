#include "print/printer_session.h"

#include <utility>

namespace print {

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
  if (!ask_()) {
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
    last_error_ = printer_.LastError();
    if (!ask_()) {
      cancelled_ = true;
      return false;
    }
  }
}

void PrinterSession::Write(std::string_view text) {
  if (checked_ && !cancelled_) line_.append(text);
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
  if (!checked_ || cancelled_ || finished_) return PrintResult::kCancelled;
  if (!line_.empty()) {
    const bool sent = Send(line_);
    line_.clear();
    if (!sent) return PrintResult::kCancelled;
  }
  while (!printer_.EndJob()) {
    last_error_ = printer_.LastError();
    if (!printer_.JobOpen()) {
      finished_ = true;
      return PrintResult::kFailed;
    }
    if (!ask_()) {
      Cancel();
      return PrintResult::kCancelled;
    }
  }
  finished_ = true;
  return PrintResult::kPrinted;
}

bool PrinterSession::Send(std::string_view bytes) {
  for (;;) {
    bytes.remove_prefix(printer_.Write(bytes));
    if (bytes.empty()) return true;
    last_error_ = printer_.LastError();
    if (!ask_()) {
      Cancel();
      return false;
    }
  }
}

void PrinterSession::Cancel() {
  printer_.AbortJob();
  cancelled_ = true;
}

}  // namespace print
