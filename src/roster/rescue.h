#pragma once

// The rescue file: at a hang-up or termination signal, the open roster's
// unsaved names are written, in the roster file format, to a file beside the
// roster's own file (NAME.RST.save), never over the roster file itself.

#include <string>

#include "tv/stream/string_collection.h"

struct RescueResult {
  std::string path;   // the file written; empty when none could be
  std::string error;  // why nothing was written; empty on success
};

// Writes `list` to the rescue file for the roster file `file_name`: its path
// with ".save" added, or "Untitled.RST.save" in the current directory for a
// roster that has no file yet. When that name is taken, ".save.1", ".save.2"
// and so on are tried; an existing file is never replaced. The file is
// flushed to the disk before the function returns.
RescueResult WriteRescueFile(const TStringCollection& list, const std::string& file_name);
