#pragma once

#include <string>

#include "host/printer.h"

namespace host {

// A printer device (such as /dev/usb/lp0) or a plain file. Each job opens
// the path for appending, creating a plain file when there is none, and
// closes it at the end; the bytes go out untranslated. Opening per job lets
// a printer that was off when the program started work once it is on.
class FilePrinter final : public Printer {
 public:
  explicit FilePrinter(std::string path);
  ~FilePrinter() override;
  FilePrinter(const FilePrinter&) = delete;
  FilePrinter& operator=(const FilePrinter&) = delete;

  bool BeginJob(std::string_view title) override;
  std::size_t Write(std::string_view bytes) override;
  bool EndJob() override;
  void AbortJob() override;
  bool JobOpen() const override { return job_open_; }
  std::string LastError() const override;

  const std::string& path() const { return path_; }

 private:
  bool Open();
  void Close();
  void NoteError(const char* what, int errno_value);

  std::string path_;
  int fd_ = -1;
  bool job_open_ = false;
  std::string last_error_;
};

}  // namespace host
