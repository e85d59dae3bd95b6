#pragma once

// Opening and saving rosters: the New and Open commands that hand a roster
// to a new roster window, the Save command, and the free-space check that
// saving shares with the text export.
//
// Saving replaces the roster file whole or not at all (host::ReplaceFile):
// a save that fails half-way leaves the earlier file as it was.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/file_writer.h"
#include "host/free_space.h"
#include "roster/model/roster_document.h"
#include "roster/roster_shell.h"
#include "tv/stream/string_collection.h"

// Asks "NAME already exists. Replace it?" (Yes and No) when `path` names an
// existing regular file, one the user may write, that is not `own_file` (the
// roster's own file; empty for none). True when there is nothing to ask or
// the answer is Yes; a file the writer will refuse is not asked about. The
// file is looked at through `calls`.
bool MayReplace(const std::string& path, const std::string& own_file,
                host::FileCalls& calls = host::SystemFileCalls());

// The lines a write adds to its message, each after a line break: for a
// failure, why ("It is not a regular file.", or the system's text for the
// error, "Input/output error."), and after a failed write in place whether
// the old content could be put back or where it is kept; after a failure or
// a success, each file the write made and could not remove ("Its backup copy
// .P1.RST.a1b2c3 could not be removed."). Empty for a success that left
// nothing behind.
std::string WriteFailureDetail(const host::WriteResult& result);

// Checks the free space of the filesystem that holds the current directory
// before a save or an export. Above `warn_kb` kilobytes it returns true at
// once. Otherwise it shows the warning "Disk space is very low.", the free
// kilobytes and " KBytes free.", and, below `fail_kb`, "Saving to THIS disk
// may fail.", with OK and Cancel, and returns false only for Cancel (or
// Esc). When the system cannot tell the free space, it returns true without
// a message: the save itself reports a failure.
bool CheckDiskSpace(const host::FreeSpaceSource& free_space, int warn_kb, int fail_kb);

// The roster file's open dialog, then the reading of the file chosen
// (LoadRosterFile). Gives the roster read, with FileName its full path; or
// null when the dialog was cancelled, the file could not be read (with a
// message naming it and the system's reason), is not a roster file (with the
// wrong-file-type message) or holds a header and no list (without a
// message). A damaged file whose list ends early gives the names read whole,
// after a message telling how many of its names could be read.
std::unique_ptr<RosterDocument> OpenRosterFile();

// Where the roster of NewOrOpenRoster comes from.
enum class RosterSource { New, File };

// New and Open: makes an empty roster (New: IsNew, no FileName, title
// "Untitled.RST") or opens a roster file (File: the title is the file's name
// and extension), and hands it to a new roster window on the desktop; the
// commands are then brought up to date, and for a new roster cmAddStudent is
// posted, so that the first name is asked for at once. Does nothing while a
// roster is open, or when no file was opened.
void NewOrOpenRoster(RosterShell& shell, RosterSource source);

// Opening a roster (New aside) takes its file's lock (RosterAccess::Edit);
// a roster another rollkit holds asks "NAME is open in another rollkit.
// Open it read-only?" (Yes, the default, and No): Yes opens it read-only,
// its title ending in " (read-only)"; No opens nothing. Then, when the
// user's own rescue file of the roster is found that was written after the
// roster file (FindRescueFiles) and whose names differ from the file's, it
// is offered: "Names of NAME were kept when the program was stopped on DATE
// TIME: 3 names not in the file, 1 missing from it. Open the kept names?"
// (Yes, the default, and No). Yes opens the kept names under the roster's
// own name, modified, and the save that writes them removes the rescue
// file; No opens the file as it is and leaves the rescue file. A rescue file
// that is no whole roster file is named in a message and left alone.
//
// Opens the roster file `path` in a new roster window, as Open does with a
// file chosen in its dialog (made absolute; a damaged file's message, a file
// that cannot be read or is no roster file named in a message and not
// opened). A file that does not exist starts a new roster for it instead:
// the name entry opens at once, as for New, and the first Save writes that
// file without asking for a name. Does nothing while a roster is open.
void OpenRosterPath(RosterShell& shell, const std::string& path);

