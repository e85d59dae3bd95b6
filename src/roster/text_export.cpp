#include "roster/text_export.h"

#include "host/error_code.h"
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
  do {
    name = AskForTextFileName();
  } while (!name.empty() && !MayReplace(name, std::string(), calls));
  if (name.empty()) return;
  host::WriteResult result = WriteNamesAsText(name, roster->StudentList(), calls);
  if (!result.Ok()) {
    MessageBox(std::string(ExportFailureMessage(result.Code())) + WriteFailureDetail(result),
               mfError | mfOKButton);
  } else if (!result.left_behind.empty()) {
    MessageBox("The text file is saved." + WriteFailureDetail(result), mfWarning | mfOKButton);
  }
}
