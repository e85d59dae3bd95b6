#pragma once

// The rescue file: at a hang-up or termination signal, the open roster's
// unsaved names are written, in the roster file format, to a new file beside
// the roster's own file (NAME.RST.save), never over the roster file itself
// or any other file.

#include <string>

#include "host/file_writer.h"
#include "tv/stream/string_collection.h"

struct RescueResult {
  std::string path;  // the file written; empty when none could be
  std::string
      error;  // why nothing was written, or why the first places could not take it; empty when the first did
};

// Writes `list` to the rescue file for the roster file `file_name`: its path
// with ".save" added, or "Untitled.RST.save" in the current directory for a
// roster that has no file yet. When that name is taken, ".save.1", ".save.2"
// and so on are tried. When the directory cannot take the file (it is full,
// read-only or gone), the same name is tried in $HOME, then in $TMPDIR, then
// in /tmp. The file is made exclusively (never over a file, never through a
// link) with mode 0600, or the roster file's own mode where that is
// stricter, and is flushed to the disk before the function returns.
RescueResult WriteRescueFile(const TStringCollection& list, const std::string& file_name,
                             host::FileCalls& calls = host::SystemFileCalls());