// At the program's start, with no roster named to open: the newest rescue
// file of a roster that had no file yet (Untitled.RST.save, see
// FindRescueFiles) is offered back: "Names of Untitled.RST were kept when
// the program was stopped on DATE TIME: 3 names. Open the kept names?" (Yes,
// the default, and No). Yes opens them as a new roster, modified; the save
// that writes them removes the rescue file. A rescue file that is no whole
// roster file is named in a message and left alone. Does nothing while a
// roster is open.
void OfferUntitledKeptNames(RosterShell& shell);

// Saves `document`: to its FileName, or, while it is new, to the name asked
// for in the save dialog (a new roster started for a file of its own, by
// OpenRosterPath, is saved to that file; should the file exist by then, the
// replace question comes first and No leads to the dialog; should the save
// fail, the next one asks for a name). Cancelled when the user cancels the free-space
// warning or the dialog; Failed, after the message "The Save has failed,
// your file may be damaged." (and the detail of WriteFailureDetail), when
// the file could not be written, in which case the earlier file and the
// document are untouched; Saved otherwise, and the document is then marked
// saved to that file (SaveRosterFile); should the write have left a file
// behind that it could not remove, a message says "The roster is saved."
// and names it. A name from the dialog that names
// another existing file is saved to only after MayReplace; No goes back to
// the dialog.
//
// A roster another rollkit holds (ReadOnly) asks for a name as a new one
// does. A name from the dialog whose file another rollkit holds is refused
// with "NAME is open in another rollkit." and the dialog comes again. Before
// the roster's own file is written, it is checked to be the file read or
// last saved (RosterFileChanged); if another program changed it, the user
// is asked (AskAboutChangedFile): Merge merges both sides' names into the
// window and saves them (MergeRosterFile) and tells what came from the other
// side (MergeMessage), or says why nothing was saved (Failed); Replace
// writes the screen's roster over the file; Cancel writes nothing
// (Cancelled).
SaveOutcome SaveRoster(RosterDocument& document, const host::FreeSpaceSource& free_space,
                       host::FileCalls& calls = host::SystemFileCalls());

// The question before a save over the roster file `path` that another
// program changed: "NAME was changed by another program since it was
// opened." with Merge (Alt+M, the default), Replace (Alt+R) and Cancel
// (Esc). Gives cmMerge, cmReplace or cmCancel.
TCommand AskAboutChangedFile(const std::string& path);

// What a merge tells: "2 names added elsewhere were kept, 1 removed
// elsewhere stays removed.", either half alone when the other is none, or
// "No names were added or removed elsewhere.".
std::string MergeMessage(const NameMerge& merge);

// The roster file dialogs: Open ("Open a Roster File ( .RST)", "Select a
// .RST file", Open and Cancel; any ending but Cancel accepted; the extension
// typed or chosen kept) and Save ("Save Roster", "Roster Name ( 8 char max )",
// OK and Cancel; only cmFileOpen accepted; the extension made ".RST"). Both
// list "*.RST" and share the history list kRosterFileHistory. Gives the
// rebuilt file name, or the empty string when cancelled.
enum class RosterFileDialog { Open, Save };
std::string AskForRosterFileName(RosterFileDialog which);
// The text export's dialog ("Save Roster as Text File", "*.TXT", OK and
// Cancel, only cmFileOpen accepted), its name rebuilt with ".TXT".
std::string AskForTextFileName();

// The free-space thresholds of saving and exporting, in kilobytes.
inline constexpr int kSaveWarnKb = 8;
inline constexpr int kSaveFailKb = 4;

// The texts of the messages saving shows; those of opening are the
// document's (roster/model/roster_document.h).
inline constexpr char kSaveFailedMessage[] = "The Save has failed, your file may be damaged.";

// The history list that all the roster file dialogs share.
inline constexpr std::uint8_t kRosterFileHistory = 100;
