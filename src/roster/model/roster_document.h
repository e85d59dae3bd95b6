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
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "host/file_identity.h"
#include "host/file_lock.h"
#include "host/file_writer.h"
#include "roster/model/undo_history.h"
#include "tv/stream/string_collection.h"

// The most names a roster takes through Add, and the most characters of a
// name entered there. Files may hold more of either; they are read as they
// are.
inline constexpr int kMaxStudents = 100;
inline constexpr int kMaxNameLength = 30;
// A new roster's list: capacity 45, growth step 15.
inline constexpr int kNewRosterLimit = 45;
inline constexpr int kNewRosterDelta = 15;

// How many names a roster holds, as the roster window's frame shows it:
// "0 names", "1 name", "23 names", "100 names: full", and past the limit
// (a file written by another program) "104 names: more than 100".
std::string NameCountText(int count);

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

// A file found by its name, remembered as the file it was then (device and
// inode), so that nothing put in its place later is taken for it.
struct KeptFile {
  std::string path;  // empty for none
  dev_t device = 0;
  ino_t inode = 0;
};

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
  // Modified are cleared, and the names as they are are the saved ones for
  // Undo and Redo.
  void MarkSaved(std::string path);

  // --- Undo and redo ------------------------------------------------------------
  // Every change of the names that the user can take back is one step of the
  // history: the window records its Add, Edit and Delete with RecordStep,
  // and a change made by a function that changes the list in any way (a
  // paste, a merge with the file) is put between BeginStep and EndStep.

  // Keeps the names as they are now, for the EndStep that follows.
  void BeginStep();
  // Compares the names with those kept by BeginStep and records the
  // difference as one step described by `description` ("names merged with
  // the file"). Returns whether anything changed; a step that changed
  // nothing is not recorded. Without a BeginStep before it, does nothing.
  bool EndStep(std::string description);
  // Records a change already made to the list: `removed` went out of it and
  // `added` came in.
  void RecordStep(std::string description, std::vector<std::string> removed, std::vector<std::string> added);
  // Takes back the last step and gives its description, or nothing when
  // there is nothing to undo. Modified is cleared when the names are back
  // as they were last saved or read, and set otherwise.
  std::optional<std::string> Undo();
  // Does the last step undone again, as Undo takes one back.
  std::optional<std::string> Redo();
  // The roster's file no longer holds names the history had (kept names
  // took the file's place, another program wrote the file): no undo or
  // redo clears Modified until the next save.
  void ForgetSavedNames() { history_.ForgetSaved(); }
  const UndoHistory& History() const { return history_; }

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

  // What is known of the roster's file, so that a save can tell whether
  // another program changed it since: the file as it was read or last
  // written (none for a new roster, nor for a document made from names),
  // and its names then, the common
  // ground of a merge with what the file holds now.
  host::FileIdentity Identity;
  std::vector<std::string> NamesRead;
  // The lock on the file while the roster is open on screen; not held for a
  // new roster, for a roster another rollkit holds, or on a filesystem that
  // takes no locks.
  host::FileLock Lock;
  // True for a roster open on screen: every save that writes a file takes
  // the lock on it (the save replaces the file, and the lock stays with the
  // old one).
  bool KeepsLock = false;
  // True while the roster's file is held by another rollkit: the roster was
  // opened without the lock, and Save asks for a new name as for a new
  // roster.
  bool ReadOnly = false;
  // The rescue file whose kept names this roster took in place of its
  // file's; removed by the first save that writes them (SaveRosterFile).
  KeptFile RescueFile;

  // Makes `names` (not null) the roster's list in place of the one it had,
  // as when kept names are taken back; the Modified mark is the caller's,
  // and no undo comes back to the file's names (ForgetSavedNames).
  void ReplaceNames(std::unique_ptr<TStringCollection> names);

 private:
  std::unique_ptr<TStringCollection> names_;
  UndoHistory history_;
  // The names BeginStep kept, until its EndStep.
  std::optional<std::vector<std::string>> step_start_;
};

// --- Reading and writing roster files -----------------------------------------

// What reading a roster file came to.
enum class RosterLoadOutcome {
  Opened,         // the whole list was read
  Damaged,        // the file ends or fails inside the list: the names read whole
  NoList,         // a roster file header and no list behind it
  WrongType,      // not a roster file
  Unreadable,     // the file could not be read at all (missing, no permission, not a
                  // regular file, a device error)
  HeldElsewhere,  // RosterAccess::Edit only: another rollkit holds the file's
                  // lock; nothing was read
};

// What a roster file is read for.
enum class RosterAccess {
  Read,      // to look at: export, print; no lock is asked for
  Edit,      // to change and save it: the file's lock is taken before it is
             // read (the document holds it), unless another rollkit holds it
  ReadOnly,  // to change and save it under another name, while another
             // rollkit holds the file: read without the lock, ReadOnly set
};

