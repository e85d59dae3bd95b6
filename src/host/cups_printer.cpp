#include "host/cups_printer.h"

#include <cups/cups.h>
#include <dlfcn.h>
#include <sys/socket.h>

#include <utility>

#include "host/sigpipe_block.h"

namespace host {

namespace {

// The spooler's idea of success for a request: the plain and the
// "successful, but" codes below the first error code.
bool IppSucceeded(ipp_status_t status) { return status < IPP_STATUS_REDIRECTION_OTHER_SITE; }

// The spooler's client library, loaded when the first job is created rather
// than linked: it brings some thirty libraries with it (TLS, Kerberos,
// D-Bus, service discovery), which would cost every start of the program
// several milliseconds and megabytes, whether it prints or not. Loaded
// once, it stays for the rest of the run.
struct CupsLibrary {
  decltype(&cupsGetNamedDest) GetNamedDest = nullptr;
  decltype(&cupsCopyDestInfo) CopyDestInfo = nullptr;
  decltype(&cupsCreateDestJob) CreateDestJob = nullptr;
  decltype(&cupsStartDestDocument) StartDestDocument = nullptr;
  decltype(&cupsWriteRequestData) WriteRequestData = nullptr;
  decltype(&cupsFinishDestDocument) FinishDestDocument = nullptr;
  decltype(&cupsCancelDestJob) CancelDestJob = nullptr;
  decltype(&cupsFreeDestInfo) FreeDestInfo = nullptr;
  decltype(&cupsFreeDests) FreeDests = nullptr;
  decltype(&cupsLastErrorString) LastErrorString = nullptr;
  decltype(&cupsServer) Server = nullptr;
  decltype(&ippPort) Port = nullptr;
  decltype(&httpConnect2) Connect = nullptr;
  decltype(&httpClose) Close = nullptr;
  std::string error;  // why it could not be loaded; empty once loaded
};

template <class F>
bool Bind(void* handle, const char* name, F& function) {
  function = reinterpret_cast<F>(::dlsym(handle, name));
  return function != nullptr;
}

const CupsLibrary& Cups() {
  static const CupsLibrary library = [] {
    CupsLibrary l;
    void* handle = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* why = ::dlerror();
      l.error = std::string("the print spooler's library cannot be loaded: ") + (why != nullptr ? why : "");
      return l;
    }
    const bool bound = Bind(handle, "cupsGetNamedDest", l.GetNamedDest) &&
                       Bind(handle, "cupsCopyDestInfo", l.CopyDestInfo) &&
                       Bind(handle, "cupsCreateDestJob", l.CreateDestJob) &&
                       Bind(handle, "cupsStartDestDocument", l.StartDestDocument) &&
                       Bind(handle, "cupsWriteRequestData", l.WriteRequestData) &&
                       Bind(handle, "cupsFinishDestDocument", l.FinishDestDocument) &&
                       Bind(handle, "cupsCancelDestJob", l.CancelDestJob) &&
                       Bind(handle, "cupsFreeDestInfo", l.FreeDestInfo) &&
                       Bind(handle, "cupsFreeDests", l.FreeDests) &&
                       Bind(handle, "cupsLastErrorString", l.LastErrorString) &&
                       Bind(handle, "cupsServer", l.Server) && Bind(handle, "ippPort", l.Port) &&
                       Bind(handle, "httpConnect2", l.Connect) && Bind(handle, "httpClose", l.Close);
    if (!bound) l = CupsLibrary{.error = "the print spooler's library lacks the destination calls"};
    return l;
  }();
  return library;
}

// Whether the configured print server answers at all. Looking up a
// destination on a server that is not there reports only that the
// destination does not exist, which would send the user looking for the
// wrong fault.
bool ServerAnswers(const CupsLibrary& cups) {
  http_t* http = cups.Connect(cups.Server(), cups.Port(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1,
                              3000, nullptr);
  if (http == nullptr) return false;
  cups.Close(http);
  return true;
}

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

base::Result<void> CupsPrinter::BeginJob(std::string_view title) {
  AbortJob();
  title_ = std::string(title);
  bytes_.clear();
  if (base::Result<void> created = CreateJob(); !created.Ok()) return created;
  job_open_ = true;
  return {};
}

SentBytes CupsPrinter::Write(std::string_view bytes) {
  if (!job_open_) return {.count = 0, .outcome = base::FailureBecause(kNoOpenJob)};
  bytes_.append(bytes);
  return {.count = bytes.size(), .outcome = {}};
}

base::Result<void> CupsPrinter::EndJob() {
  if (!job_open_) return base::FailureBecause(kNoOpenJob);
  // After a failed send the job was cancelled; a new one carries the kept
  // bytes.
  if (job_ == nullptr) {
    if (base::Result<void> created = CreateJob(); !created.Ok()) return created;
  }
  if (base::Result<void> sent = SendDocument(); !sent.Ok()) {
    CancelJob();
    return sent;
  }
  ReleaseJob();
  job_open_ = false;
  bytes_.clear();
  return {};
}

void CupsPrinter::AbortJob() {
  if (job_ != nullptr) CancelJob();
  job_open_ = false;
  bytes_.clear();
}

base::Result<void> CupsPrinter::CreateJob() {
  const CupsLibrary& cups = Cups();
  if (!cups.error.empty()) return base::FailureBecause(cups.error);
  job_ = std::make_unique<SpoolerJob>();
  SpoolerJob* job = job_.get();
  const char* name = destination_.empty() ? nullptr : destination_.c_str();
  job->dest = cups.GetNamedDest(CUPS_HTTP_DEFAULT, name, nullptr);
  if (job->dest == nullptr) {
    base::Failure failure =
        ServerAnswers(cups)
            ? SpoolerFailure(destination_)
            : base::FailureBecause(std::string("the print server ") + cups.Server() + " cannot be reached");
    ReleaseJob();
    return failure;
  }
  job->info = cups.CopyDestInfo(job->http, job->dest);
  if (job->info == nullptr) {
    base::Failure failure = SpoolerFailure(job->dest->name);
    ReleaseJob();
    return failure;
  }
  const ipp_status_t status =
      cups.CreateDestJob(job->http, job->dest, job->info, &job->job_id, title_.c_str(), 0, nullptr);
  if (!IppSucceeded(status) || job->job_id <= 0) {
    base::Failure failure = SpoolerFailure(job->dest->name);
    ReleaseJob();
    return failure;
  }
  return {};
}

base::Result<void> CupsPrinter::SendDocument() {
  const CupsLibrary& cups = Cups();
  // A server that goes away while the document is sent fails the send.
  const SigpipeBlock sigpipe_block;
  SpoolerJob& c = *job_;
  if (cups.StartDestDocument(c.http, c.dest, c.info, c.job_id, title_.c_str(), CUPS_FORMAT_TEXT, 0, nullptr,
                             1) != HTTP_STATUS_CONTINUE) {
    return SpoolerFailure(c.dest->name);
  }
  // The line end after the printout's last page break would begin an empty
  // page in the spooler's text filter, a blank sheet after every printout;
  // the end of the job ends the last page anyway.
  std::string_view document = bytes_;
  if (document.ends_with("\f\r\n")) document.remove_suffix(2);
  if (!document.empty() &&
      cups.WriteRequestData(c.http, document.data(), document.size()) != HTTP_STATUS_CONTINUE) {
    base::Failure failure = SpoolerFailure(c.dest->name);
    // The request must still be ended before the connection can be used to
    // cancel the job.
    cups.FinishDestDocument(c.http, c.dest, c.info);
    return failure;
  }
  if (!IppSucceeded(cups.FinishDestDocument(c.http, c.dest, c.info))) return SpoolerFailure(c.dest->name);
  return {};
}

void CupsPrinter::CancelJob() {
  if (job_ != nullptr && job_->job_id > 0) {
    Cups().CancelDestJob(job_->http, job_->dest, job_->job_id);
  }
  ReleaseJob();
}

void CupsPrinter::ReleaseJob() {
  if (job_ == nullptr) return;
  if (job_->info != nullptr) Cups().FreeDestInfo(job_->info);
  if (job_->dest != nullptr) Cups().FreeDests(1, job_->dest);
  job_.reset();
}

base::Failure CupsPrinter::SpoolerFailure(const std::string& destination) {
  const char* why = Cups().LastErrorString();
  base::Failure failure =
      base::FailureBecause(why != nullptr && *why != '\0' ? why : "the print spooler gave no reason");
  return destination.empty() ? failure : base::FailureAt(destination, std::move(failure));
}

}  // namespace host
