#include "roster/text_export.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "host/error_code.h"
#include "tv/message_box.h"

namespace {

// The buffer of the text file, the size of the roster files' buffer.
constexpr std::size_t kTextBuffer = 1024;

}  // namespace

int WriteNamesAsText(const std::string& path, const TStringCollection& list, FileOutput& output) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return host::HostErrorCode(errno);
  std::string buffer;
  buffer.reserve(kTextBuffer + 258);
  int error = 0;
  for (const std::string& name : list) {
    buffer += name;
    buffer += "\r\n";
    if (buffer.size() >= kTextBuffer) {
      error = output.Write(fd, buffer.data(), buffer.size());
      buffer.clear();
      if (error != 0) break;
    }
  }
  if (error == 0 && !buffer.empty()) error = output.Write(fd, buffer.data(), buffer.size());
  if (error == 0) error = output.Sync(fd);
  int close_error = output.Close(fd);
  if (error == 0) error = close_error;
  return host::HostErrorCode(error);
}

std::string_view ExportFailureMessage(int code) {
  switch (code) {
    case host::kHostDiskFull:
      return "Sorry, this disk is full.";
    case host::kHostWriteProtected:
      return "Sorry, this disk is write-protected.";
    case host::kHostDriveNotReady:
      return "Sorry, drive not ready.";
    default:
      return "Sorry, unable to save file.";
  }
}

void SaveRosterAsText(RosterShell& shell, FileOutput& output) {
  if (!shell.StudentList) return;
  if (!CheckDiskSpace(shell.FreeSpace(), kSaveWarnKb, kSaveFailKb)) return;
  std::string name = AskForTextFileName();
  if (name.empty()) return;
  int code = WriteNamesAsText(name, *shell.StudentList, output);
  if (code != host::kHostOk) MessageBox(ExportFailureMessage(code), mfError | mfOKButton);
}