struct RosterLoadResult {
  RosterLoadOutcome outcome = RosterLoadOutcome::Unreadable;
  // The roster, for Opened and Damaged; null otherwise. Its FileName is the
  // path read.
  std::unique_ptr<RosterDocument> document;
  // Unreadable: why: the system's error, or "It is not a regular file" for a
  // pipe or a device.
  base::Failure why;
  // Damaged: the names the file says it holds (0 when it ends before saying)
  // and the names read whole.
  int stored_count = 0;
  int read_count = 0;

  // What to tell a person, with the file shown as `shown_path`: the
  // cannot-open, wrong-file-type or damaged-file message, "This roster file
  // holds no list of names." for NoList, "NAME is open in another rollkit."
  // for HeldElsewhere, the empty text for Opened.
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

// Reads the roster file `path` for `access`. Only a regular file is read,
// opened without waiting, so that a named pipe or a terminal cannot hold the
// caller up; the file is judged by the descriptor opened, so that nothing
// put in its place after a look at the name can be read instead. The
// document keeps the file's identity and its names (Identity, NamesRead),
// and for Edit the lock (see host::LockFile), taken before the bytes are
// read. The stream types 502 and 51 must be registered
// (RegisterProgramTypes, or RegisterSettingRecord and RegisterObjects).
RosterLoadResult LoadRosterFile(const std::string& path, RosterAccess access = RosterAccess::Read,
                                host::FileCalls& calls = host::SystemFileCalls());

// Reads a roster from `bytes`, the content of the file `path`, as
// LoadRosterFile does; the document's Identity is left empty.
RosterLoadResult ParseRosterBytes(const std::string& path, std::string_view bytes);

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
// document is marked saved to `path` (MarkSaved), its names and the file's
// identity are kept as the file's (NamesRead, Identity), and with KeepsLock
// the lock moves to the file written (ReadOnly is set should another rollkit
// have taken it meanwhile, and cleared otherwise); a rescue file whose names
// the roster took (RescueFile) is removed. On failure the document is left as
// it was.
RosterSaveResult SaveRosterFile(RosterDocument& document, const std::string& path,
                                host::FileCalls& calls = host::SystemFileCalls());

// --- Two programs on one roster ---------------------------------------------------

// True when the roster's file is still the one it was read from or last
// saved to (Identity: the same device, inode, size, change time and
// checksum). A new roster, which has no file yet, and a roster whose file
// was never read or written here (no Identity) are never changed. A file
// that is gone counts as changed; one that cannot be read now (a failing
// disk, no permission) is not judged, and counts as unchanged.
bool RosterFileChanged(const RosterDocument& document, host::FileCalls& calls = host::SystemFileCalls());

// The three-way merge of a roster's names: `base` as read, `disk` as the
// file holds them now, `screen` as edited. A name added on either side is
// kept, a name removed on either side is removed (an Edit is a removal and
// an addition); equal names are counted, so that a list that allows them
// keeps as many as each side meant. `names` comes sorted by character codes.
struct NameMerge {
  std::vector<std::string> names;
  int added_elsewhere = 0;    // names the merge adds to the screen's
  int removed_elsewhere = 0;  // names of the screen's the merge removes
};
NameMerge MergeNames(const std::vector<std::string>& base, const std::vector<std::string>& disk,
                     const std::vector<std::string>& screen);

// What merging with the file and saving came to.
enum class MergeOutcome {
  Saved,       // the merged names are the document's and the file's
  TooMany,     // the merge would pass kMaxStudents names (and hold more than
               // either side): nothing was changed or written
  Unreadable,  // the file can no longer be read as a whole roster: nothing
               // was changed or written (`reason` says why)
  SaveFailed,  // the document holds the merged names, still modified; the
               // file is as the other program left it (`save` says why)
};
struct RosterMergeResult {
  MergeOutcome outcome = MergeOutcome::Unreadable;
  NameMerge merge;    // the names are moved into the document for Saved and SaveFailed
  int count = 0;      // how many names the merge gave
  base::Failure why;  // Unreadable: why the file could not be merged
  RosterSaveResult save;
};

// Merges the document's names with what its file holds now (MergeNames, with
// NamesRead as the base), puts the merged names into the document's list and
// saves them to its file (SaveRosterFile). The file read becomes the
// document's known file (Identity, NamesRead) once its names are merged in,
// so that a save after a failed one needs no second merge. The merge is one
// step of the document's undo history ("names merged with the file").
RosterMergeResult MergeRosterFile(RosterDocument& document, host::FileCalls& calls = host::SystemFileCalls());
