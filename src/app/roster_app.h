#pragma once

// RosterApp: the application object. It reads its forms from the resource
// data it was given, dispatches the commands of the menus, the status line
// and the roster window, keeps the enabled commands in step with the roster,
// and runs the quit sequence. It is the RosterShell of the roster windows it
// builds; the open roster belongs to the roster window on the desktop.

#include <cstdint>
#include <memory>
#include <string>

#include "base/result.h"
#include "host/clock.h"
#include "host/free_space.h"
#include "host/printer.h"
#include "roster/open_save.h"
#include "roster/roster_shell.h"
#include "tv/program.h"
#include "tv/stream/resource_file.h"

class RosterWindow;

// What the status line says while a printout that has gone on for half a
// second goes on.
inline constexpr char kPrintingSign[] = "Printing... Esc stops it.";

class RosterApp : public TApplication, public RosterShell {
 public:
  // The services the program uses from the operating system; borrowed, they
  // must outlive the application.
  struct Services {
    const host::FreeSpaceSource& free_space;
    const host::Clock& clock;
    host::Printer& printer;
  };

  // Builds the screen from `resources` (which must hold every form; see
  // CheckProgramResources), reads the default print option and shows the
  // greeting (ShowGreeting) before it returns.
  RosterApp(Terminal& terminal, std::unique_ptr<TResourceFile> resources, Services services);
  ~RosterApp() override;

  void HandleEvent(TEvent& event) override;
  // The status line and the menu bar from the resources. Final: the
  // constructor builds them (InitViews), and a call from a constructor
  // reaches no override of a subclass.
  std::unique_ptr<TView> InitStatusLine(TRect bounds) final;
  std::unique_ptr<TView> InitMenuBar(TRect bounds) final;
  // The quit sequence: the views are asked whether they may close; a
  // refusal keeps the program running unchanged.
  void QuitRequested() override;
  // A hang-up or termination signal: an open roster with unsaved changes is
  // written to a rescue file first (see RescueFile()).
  void OnTerminate(int signal_number) override;

  // Runs the greeting dialog modally on the desktop. Not virtual: the
  // constructor calls it.
  void ShowGreeting();

  // The application's own operations.
  virtual void NewOrOpenRoster(RosterSource source);
  // Opens the roster file given on the command line, or starts a new roster
  // for it when it does not exist (OpenRosterPath).
  void OpenRosterAtStart(const std::string& path);
  virtual void SaveRosterAsText();
  virtual void PrintRoster();
  virtual void PrintOrderForm();
  virtual void ShowHelp();
  virtual void DeleteFileCommand();

  // RosterShell.
  RosterDocument* Roster() override;
  SaveOutcome SaveRoster(RosterDocument& document) override;
  void UpdateCommands() override;
  void PostCommand(TCommand command) override;
  const host::FreeSpaceSource& FreeSpace() const override { return services_.free_space; }
  // The printout's date ("Mon, Dec 21 2026") and the time ("14:05").
  std::string TimeText(std::time_t when) const override;

  // After the greeting, when no roster was named to open: the names kept
  // from an untitled roster at a hang-up are offered back
  // (OfferUntitledKeptNames).
  void OfferKeptNamesAtStart();

  // The kind of sheet chosen last for printing: 0 plain roster, 1 data
  // entry sheet, 2 attendance sheet. Read from the resources at start.
  std::uint16_t PrintOption = 1;

  // The path of the rescue file written at a hang-up, or empty.
  const std::string& RescueFile() const { return rescue_file_; }
  // What went wrong writing the rescue file, or empty.
  const std::string& RescueError() const { return rescue_error_; }

  // Loads a stored object of type T; null when the key is missing or the
  // object is of another type.
  template <class T>
  std::unique_ptr<T> LoadResource(std::string_view key) {
    if (!resources_) return nullptr;
    std::unique_ptr<TStreamable> object = resources_->Get(key);
    auto* typed = dynamic_cast<T*>(object.get());
    if (typed == nullptr) return nullptr;
    (void)object.release();
    return std::unique_ptr<T>(typed);
  }

 private:
  // The open roster window, or null.
  RosterWindow* TheRosterWindow() const;
  // Runs a stored dialog on the desktop and returns how it ended.
  TCommand RunStoredDialog(std::string_view key);

  std::unique_ptr<TResourceFile> resources_;
  Services services_;
  std::string rescue_file_;
  std::string rescue_error_;
};

// Checks that resource data holds every form the program reads; fails
// saying what is wrong.
base::Result<void> CheckProgramResources(TResourceFile& resources);
