#include "roster/text_export.h"

#include "host/error_code.h"
#include "host/file_identity.h"
#include "resources/commands.h"
#include "roster/model/file_names.h"
#include "tv/file_list_model.h"
#include "tv/message_box.h"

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

void SaveRosterAsText(RosterShell& shell, host::FileCalls& calls) {
  const RosterDocument* roster = shell.Roster();
  if (roster == nullptr) return;
  if (!CheckDiskSpace(shell.FreeSpace(), kSaveWarnKb, kSaveFailKb)) return;
  std::string name;
  host::FileNow asked;
  for (;;) {
    name = AskForTextFileName();
    if (name.empty()) return;
    asked = host::ReadFileNow(name, calls);
    if (MayReplace(name, std::string(), calls)) break;
  }
  // The file as it was when the user chose to replace it (or found none):
  // what another program wrote there meanwhile is not overwritten without
  // a word. A file that could not be read either time cannot be judged; the
  // writing tells of its own failure.
  const host::FileNow now = host::ReadFileNow(name, calls);
  if (asked.Ok() && now.Ok() && !now.identity.Same(asked.identity)) {
    static constexpr MessageBoxButton kButtons[] = {{"~R~eplace", cmReplace}, {"~C~ancel", cmCancel}};
    const SplitName split = SplitFileName(name);
    const std::string text = HostNameToDisplay(split.name + split.extension) +
                             " was changed by another program meanwhile. Replace it all the same?";
    if (MessageBoxWithButtons(text, mfWarning | mfFreshInput, kButtons, 1) != cmReplace) return;
  }
  host::WriteResult result = WriteNamesAsText(name, roster->StudentList(), calls);
  if (!result.Ok()) {
    MessageBox(std::string(ExportFailureMessage(result.Code())) + WriteFailureDetail(result),
               mfError | mfOKButton);
  } else if (!result.left_behind.empty()) {
    MessageBox("The text file is saved." + WriteFailureDetail(result), mfWarning | mfOKButton);
  }
}
