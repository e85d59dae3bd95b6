#pragma once

// The export of the open roster as a plain text file for other programs: one
// line per name, in list order, each the name's bytes exactly as stored and
// ended by carriage return and line feed; no header, no trailer. An empty
// roster gives an empty file.

#include <string>
#include <string_view>

#include "roster/open_save.h"
#include "roster/roster_shell.h"
#include "tv/stream/string_collection.h"

// Writes the names of `list` to the text file `path`, which is made, or
// emptied and replaced when it exists. The lines go out through a buffer;
// the writing stops at the first failure, and the last buffer, the flush to
// the disk and the closing are checked like every write. Returns the host's
// result code (0 success, 101 disk full, 150 write-protected, 152 drive not
// ready, another non-zero code for any other failure).
int WriteNamesAsText(const std::string& path, const TStringCollection& list,
                     FileOutput& output = SystemFileOutput());

// The Save as Text File command: the free-space check, the export dialog
// ("Save Roster as Text File", "*.TXT", OK and Cancel), the name rebuilt to
// the dialog's directory, 8 characters and ".TXT", the writing, and the
// message for a failure. Does nothing without a list; changes neither the
// roster nor its file.
void SaveRosterAsText(RosterShell& shell, FileOutput& output = SystemFileOutput());

// The message for a failed export's result code (not 0).
std::string_view ExportFailureMessage(int code);
