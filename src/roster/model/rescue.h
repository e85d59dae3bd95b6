#pragma once

// The rescue file: at a hang-up or termination signal, the open roster's
// unsaved names are written, in the roster file format, to a new file beside
// the roster's own file (NAME.RST.save), never over the roster file itself
// or any other file. When the roster is opened again, the newest such file
// of the user's own is found and its names can be offered back.

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "host/file_writer.h"
#include "roster/model/roster_document.h"
#include "tv/stream/string_collection.h"

// What writing the rescue file came to: the file written, and every place
// that could not take it before, each with why.
struct RescueResult {
  std::string path;  // the file written; empty when none could be
  // The places that could not take the file, in the order tried, each
  // failure's reason after its place ("/r/: No space left on device");
  // empty when the first place took it.
  std::vector<base::Failure> refused;

  bool Ok() const { return !path.empty(); }
  // The places' reasons as one clause, "PLACE: reason; PLACE: reason"; empty
  // when no place refused the file.
  std::string Refusals() const;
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

// What the search for a roster's rescue files found.
struct RescueSearch {
  // The newest whole rescue file: its path (empty when there is none), the
  // file itself, when it was written, and its names.
  KeptFile found;
  struct timespec written {};
  std::unique_ptr<TStringCollection> names;
  // The rescue files that would count but are not whole roster files.
  std::vector<std::string> damaged;
};

// Looks for the rescue files of the roster file `file_name` (empty: a
// roster that has no file yet, "Untitled.RST.save" in the current
// directory) in the places WriteRescueFile writes them, in its order: the
// roster's own directory, $HOME, $TMPDIR, /tmp; the names NAME.save and
// NAME.save.1, .2 and on. A file counts only when the descriptor opened on
// it (never through a symbolic link, never waiting) is a regular file owned
// by the user whom no one else may write (no 022 bits), and, when the
// roster has a file (`roster_modified`), written after it. A file that
// counts is read as a roster file: the newest whole one is `found`, the
// others that are not whole are `damaged`.
RescueSearch FindRescueFiles(const std::string& file_name,
                             const std::optional<struct timespec>& roster_modified,
                             host::FileCalls& calls = host::SystemFileCalls());

// Removes the rescue file `kept` when its name still stands for the file
// found (the same device and inode, the user's own); another file put in
// its place is left alone.
void RemoveRescueFile(const KeptFile& kept, host::FileCalls& calls = host::SystemFileCalls());

// How the names kept in a rescue file differ from the roster file's: names
// the file does not hold, and names of the file the kept ones lack (equal
// names counted).
struct NameDifference {
  int not_in_file = 0;
  int missing = 0;
};
NameDifference CompareNames(const TStringCollection& kept, const TStringCollection& file);
