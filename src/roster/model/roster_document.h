#pragma once

// RosterDocument: the one open roster, its names and what is known about its
// file, with no terminal and no view. The roster window owns the document of
// the roster it shows; the command line reads, changes and saves rosters
// through the same type and the same file functions.
//
// Names are 8-bit text in the roster's code page (code page 437), as stored
// in roster files; converting typed or command-line text is the caller's
// business.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/file_writer.h"
#include "tv/stream/string_collection.h"

// The most names a roster takes through Add, and the most characters of a
// name entered there. Files may hold more of either; they are read as they
// are.
inline constexpr int kMaxStudents = 100;
inline constexpr int kMaxNameLength = 30;
// A new roster's list: capacity 45, growth step 15.
inline constexpr int kNewRosterLimit = 45;
inline constexpr int kNewRosterDelta = 15;

// What became of a name offered to RosterDocument::AddName.
enum class AddNameResult {
  Added,        // the name is in the list, in its sorted place
  Empty,        // no characters: nothing to add
  TooLong,      // more than kMaxNameLength characters
  Unprintable,  // a control character (below 0x20), which no name typed in
                // the roster window can hold and which would break a text
                // export's lines
  Duplicate,    // an equal name is in the list already
  Full,         // the roster holds kMaxStudents names or more
};

// A short English sentence for a refusal ("The name is empty."), or the empty
// text for Added.
std::string_view AddNameMessage(AddNameResult result);

class RosterDocument {
 public:
  // A new roster: an empty list (capacity 45, step 15, equal names refused),
  // no file name, IsNew set, not modified.
  RosterDocument();
  // A roster read from the file `file_name`: `names` as read (in stored
  // order), IsNew clear, not modified. A null list counts as an empty one.
  RosterDocument(std::unique_ptr<TStringCollection> names, std::string file_name);
  RosterDocument(const RosterDocument&) = delete;
  RosterDocument& operator=(const RosterDocument&) = delete;

  // The names, kept sorted by character codes (a file's own order stays as
  // read until names are added). Never null.
  TStringCollection& StudentList() { return *names_; }
  const TStringCollection& StudentList() const { return *names_; }
  int Count() const { return names_->Count(); }

  // Adds `name` by the rules of the roster window's Add: 1 to 30 characters
  // of printable text, not equal to a name in the list, and fewer than 100
  // names held. The name is taken as given: not trimmed, not checked for
  // the "Last, First" form. Sets Modified when the name went in.
  AddNameResult AddName(std::string_view name);

  // Marks the roster as saved to `path`: FileName takes it, IsNew and
  // Modified are cleared.
  void MarkSaved(std::string path);

  // The full path of the roster file the names were read from or last saved
  // to; empty for a new roster until its first successful save.
  std::string FileName;
  // True while the roster was made by New and has not been saved under a
  // file name.
  bool IsNew = true;
  // True when the names changed since the roster was made, read or saved.
  bool Modified = false;
  // True for a new roster started for a file that did not exist yet (a
  // roster file named on the command line): FileName is that file, and the
  // first save writes it without asking for a name.
  bool FileChosen = false;

 private:
  std::unique_ptr<TStringCollection> names_;
};

// --- Reading and writing roster files -----------------------------------------

// What reading a roster file came to.
enum class RosterLoadOutcome {
  Opened,      // the whole list was read
  Damaged,     // the file ends or fails inside the list: the names read whole
  NoList,      // a roster file header and no list behind it
  WrongType,   // not a roster file
  Unreadable,  // the file could not be read at all (missing, no permission, not a
               // regular file, a device error)
};

struct RosterLoadResult {
  RosterLoadOutcome outcome = RosterLoadOutcome::Unreadable;
  // The roster, for Opened and Damaged; null otherwise. Its FileName is the
  // path read.
  std::unique_ptr<RosterDocument> document;
  // Unreadable: the system's text for the error, or "It is not a regular
  // file." for a pipe or a device.
  std::string reason;
  // Damaged: the names the file says it holds (0 when it ends before saying)
  // and the names read whole.
  int stored_count = 0;
  int read_count = 0;

  // What to tell a person, with the file shown as `shown_path`: the
  // cannot-open, wrong-file-type or damaged-file message, "This roster file
  // holds no list of names." for NoList, the empty text for Opened.
  std::string Message(std::string_view shown_path) const;
};

// The texts of the messages about a roster file that cannot be opened whole.
inline constexpr char kWrongFileTypeMessage[] =
    "This does not appear to be the right file type forCLASSROLLKIT.";
// "Cannot open " + path + "." + CR + the reason (the system's text for its
// error, or "It is not a regular file." for a pipe or a device).
std::string CannotOpenMessage(std::string_view path, std::string_view reason);
// "This roster file is damaged: " + read + " of its " + stored + " names
// could be read." (or, when the file ends before telling how many names it
// holds, "...damaged: none of its names could be read."; when every name was
// read and only the end is missing, "...damaged: its end is missing, but all
// of its " + stored + " names were read.").
std::string DamagedFileMessage(int read_count, int stored_count);

// Reads the roster file `path`. Only a regular file is opened, for reading
// only, so that a named pipe or a terminal cannot make the caller wait. The
// stream types 502 and 51 must be registered (RegisterProgramTypes, or
// RegisterSettingRecord and RegisterObjects).
RosterLoadResult LoadRosterFile(const std::string& path);

// What writing a roster file came to: the host's one result of a write
// (the step that failed, its errno value, the program's result code, and
// after a failed write in place whether the old bytes went back).
using RosterSaveResult = host::WriteResult;

// Makes `names` in the roster file format the whole content of the file
// `path`, or leaves the file as it was (host::ReplaceFile). Touches no
// document.
RosterSaveResult WriteRosterFileAt(const std::string& path, const TStringCollection& names,
                                   host::FileCalls& calls = host::SystemFileCalls());

// Saves the document's names to `path` (WriteRosterFileAt); on success the
// document is marked saved to `path` (MarkSaved), on failure it is left as
// it was.
RosterSaveResult SaveRosterFile(RosterDocument& document, const std::string& path,
                                host::FileCalls& calls = host::SystemFileCalls());
