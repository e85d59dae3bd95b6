#include "host/cups_printer.h"

#include <cups/cups.h>

#include <utility>

#include "host/cp437_text.h"

namespace host {

namespace {

// How long a connection to the spooler may take; the program waits for it
// with the screen standing still.
constexpr int kConnectTimeoutMs = 10000;

// The spooler's idea of success for a request: the plain and the
// "successful, but" codes below the first error code.
bool IppSucceeded(ipp_status_t status) { return status < IPP_STATUS_REDIRECTION_OTHER_SITE; }

}  // namespace

// The spooler's objects of one created job.
struct CupsPrinter::Connection {
  cups_dest_t* dest = nullptr;
  http_t* http = nullptr;
  cups_dinfo_t* info = nullptr;
  int job_id = 0;
};

CupsPrinter::CupsPrinter(std::string destination) : destination_(std::move(destination)) {}

CupsPrinter::~CupsPrinter() { AbortJob(); }

bool CupsPrinter::BeginJob(std::string_view title) {
  AbortJob();
  title_ = std::string(title);
  bytes_.clear();
  if (!CreateJob()) return false;
  job_open_ = true;
  return true;
}

std::size_t CupsPrinter::Write(std::string_view bytes) {
  if (!job_open_) return 0;
  bytes_.append(bytes);
  return bytes.size();
}

bool CupsPrinter::EndJob() {
  if (!job_open_) return false;
  // After a failed send the job was cancelled; a new one carries the kept
  // bytes.
  if (connection_ == nullptr && !CreateJob()) return false;
  if (!SendDocument()) {
    CancelJob();
    return false;
  }
  Disconnect();
  job_open_ = false;
  bytes_.clear();
  return true;
}

void CupsPrinter::AbortJob() {
  if (connection_ != nullptr) CancelJob();
  job_open_ = false;
  bytes_.clear();
}

std::string CupsPrinter::LastError() const { return last_error_; }

bool CupsPrinter::CreateJob() {
  connection_ = std::make_unique<Connection>();
  Connection* connection = connection_.get();
  const char* name = destination_.empty() ? nullptr : destination_.c_str();
  connection->dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name, nullptr);
  if (connection->dest == nullptr) {
    NoteError(destination_.empty() ? std::string("no default destination")
                                   : "no destination " + destination_);
    Disconnect();
    return false;
  }
  char resource[1024];
  connection->http = cupsConnectDest(connection->dest, CUPS_DEST_FLAGS_NONE, kConnectTimeoutMs,
                                     nullptr, resource, sizeof resource, nullptr, nullptr);
  if (connection->http == nullptr) {
    NoteError("cannot connect to " + std::string(connection->dest->name));
    Disconnect();
    return false;
  }
  connection->info = cupsCopyDestInfo(connection->http, connection->dest);
  if (connection->info == nullptr) {
    NoteError("no information on " + std::string(connection->dest->name));
    Disconnect();
    return false;
  }
  const ipp_status_t status =
      cupsCreateDestJob(connection->http, connection->dest, connection->info, &connection->job_id,
                        title_.c_str(), 0, nullptr);
  if (!IppSucceeded(status) || connection->job_id <= 0) {
    NoteError("job refused by " + std::string(connection->dest->name));
    Disconnect();
    return false;
  }
  return true;
}

bool CupsPrinter::SendDocument() {
  Connection& c = *connection_;
  if (cupsStartDestDocument(c.http, c.dest, c.info, c.job_id, title_.c_str(), CUPS_FORMAT_TEXT, 0,
                            nullptr, 1) != HTTP_STATUS_CONTINUE) {
    NoteError("document refused by " + std::string(c.dest->name));
    return false;
  }
  const std::string text = PrintTextToUtf8(bytes_);
  if (!text.empty() &&
      cupsWriteRequestData(c.http, text.data(), text.size()) != HTTP_STATUS_CONTINUE) {
    NoteError("sending to " + std::string(c.dest->name));
    // The request must still be ended before the connection can be used to
    // cancel the job.
    cupsFinishDestDocument(c.http, c.dest, c.info);
    return false;
  }
  if (!IppSucceeded(cupsFinishDestDocument(c.http, c.dest, c.info))) {
    NoteError("document not taken by " + std::string(c.dest->name));
    return false;
  }
  return true;
}

void CupsPrinter::CancelJob() {
  if (connection_ != nullptr && connection_->http != nullptr && connection_->job_id > 0) {
    cupsCancelDestJob(connection_->http, connection_->dest, connection_->job_id);
  }
  Disconnect();
}

void CupsPrinter::Disconnect() {
  if (connection_ == nullptr) return;
  if (connection_->info != nullptr) cupsFreeDestInfo(connection_->info);
  if (connection_->http != nullptr) httpClose(connection_->http);
  if (connection_->dest != nullptr) cupsFreeDests(1, connection_->dest);
  connection_.reset();
}

void CupsPrinter::NoteError(const std::string& what) {
  last_error_ = what + ": " + cupsLastErrorString();
}

}  // namespace host
