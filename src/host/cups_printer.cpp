#include "host/cups_printer.h"

#include <cups/cups.h>

#include <utility>

#include "host/cp437_text.h"

namespace host {

namespace {

// The spooler's idea of success for a request: the plain and the
// "successful, but" codes below the first error code.
bool IppSucceeded(ipp_status_t status) { return status < IPP_STATUS_REDIRECTION_OTHER_SITE; }

}  // namespace

// The spooler's objects of one created job. Every request goes through the
// connection to the configured server (CUPS_SERVER, the client
// configuration or the local default): the destinations it names are its
// own queues, and a destination's advertised address may not be reachable
// from here (a server on a local socket advertises localhost).
struct CupsPrinter::SpoolerJob {
  cups_dest_t* dest = nullptr;
  http_t* http = CUPS_HTTP_DEFAULT;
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
  if (job_ == nullptr && !CreateJob()) return false;
  if (!SendDocument()) {
    CancelJob();
    return false;
  }
  ReleaseJob();
  job_open_ = false;
  bytes_.clear();
  return true;
}

void CupsPrinter::AbortJob() {
  if (job_ != nullptr) CancelJob();
  job_open_ = false;
  bytes_.clear();
}

std::string CupsPrinter::LastError() const { return last_error_; }

bool CupsPrinter::CreateJob() {
  job_ = std::make_unique<SpoolerJob>();
  SpoolerJob* job = job_.get();
  const char* name = destination_.empty() ? nullptr : destination_.c_str();
  job->dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name, nullptr);
  if (job->dest == nullptr) {
    NoteError(destination_.empty() ? std::string("no default destination")
                                   : "no destination " + destination_);
    ReleaseJob();
    return false;
  }
  job->info = cupsCopyDestInfo(job->http, job->dest);
  if (job->info == nullptr) {
    NoteError("no information on " + std::string(job->dest->name));
    ReleaseJob();
    return false;
  }
  const ipp_status_t status =
      cupsCreateDestJob(job->http, job->dest, job->info, &job->job_id, title_.c_str(), 0, nullptr);
  if (!IppSucceeded(status) || job->job_id <= 0) {
    NoteError("job refused by " + std::string(job->dest->name));
    ReleaseJob();
    return false;
  }
  return true;
}

bool CupsPrinter::SendDocument() {
  SpoolerJob& c = *job_;
  if (cupsStartDestDocument(c.http, c.dest, c.info, c.job_id, title_.c_str(), CUPS_FORMAT_TEXT, 0, nullptr,
                            1) != HTTP_STATUS_CONTINUE) {
    NoteError("document refused by " + std::string(c.dest->name));
    return false;
  }
  const std::string text = PrintTextToUtf8(bytes_);
  if (!text.empty() && cupsWriteRequestData(c.http, text.data(), text.size()) != HTTP_STATUS_CONTINUE) {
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
  if (job_ != nullptr && job_->job_id > 0) {
    cupsCancelDestJob(job_->http, job_->dest, job_->job_id);
  }
  ReleaseJob();
}

void CupsPrinter::ReleaseJob() {
  if (job_ == nullptr) return;
  if (job_->info != nullptr) cupsFreeDestInfo(job_->info);
  if (job_->dest != nullptr) cupsFreeDests(1, job_->dest);
  job_.reset();
}

void CupsPrinter::NoteError(const std::string& what) { last_error_ = what + ": " + cupsLastErrorString(); }

}  // namespace host
