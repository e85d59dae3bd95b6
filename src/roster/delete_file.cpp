/*
 * Deletes a file the user picks, after a confirmation. DeleteAFile runs the dialogs and passes the
 * chosen path to RemoveWritableFileErrno, whose errno value decides whether it stops or explains
 * the failure and asks again.
 */
#include "roster/delete_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "base/result.h"
#include "host/error_code.h"
#include "roster/open_save.h"
#include "tv/file_dialog.h"
#include "tv/message_box.h"
#include "tv/program.h"

int RemoveWritableFile(const std::string& path) { return host::HostErrorCode(RemoveWritableFileErrno(path)); }

int RemoveWritableFileErrno(const std::string& path) {
  // O_NONBLOCK keeps the test from waiting on a named pipe.
  int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  // Nothing was opened, so there is no descriptor to close. A directory also ends here, since it
  // cannot be opened for writing.
  if (fd < 0) return errno;
  struct stat st {};
  // errno is saved at once, because the close below may overwrite it.
  int error = ::fstat(fd, &st) != 0 ? errno : 0;
  // The superuser can open a file of mode 0444 for writing, so the bits are tested too: 0444 &
  // 0222 is 0 and gives EACCES, while 0644 leaves 0200 and passes.
  if (error == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0) error = EACCES;
  ::close(fd);
  // This can still fail after a successful open, because removing a name needs write permission on
  // its directory.
  if (error == 0 && ::unlink(path.c_str()) != 0) error = errno;
  return error;
}

void DeleteAFile(const std::string& wildcard) {
  if (Application == nullptr) return;
  for (;;) {
    // Reset on each round, so the dialog starts from the wildcard again and not from the name that
    // failed.
    std::string name = wildcard;
    auto dialog = std::make_unique<TFileDialog>(wildcard, "Select a file to delete", "File ~N~ame",
                                                fdOKButton, kRosterFileHistory);
    if (Application->ExecuteDialog(std::move(dialog), &name) == cmCancel) return;
    // Used only in messages; the removal works on name itself.
    std::string shown = PathForMessage(name);
    if (MessageBox("Permanently remove " + shown + "?", mfConfirmation | mfOKCancel | mfFreshInput) != cmOK)
      return;
    const int error = RemoveWritableFileErrno(name);
    if (error == 0) return;
    // The dialog comes back after the reason, for another file or Cancel.
    if (host::HostErrorCode(error) == host::kHostFileNotFound)
      MessageBox("The file " + shown + " does not exist.", mfInformation | mfCancelButton);
    else
      MessageBox("Cannot delete " + shown + ": " + base::AsClause(base::FailureOfErrno(error)) + ".",
                 mfError | mfOKButton);
  }
}
