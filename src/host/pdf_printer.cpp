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

std::string ErrorText(int errno_value) { return std::strerror(errno_value); }

// The directory a file is made in: what comes before its last "/", "." for
// none.
std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The first bytes of the regular file `path`, up to `count`; false with the
// errno value when it cannot be read.
bool ReadStart(const std::string& path, std::size_t count, std::string& start, int& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    error = errno;
    return false;
  }
  start.assign(count, '\0');
  ssize_t got = 0;
  do {
    got = ::read(fd, start.data(), count);
  } while (got < 0 && errno == EINTR);
  error = got < 0 ? errno : 0;
  ::close(fd);
  if (got < 0) return false;
  start.resize(static_cast<std::size_t>(got));
  return true;
}

}  // namespace

bool NamesPdfFile(std::string_view setting) {
  return setting.size() > 4 && ::strncasecmp(setting.data() + setting.size() - 4, ".pdf", 4) == 0;
}

PdfPrinter::PdfPrinter(std::string path, FileCalls& calls) : path_(std::move(path)), calls_(calls) {}

bool PdfPrinter::BeginJob(std::string_view title) {
  AbortJob();
  if (!PdfDrawingAvailable(last_error_) || !SystemPaperSize(paper_, last_error_) || !MayReplace()) {
    return false;
  }
  title_ = std::string(title);
  job_open_ = true;
  return true;
}

std::size_t PdfPrinter::Write(std::string_view bytes) {
  if (!job_open_) return 0;
  bytes_.append(bytes);
  return bytes.size();
}

bool PdfPrinter::EndJob() {
  if (!job_open_) return false;
  if (pdf_.empty() && !RenderPdf(PrintedPages(bytes_), paper_, title_, pdf_, last_error_)) {
    // Drawing the same pages again would fail the same way.
    AbortJob();
    return false;
  }
  // The file may have changed since the job began.
  if (!MayReplace()) return false;
  const WriteResult written = ReplaceFile(path_, pdf_, calls_);
  if (!written.Ok()) {
    NoteFileError(written.Reason());
    return false;
  }
  AbortJob();
  return true;
}

void PdfPrinter::AbortJob() {
  job_open_ = false;
  bytes_.clear();
  pdf_.clear();
}

bool PdfPrinter::MayReplace() {
  struct stat status {};
  if (::stat(path_.c_str(), &status) != 0) {
    if (errno != ENOENT) {
      NoteFileError(ErrorText(errno));
      return false;
    }
    // A new file: its directory must take it.
    if (::access(DirectoryOf(path_).c_str(), W_OK | X_OK) != 0) {
      NoteFileError(ErrorText(errno));
      return false;
    }
    return true;
  }
  if (S_ISDIR(status.st_mode)) {
    NoteFileError(ErrorText(EISDIR));
    return false;
  }
  if (!S_ISREG(status.st_mode)) {
    NoteFileError("It is not a regular file");
    return false;
  }
  // A file without any write bit stays as it is, also for the superuser,
  // as ReplaceFile keeps it.
  if ((status.st_mode & 0222) == 0 || ::access(path_.c_str(), W_OK) != 0) {
    NoteFileError(ErrorText(EACCES));
    return false;
  }
  if (status.st_size == 0) return true;
  std::string start;
  int error = 0;
  if (!ReadStart(path_, kPdfSignature.size(), start, error)) {
    NoteFileError(ErrorText(error));
    return false;
  }
  if (start != kPdfSignature) {
    NoteFileError("the file is not a PDF and is left as it is");
    return false;
  }
  return true;
}

}  // namespace host
