#include "roster/open_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "host/file_lock.h"
#include "resources/commands.h"
#include "roster/model/file_names.h"
#include "roster/model/rescue.h"
#include "roster/model/roster_file.h"
#include "roster/roster_commands.h"
#include "roster/roster_window.h"
#include "tv/desktop.h"
#include "tv/file_dialog.h"
#include "tv/message_box.h"
#include "tv/program.h"
#include "tv/stream/buf_stream.h"
#include "tv/stream/memory_stream.h"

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

bool MayReplace(const std::string& path, const std::string& own_file, host::FileCalls& calls) {
  // A name that is not there, or names what the writer refuses anyway (not
  // a regular file, a file that may not be written), needs no question: the
  // refusal's message follows.
  struct stat st {};
  if (calls.Lstat(path, st) != 0) return true;
  if (calls.Stat(path, st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0 ||
      calls.Access(path, W_OK) != 0)
    return true;
  struct stat own {};
  if (!own_file.empty() && calls.Stat(own_file, own) == 0 && own.st_dev == st.st_dev &&
      own.st_ino == st.st_ino)
    return true;
  SplitName split = SplitFileName(path);
  std::string text = HostNameToDisplay(split.name + split.extension) + " already exists. Replace it?";
  return MessageBox(text, mfConfirmation | mfYesButton | mfNoButton | mfFreshInput) == cmYes;
}

namespace {

// A file as a message shows it: its name and extension alone.
std::string ShownName(const std::string& path) {
  SplitName split = SplitFileName(path);
  return HostNameToDisplay(split.name + split.extension);
}

// The lines about the files a write left behind, each after a line break.
std::string LeftBehindLines(const host::WriteResult& result) {
  std::string lines;
  for (const host::LeftFile& left : result.left_behind) {
    lines +=
        left.holds == host::LeftFile::Holds::EarlierBytes ? "\rIts backup copy " : "\rThe unfinished file ";
    lines += ShownName(left.path);
    lines += " could not be removed.";
  }
  return lines;
}

}  // namespace

std::string WriteFailureDetail(const host::WriteResult& result) {
  if (result.Ok()) return LeftBehindLines(result);
  std::string text(1, '\r');
  text += base::AsSentence(result.Error());
  if (result.restoration == host::Restoration::Restored) {
    text += "\rThe file holds its earlier content.";
  } else if (result.restoration == host::Restoration::Failed && result.backup.empty()) {
    text += "\rIts earlier content could not be put back.";
  } else if (result.restoration == host::Restoration::Failed) {
    text += "\rIts earlier content is kept in " + ShownName(result.backup) + ".";
  }
  return text + LeftBehindLines(result);
}

// --- Opening --------------------------------------------------------------------

namespace {

// Runs a file dialog on the desktop and gives back the file name it stands
// for (see ChooseFileName), or the empty string when it ended with a command
// `accepted` refuses.
template <class Accepted>
std::string AskForFileName(std::string_view wildcard, std::string_view title, std::string_view label,
                           std::uint16_t options, Accepted accepted, const ExtensionRule& rule) {
  if (Desktop == nullptr || Application == nullptr) return std::string();
  std::unique_ptr<TFileDialog> dialog = Application->ValidView(
      std::make_unique<TFileDialog>(wildcard, title, label, options, kRosterFileHistory));
  if (!dialog) return std::string();
  TCommand ending = Desktop->ExecView(dialog);
  if (!accepted(ending) || !dialog) return std::string();
  return ChooseFileName(dialog->Directory(), dialog->FileNameChoices(), rule);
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

namespace {

// Reads the roster file `path` to edit it, with the message for a file that
// cannot be read or is damaged; null when nothing can be opened. A roster
// another rollkit holds is opened read-only after the question, or not at
// all.
std::unique_ptr<RosterDocument> LoadWithMessages(const std::string& path) {
  RosterLoadResult result = LoadRosterFile(path, RosterAccess::Edit);
  if (result.outcome == RosterLoadOutcome::HeldElsewhere) {
    if (MessageBox(ShownName(path) + " is open in another rollkit. Open it read-only?",
                   mfConfirmation | mfYesButton | mfNoButton) != cmYes)
      return nullptr;
    result = LoadRosterFile(path, RosterAccess::ReadOnly);
  }
  switch (result.outcome) {
    case RosterLoadOutcome::Unreadable:
    case RosterLoadOutcome::WrongType:
      MessageBox(result.Message(PathForMessage(path)), mfError | mfOKButton);
      return nullptr;
    case RosterLoadOutcome::Damaged:
      MessageBox(result.Message(PathForMessage(path)), mfWarning | mfOKButton);
      break;
    case RosterLoadOutcome::NoList:
    case RosterLoadOutcome::HeldElsewhere:
      // A header and no list: there is nothing to show and nothing to say.
      return nullptr;
    case RosterLoadOutcome::Opened:
      break;
  }
  return std::move(result.document);
}

// Hands `document` to a new roster window on the desktop, titled `title`.
// The window fills the screen but for a border of one cell, and is never
// made smaller than on the 80 x 25 screen the program was made for: on a
// smaller terminal it is fitted to the desktop as if the terminal had shrunk,
// and it takes its full size once the terminal has room.
void ShowRoster(RosterShell& shell, std::unique_ptr<RosterDocument> document, const std::string& title) {
  const TPoint screen = Application->size;
  const TPoint full{std::max(screen.x, 80), std::max(screen.y, 25)};
  TRect bounds(TPoint{0, 0}, full);
  bounds.Grow(-1, -1);
  const bool is_new = document->IsNew;
  // A roster on screen holds its file's lock from every save on.
  document->KeepsLock = true;
  // The commands are set for the roster before its window is built: a
  // button made while its command is greyed out cannot be the current
  // control, and Save, the last one, would leave that place to Cancel, so
  // that Enter closed the window.
  UpdateRosterCommands(document.get());
  RosterWindow* window =
      Desktop->Insert(std::make_unique<RosterWindow>(bounds, title, std::move(document), shell));
  window->PlaceFor(bounds, Desktop->size + (full - screen));
  shell.UpdateCommands();
  // A new roster asks for its first name at once; one that took kept names
  // has its names already.
  if (is_new && window->Document().Count() == 0) shell.PostCommand(cmAddStudent);
}

// The window's title for `document`, whose file is `path`.
std::string TitleOf(const RosterDocument& document, const std::string& path) {
  return RosterWindowTitle(document, ShownName(path));
}

// "3 names not in the file, 1 missing from it", either half alone when the
// other is none.
std::string DifferenceText(const NameDifference& difference) {
  std::string text;
  const auto names = [](int n) { return std::to_string(n) + (n == 1 ? " name" : " names"); };
  if (difference.not_in_file > 0) text = names(difference.not_in_file) + " not in the file";
  if (difference.missing > 0) {
    if (!text.empty()) text += ", ";
    text +=
        (text.empty() ? names(difference.missing) : std::to_string(difference.missing)) + " missing from it";
  }
  return text;
}

// Names each rescue file that is no whole roster file; they are left alone.
void TellDamagedRescueFiles(const RescueSearch& search) {
  for (const std::string& path : search.damaged)
    MessageBox(PathForMessage(path) +
                   " holds names kept when the program was stopped, but it is not a whole roster file. "
                   "It is left as it is.",
               mfWarning | mfOKButton);
}

// Asks the question about the kept names of `search`; true for Yes.
bool AskToOpenKeptNames(RosterShell& shell, const RescueSearch& search, const std::string& shown,
                        const std::string& difference) {
  const std::string text = "Names of " + shown + " were kept when the program was stopped on " +
                           shell.TimeText(search.written.tv_sec) + ": " + difference +
                           ". Open the kept names?";
  return MessageBox(text, mfConfirmation | mfYesButton | mfNoButton) == cmYes;
}

// Offers the names kept in a rescue file for `document`, a roster just read
// from its file (or started for a file that does not exist yet), before its
// window opens. Yes puts them in the document in place of the file's,
// modified, and remembers the rescue file so that the save that writes
// them removes it.
void OfferKeptNames(RosterShell& shell, RosterDocument& document) {
  std::optional<struct timespec> roster_modified;
  if (document.Identity.exists) roster_modified = document.Identity.modification_time;
  RescueSearch search = FindRescueFiles(document.FileName, roster_modified);
  TellDamagedRescueFiles(search);
  if (search.found.path.empty()) return;
  const NameDifference difference = CompareNames(*search.names, document.StudentList());
  // Kept names that are the file's own have nothing to give back.
  if (difference.not_in_file == 0 && difference.missing == 0) return;
  if (!AskToOpenKeptNames(shell, search, ShownName(document.FileName), DifferenceText(difference))) return;
  document.ReplaceNames(std::move(search.names));
  document.Modified = true;
  document.RescueFile = search.found;
}

}  // namespace

void OfferUntitledKeptNames(RosterShell& shell) {
  if (Application == nullptr || Desktop == nullptr || shell.Roster() != nullptr) return;
  RescueSearch search = FindRescueFiles(std::string(), std::nullopt);
  TellDamagedRescueFiles(search);
  if (search.found.path.empty() || search.names->Count() == 0) return;
  const int count = search.names->Count();
  const std::string names = std::to_string(count) + (count == 1 ? " name" : " names");
  if (!AskToOpenKeptNames(shell, search, "Untitled.RST", names)) return;
  auto document = std::make_unique<RosterDocument>();
  document->ReplaceNames(std::move(search.names));
  document->Modified = true;
  document->RescueFile = search.found;
  ShowRoster(shell, std::move(document), "Untitled.RST");
}

std::unique_ptr<RosterDocument> OpenRosterFile() {
  const std::string path = AskForRosterFileName(RosterFileDialog::Open);
  if (path.empty()) return nullptr;
  return LoadWithMessages(path);
}

void NewOrOpenRoster(RosterShell& shell, RosterSource source) {
  if (Application == nullptr || Desktop == nullptr || shell.Roster() != nullptr) return;
  std::unique_ptr<RosterDocument> document;
  std::string title;
  if (source == RosterSource::New) {
    document = std::make_unique<RosterDocument>();
    title = "Untitled.RST";
  } else {
    document = OpenRosterFile();
    if (!document) return;
    OfferKeptNames(shell, *document);
    title = TitleOf(*document, document->FileName);
  }
  ShowRoster(shell, std::move(document), title);
}

void OpenRosterPath(RosterShell& shell, const std::string& path) {
  if (Application == nullptr || Desktop == nullptr || shell.Roster() != nullptr) return;
  const std::string full = AbsolutePath(path);
  std::unique_ptr<RosterDocument> document;
  struct stat st {};
  if (::lstat(full.c_str(), &st) != 0 && errno == ENOENT) {
    // A roster still to be made: new, so that names are asked for at once,
    // and with its file already chosen.
    document = std::make_unique<RosterDocument>();
    document->FileName = full;
    document->FileChosen = true;
  } else {
    document = LoadWithMessages(full);
    if (!document) return;
  }
  OfferKeptNames(shell, *document);
  const std::string title = TitleOf(*document, full);
  ShowRoster(shell, std::move(document), title);
}

// --- Saving ---------------------------------------------------------------------

std::string MergeMessage(const NameMerge& merge) {
  const int added = merge.added_elsewhere;
  const int removed = merge.removed_elsewhere;
  if (added == 0 && removed == 0) return "No names were added or removed elsewhere.";
  std::string text;
  if (added > 0)
    text = std::to_string(added) +
           (added == 1 ? " name added elsewhere was kept" : " names added elsewhere were kept");
  if (removed > 0) {
    if (!text.empty()) text += ", ";
    text += std::to_string(removed);
    if (added == 0) text += removed == 1 ? " name" : " names";
    text += removed == 1 ? " removed elsewhere stays removed" : " removed elsewhere stay removed";
  }
  return text + ".";
}

TCommand AskAboutChangedFile(const std::string& path) {
  static constexpr MessageBoxButton kButtons[] = {
      {"~M~erge", cmMerge}, {"~R~eplace", cmReplace}, {"~C~ancel", cmCancel}};
  return MessageBoxWithButtons(ShownName(path) + " was changed by another program since it was opened.",
                               mfWarning | mfFreshInput, kButtons);
}

namespace {

// The roster window that shows `document`, when there is one.
RosterWindow* WindowOf(const RosterDocument& document) {
  if (Desktop == nullptr) return nullptr;
  RosterWindow* window = FindRosterWindow(*Desktop);
  return window != nullptr && &window->Document() == &document ? window : nullptr;
}

void ShowSaveFailure(const host::WriteResult& result) {
  std::string text = kSaveFailedMessage;
  text += WriteFailureDetail(result);
  MessageBox(text, mfWarning | mfOKButton);
}

// Merge: the names of both sides in the window, a word on what came from
// the other side, and the merged roster saved.
SaveOutcome MergeWithFile(RosterDocument& document, host::FileCalls& calls) {
  const RosterMergeResult merged = MergeRosterFile(document, calls);
  switch (merged.outcome) {
    case MergeOutcome::TooMany:
      MessageBox("Merged, the roster would hold " + std::to_string(merged.count) + " names, more than " +
                     std::to_string(kMaxStudents) + ". Nothing was saved.",
                 mfError | mfOKButton);
      return SaveOutcome::Failed;
    case MergeOutcome::Unreadable:
      MessageBox(ShownName(document.FileName) + " cannot be merged: " + base::AsSentence(merged.why) +
                     "\rNothing was saved.",
                 mfError | mfOKButton);
      return SaveOutcome::Failed;
    case MergeOutcome::Saved:
    case MergeOutcome::SaveFailed:
      break;
  }
  if (RosterWindow* window = WindowOf(document)) window->ShowNames();
  MessageBox(MergeMessage(merged.merge), mfInformation | mfOKButton);
  if (merged.outcome == MergeOutcome::SaveFailed) {
    ShowSaveFailure(merged.save);
    return SaveOutcome::Failed;
  }
  return SaveOutcome::Saved;
}

}  // namespace

SaveOutcome SaveRoster(RosterDocument& document, const host::FreeSpaceSource& free_space,
                       host::FileCalls& calls) {
  if (!CheckDiskSpace(free_space, kSaveWarnKb, kSaveFailKb)) return SaveOutcome::Cancelled;
  std::string name = document.FileName;
  // A new roster asks for its name, unless it was started for a file that
  // did not exist yet; should that file have appeared since, the question
  // before replacing it comes first, and No leads to the dialog. A roster
  // another rollkit holds asks for a new name too.
  // A file chosen at the start that another rollkit has made and holds
  // since is that program's: a name is asked for.
  const bool chosen_free =
      document.FileChosen && !host::LockedElsewhere(name, calls) && MayReplace(name, std::string(), calls);
  const bool ask = document.ReadOnly || (document.IsNew && !chosen_free);
  if (ask) {
    for (;;) {
      name = AskForRosterFileName(RosterFileDialog::Save);
      if (name.empty()) break;
      // A file open in another rollkit is that program's to save.
      if (host::LockedElsewhere(name, calls)) {
        MessageBox(ShownName(name) + " is open in another rollkit.", mfError | mfOKButton);
        continue;
      }
      if (MayReplace(name, document.ReadOnly ? std::string() : document.FileName, calls)) break;
    }
  }
  if (name.empty()) return SaveOutcome::Cancelled;

  // The roster's own file, changed by another program since it was read or
  // last saved: the user chooses between both sides and the screen's.
  if (!document.IsNew && name == document.FileName && RosterFileChanged(document, calls)) {
    switch (AskAboutChangedFile(name)) {
      case cmMerge:
        return MergeWithFile(document, calls);
      case cmReplace:
        break;
      default:
        return SaveOutcome::Cancelled;
    }
  }

  const host::WriteResult result = SaveRosterFile(document, name, calls);
  if (!result.Ok()) {
    // A file chosen before the program started that cannot be written (a
    // directory that does not exist, one the user may not write): the next
    // save asks for a name, so that the names can still be saved somewhere.
    document.FileChosen = false;
    ShowSaveFailure(result);
    return SaveOutcome::Failed;
  }
  if (!result.left_behind.empty())
    MessageBox("The roster is saved." + WriteFailureDetail(result), mfWarning | mfOKButton);
  return SaveOutcome::Saved;
}
