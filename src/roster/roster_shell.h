#pragma once

// What the roster code needs of the application: the state of the one open
// roster and a few of the application's operations. The application object
// (RosterApp) is a RosterShell; the roster window and the roster commands
// reach it through the framework's global Application, as TheRosterShell().

#include <cstdint>
#include <memory>
#include <string>

#include "host/clock.h"
#include "host/free_space.h"
#include "host/printer.h"
#include "tv/commands.h"
#include "tv/stream/string_collection.h"

// Whether a save wrote the roster file.
enum class SaveOutcome {
  Saved,      // the file now holds the roster
  Cancelled,  // nothing was written: no roster, or the user stopped it
  Failed,     // writing failed; the earlier file, if any, is untouched
};

class RosterShell {
 public:
  RosterShell() = default;
  RosterShell(const RosterShell&) = delete;
  RosterShell& operator=(const RosterShell&) = delete;
  virtual ~RosterShell() = default;

  // The open roster's names; null while no roster is open. The shell holds
  // the list; the roster window releases it when it is destroyed.
  std::unique_ptr<TStringCollection> StudentList;
  // The full path of the roster file the list was read from or last saved
  // to; empty for a new roster until its first successful save.
  std::string FileName;
  // True while the open roster was made by New and has not yet been saved
  // under a file name.
  bool IsNew = false;
  // The kind of sheet chosen last for printing: 0 plain roster, 1 data
  // entry sheet, 2 attendance sheet.
  std::uint16_t PrintOption = 1;

  // Saves the roster to `name` (asking for a name first when
  // `ask_for_name`) and tells whether the file was written.
  virtual SaveOutcome SaveRoster(std::string name, bool ask_for_name) = 0;
  // Brings the enabled commands in step with the roster state.
  virtual void UpdateCommands() = 0;
  // Posts a command event through the program's single posted-event slot.
  virtual void PostCommand(TCommand command) = 0;

  // The operating system's services the roster commands use.
  virtual const host::FreeSpaceSource& FreeSpace() const = 0;
  virtual const host::Clock& Today() const = 0;
  virtual host::Printer& ThePrinter() = 0;
};

// The application as a RosterShell; null when no such application runs.
RosterShell* TheRosterShell();
