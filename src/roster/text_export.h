#pragma once

// The Save as Text File command: the export of the open roster as a plain
// text file for other programs, in the form of roster/model/names_text.h.

#include <string>
#include <string_view>

#include "host/file_writer.h"
#include "roster/model/names_text.h"
#include "roster/open_save.h"
#include "roster/roster_shell.h"
#include "tv/stream/string_collection.h"

// The Save as Text File command: the free-space check, the export dialog
// ("Save Roster as Text File", "*.TXT", OK and Cancel), the name rebuilt to
// the dialog's directory, 8 characters and ".TXT", the question before an
// existing file is replaced (No goes back to the dialog), the writing, and
// the message for a failure, or for a file the writing left behind. Should
// another program change the file (or make one of that name) after the
// dialog or the question, "NAME was changed by another program meanwhile.
// Replace it all the same?" comes before the writing, with Replace and
// Cancel, the default. Does nothing without a list; changes neither the
// roster nor its file.
void SaveRosterAsText(RosterShell& shell, host::FileCalls& calls = host::SystemFileCalls());

// The message for a failed export's result code (not 0).
std::string_view ExportFailureMessage(int code);
