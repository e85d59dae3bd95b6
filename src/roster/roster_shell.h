#pragma once

// What the roster window and the roster commands need of the application: a
// few of its operations and the host services they use. The application
// (RosterApp) is a RosterShell and hands itself to every roster window it
// builds; tests hand in a stand-in. The roster itself is no part of the
// shell: the roster window owns its document.

#include <ctime>
#include <string>

#include "host/free_space.h"
#include "tv/commands.h"

class RosterDocument;

// Whether a save wrote the roster file.
enum class SaveOutcome {
  Saved,      // the file now holds the roster
  Cancelled,  // nothing was written: the user stopped it
  Failed,     // writing failed; the earlier file, if any, is untouched
};

class RosterShell {
 public:
  RosterShell() = default;
  RosterShell(const RosterShell&) = delete;
  RosterShell& operator=(const RosterShell&) = delete;
  virtual ~RosterShell() = default;

  // The open roster: the document of the roster window on the desktop, or
  // null while none is open.
  virtual RosterDocument* Roster() = 0;
  // Saves `document` to its FileName, asking for a name first while it is
  // new, and tells whether the file was written.
  virtual SaveOutcome SaveRoster(RosterDocument& document) = 0;
  // Brings the enabled commands in step with the roster state.
  virtual void UpdateCommands() = 0;
  // Posts a command event through the program's single posted-event slot.
  virtual void PostCommand(TCommand command) = 0;
  // The free space of the disk that saving and exporting check first.
  virtual const host::FreeSpaceSource& FreeSpace() const = 0;
  // `when` as the program writes a moment in its messages: its usual date
  // and the time of day.
  virtual std::string TimeText(std::time_t when) const = 0;
};
