#include "roster/open_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "resources/commands.h"
#include "roster/file_names.h"
#include "roster/roster_file.h"
#include "roster/roster_window.h"
#include "tv/desktop.h"
#include "tv/file_dialog.h"
#include "tv/message_box.h"
#include "tv/program.h"
#include "tv/stream/buf_stream.h"
#include "tv/stream/memory_stream.h"

// --- FileOutput ---------------------------------------------------------------

int FileOutput::Write(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    ssize_t written = ::write(fd, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return EIO;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

int FileOutput::Sync(int fd) { return ::fsync(fd) == 0 ? 0 : errno; }

int FileOutput::Close(int fd) {
  // A close interrupted by a signal has still released the descriptor on
  // this system, so it is not retried.
  return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
}

FileOutput& SystemFileOutput() {
  static FileOutput output;
  return output;
}

// --- Replacing a file ---------------------------------------------------------

namespace {

// The creation mode of a new file: 0666 less the process's umask.
mode_t CreationMode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

// Flushes a directory's entries (the rename) to the disk. A filesystem that
// cannot flush a directory (EINVAL) has nothing more to give.
int SyncDirectory(const std::string& directory) {
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
  ::close(fd);
  return error;
}

}  // namespace

int ReplaceFileContent(const std::string& path, std::string_view bytes, FileOutput& output) {
  std::string target = path;
  struct stat link_st {};
  if (::lstat(path.c_str(), &link_st) == 0 && S_ISLNK(link_st.st_mode)) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) != nullptr) target = resolved;
  }

  mode_t mode = CreationMode();
  struct stat st {};
  bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists) {
    if (!S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    if ((st.st_mode & 0222) == 0) return EACCES;
    if (::access(target.c_str(), W_OK) != 0) return errno;
    mode = st.st_mode & 07777;
  } else if (errno != ENOENT) {
    return errno;
  }

  std::size_t slash = target.rfind('/');
  std::string directory = slash == std::string::npos ? "./" : target.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string temp = directory + "." + base + ".XXXXXX";
  std::vector<char> temp_name(temp.begin(), temp.end());
  temp_name.push_back('\0');
  int fd = ::mkostemp(temp_name.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  temp.assign(temp_name.data());

  int error = ::fchmod(fd, mode) == 0 ? 0 : errno;
  // The owner can only be kept where the system allows it (the superuser, or
  // a group the user belongs to); elsewhere the file becomes the user's own,
  // as any file the user writes anew.
  if (error == 0 && exists && (st.st_uid != ::geteuid() || st.st_gid != ::getegid())) {
    if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
      // Not allowed here: the new file stays the user's own.
    }
  }
  if (error == 0) error = output.Write(fd, bytes.data(), bytes.size());
  if (error == 0) error = output.Sync(fd);
  int close_error = output.Close(fd);
  if (error == 0) error = close_error;
  if (error == 0 && ::rename(temp.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    return error;
  }
  return SyncDirectory(directory);
}

// --- The free-space check -----------------------------------------------------

bool CheckDiskSpace(const host::FreeSpaceSource& free_space, int warn_kb, int fail_kb) {
  char cwd[PATH_MAX];
  std::string directory = ::getcwd(cwd, sizeof cwd) != nullptr ? std::string(cwd) : std::string(".");
  std::optional<std::uint64_t> bytes = free_space.FreeBytes(directory);
  if (!bytes) return true;
  std::uint64_t free_kb = *bytes / 1024;
  if (warn_kb < 0 || free_kb > static_cast<std::uint64_t>(warn_kb)) return true;
  std::string text = "Disk space is very low.\r" + std::to_string(free_kb) + " KBytes free.\r";
  if (fail_kb > 0 && free_kb < static_cast<std::uint64_t>(fail_kb)) text += "Saving to THIS disk may fail.";
  return MessageBox(text, mfWarning | mfOKButton | mfCancelButton) != cmCancel;
}

// --- Messages -------------------------------------------------------------------

std::string CannotOpenMessage(std::string_view path, std::string_view reason) {
  return "Cannot open " + std::string(path) + ".\r" + std::string(reason);
}

std::string DamagedFileMessage(int read_count, int stored_count) {
  if (stored_count <= 0) return "This roster file is damaged: none of its names could be read.";
  return "This roster file is damaged: " + std::to_string(read_count) + " of its " +
         std::to_string(stored_count) + (stored_count == 1 ? " name" : " names") + " could be read.";
}

// --- Opening --------------------------------------------------------------------

namespace {

// The name `path` gets under `rule`, whole: its last part in `directory`,
// with the typed extension kept or replaced, and nothing cut.
std::string WholeName(const std::string& directory, std::string_view path, const ExtensionRule& rule) {
  SplitName parts = SplitFileName(path);
  if (parts.name.empty() && parts.extension.empty()) return std::string();
  return directory + parts.name + (rule.keeps_typed() ? parts.extension : rule.extension());
}

// Runs a file dialog on the desktop and gives back the file name it stands
// for, or the empty string when it ended with a command `accepted` refuses.
// The name acted on is the one the user chose: an entry picked from the
// list by its own bytes, a typed name by its UTF-8 form and then its code
// page 437 form, each taken whole when a regular file of that name (under
// `rule`) is in the dialog's directory, such as a rescue file NAME.RST.save.
// Only when none is there is the name rebuilt to 8 and 4 characters.
template <class Accepted>
std::string AskForFileName(std::string_view wildcard, std::string_view title, std::string_view label,
                           std::uint16_t options, Accepted accepted, const ExtensionRule& rule) {
  if (Desktop == nullptr || Application == nullptr) return std::string();
  std::unique_ptr<TFileDialog> dialog = Application->ValidView(
      std::make_unique<TFileDialog>(wildcard, title, label, options, kRosterFileHistory));
  if (!dialog) return std::string();
  TCommand ending = Desktop->ExecView(dialog.get());
  if (!accepted(ending)) return std::string();
  const std::vector<std::string> choices = dialog->FileNameChoices();
  for (const std::string& choice : choices) {
    const std::string whole = WholeName(dialog->Directory(), choice, rule);
    struct stat st {};
    if (!whole.empty() && ::stat(whole.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return whole;
  }
  return RebuildFileName(dialog->Directory(), choices.front(), rule);
}

}  // namespace

std::string AskForRosterFileName(RosterFileDialog which) {
  if (which == RosterFileDialog::Open)
    return AskForFileName(
        "*.RST", "Open a Roster File ( .RST)", "Select a .RST file", fdOpenButton,
        [](TCommand ending) { return ending != cmCancel; }, ExtensionRule::KeepTyped());
  return AskForFileName(
      "*.RST", "Save Roster", "Roster Name ( 8 char max )", fdOKButton,
      [](TCommand ending) { return ending == cmFileOpen; }, ExtensionRule::Replace(".RST"));
}

std::string AskForTextFileName() {
  return AskForFileName(
      "*.TXT", "Save Roster as Text File", "Roster Name ( 8 char max )", fdOKButton,
      [](TCommand ending) { return ending == cmFileOpen; }, ExtensionRule::Replace(".TXT"));
}

bool OpenRosterFile(std::unique_ptr<TStringCollection>& list, std::string& path) {
  path = AskForRosterFileName(RosterFileDialog::Open);
  if (path.empty()) return false;
  RosterLoadResult result = LoadRosterFile(path);
  switch (result.outcome) {
    case RosterLoadOutcome::Unreadable:
    case RosterLoadOutcome::WrongType:
      MessageBox(result.Message(HostNameToDisplay(path)), mfError | mfOKButton);
      path.clear();
      return false;
    case RosterLoadOutcome::Damaged:
      MessageBox(result.Message(HostNameToDisplay(path)), mfWarning | mfOKButton);
      break;
    case RosterLoadOutcome::NoList:
      // A header and no list: the file counts as opened, but there is nothing
      // to show and nothing to say.
      list.reset();
      return true;
    case RosterLoadOutcome::Opened:
      break;
  }
  list = result.document->TakeStudentList();
  return true;
}

void NewOrOpenRoster(RosterShell& shell) {
  if (Application == nullptr || Desktop == nullptr) return;
  TRect bounds = Application->GetExtent();
  bounds.Grow(-1, -1);
  shell.StudentList.reset();

  std::string title;
  if (shell.IsNew) {
    shell.FileName.clear();
    title = "Untitled.RST";
    auto list = std::make_unique<TStringCollection>(kNewRosterLimit, kNewRosterDelta);
    list->SetDuplicates(false);
    shell.StudentList = std::move(list);
  } else {
    std::string path;
    if (OpenRosterFile(shell.StudentList, path)) {
      shell.FileName = path;
      title = HostNameToDisplay(SplitFileName(path).name + SplitFileName(path).extension);
    }
  }
  if (!shell.StudentList) return;

  RosterListData.List = shell.StudentList.get();
  shell.UpdateCommands();
  Desktop->Insert(std::make_unique<RosterWindow>(bounds, title));
  if (shell.IsNew) shell.PostCommand(cmAddStudent);
}

// --- Saving ---------------------------------------------------------------------

SaveOutcome SaveRoster(RosterShell& shell, std::string name, bool ask_for_name, FileOutput& output) {
  if (!shell.StudentList) return SaveOutcome::Cancelled;
  if (!CheckDiskSpace(shell.FreeSpace(), kSaveWarnKb, kSaveFailKb)) return SaveOutcome::Cancelled;
  if (ask_for_name) name = AskForRosterFileName(RosterFileDialog::Save);
  if (name.empty()) return SaveOutcome::Cancelled;

  const int error = WriteRosterFileAt(name, *shell.StudentList, output).error;
  if (error != 0) {
    MessageBox(kSaveFailedMessage, mfWarning | mfOKButton);
    return SaveOutcome::Failed;
  }
  shell.FileName = name;
  shell.IsNew = false;
  return SaveOutcome::Saved;
}
