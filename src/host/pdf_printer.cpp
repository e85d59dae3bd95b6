#include "host/pdf_printer.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "host/pdf_render.h"

namespace host {

namespace {

// How every PDF file begins.
constexpr std::string_view kPdfSignature = "%PDF-";

// The directory a file is made in: what comes before its last "/", "." for
// none.
std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The first bytes of the regular file `path`, up to `count`; fails with the
// errno value when it cannot be read.
base::Result<std::string> ReadStart(const std::string& path, std::size_t count) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return base::FailureOfErrno(errno);
  std::string start(count, '\0');
  ssize_t got = 0;
  do {
    got = ::read(fd, start.data(), count);
  } while (got < 0 && errno == EINTR);
  const int error = got < 0 ? errno : 0;
  ::close(fd);
  if (got < 0) return base::FailureOfErrno(error);
  start.resize(static_cast<std::size_t>(got));
  return start;
}

}  // namespace

bool NamesPdfFile(std::string_view setting) {
  return setting.size() > 4 && ::strncasecmp(setting.data() + setting.size() - 4, ".pdf", 4) == 0;
}

PdfPrinter::PdfPrinter(std::string path, FileCalls& calls) : path_(std::move(path)), calls_(calls) {}

base::Result<void> PdfPrinter::BeginJob(std::string_view title) {
  AbortJob();
  if (base::Result<void> drawing = PdfDrawingAvailable(); !drawing.Ok()) return drawing;
  base::Result<PaperSize> paper = SystemPaperSize();
  if (!paper.Ok()) return paper.Error();
  paper_ = std::move(paper).Value();
  if (base::Result<void> may = MayReplace(); !may.Ok()) return may;
  title_ = std::string(title);
  job_open_ = true;
  return {};
}

SentBytes PdfPrinter::Write(std::string_view bytes) {
  if (!job_open_) return {.count = 0, .outcome = base::FailureBecause(kNoOpenJob)};
  bytes_.append(bytes);
  return {.count = bytes.size(), .outcome = {}};
}

base::Result<void> PdfPrinter::EndJob() {
  if (!job_open_) return base::FailureBecause(kNoOpenJob);
  if (pdf_.empty()) {
    base::Result<std::string> drawn = RenderPdf(PrintedPages(bytes_), paper_, title_);
    if (!drawn.Ok()) {
      // Drawing the same pages again would fail the same way.
      AbortJob();
      return drawn.Error();
    }
    pdf_ = std::move(drawn).Value();
  }
  // The file may have changed since the job began.
  if (base::Result<void> may = MayReplace(); !may.Ok()) return may;
  const WriteResult written = ReplaceFile(path_, pdf_, calls_);
  if (!written.Ok()) return FileFailure(written.Error());
  AbortJob();
  return {};
}

void PdfPrinter::AbortJob() {
  job_open_ = false;
  bytes_.clear();
  pdf_.clear();
}

base::Result<void> PdfPrinter::MayReplace() const {
  struct stat status {};
  if (::stat(path_.c_str(), &status) != 0) {
    if (errno != ENOENT) return FileFailure(base::FailureOfErrno(errno));
    // A new file: its directory must take it.
    if (::access(DirectoryOf(path_).c_str(), W_OK | X_OK) != 0)
      return FileFailure(base::FailureOfErrno(errno));
    return {};
  }
  if (S_ISDIR(status.st_mode)) return FileFailure(base::FailureOfErrno(EISDIR));
  if (!S_ISREG(status.st_mode)) return FileFailure(base::FailureBecause("It is not a regular file"));
  // A file without any write bit stays as it is, also for the superuser,
  // as ReplaceFile keeps it.
  if ((status.st_mode & 0222) == 0 || ::access(path_.c_str(), W_OK) != 0) {
    return FileFailure(base::FailureOfErrno(EACCES));
  }
  if (status.st_size == 0) return {};
  const base::Result<std::string> start = ReadStart(path_, kPdfSignature.size());
  if (!start.Ok()) return FileFailure(start.Error());
  if (*start != kPdfSignature)
    return FileFailure(base::FailureBecause("the file is not a PDF and is left as it is"));
  return {};
}

}  // namespace host
