/*
 * Switches two opposite command sets by whether a roster is open, then sets the name commands by
 * its count.
 */
#include "roster/roster_commands.h"

#include "resources/commands.h"
#include "roster/model/roster_document.h"
#include "tv/view.h"

void UpdateRosterCommands(const RosterDocument* document) {
  TCommandSet roster;
  roster += cmSaveRoster;
  roster += cmPrintRoster;
  roster += cmSaveAsText;
  TCommandSet no_roster;
  no_roster += cmNewRoster;
  no_roster += cmOpenRoster;
  no_roster += cmDeleteFile;
  if (document == nullptr) {
    TView::EnableCommands(no_roster);
    TView::DisableCommands(roster);
    // Without a document there is no count for the tests below.
    return;
  }
  TView::EnableCommands(roster);
  TView::DisableCommands(no_roster);
  TCommandSet name_commands;
  name_commands += cmEditStudent;
  name_commands += cmDeleteStudent;
  if (document->Count() == 0)
    TView::DisableCommands(name_commands);
  else
    TView::EnableCommands(name_commands);
  // A count past the limit also disables adding; once names are deleted, the next call enables it
  // again.
  if (document->Count() >= kMaxStudents)
    TView::DisableCommand(cmAddStudent);
  else
    TView::EnableCommand(cmAddStudent);
}
