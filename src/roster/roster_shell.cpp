/*
 * Gives the application as a shell, null if it isn't one.
 */
#include "roster/roster_shell.h"

#include "tv/program.h"

RosterShell* TheRosterShell() { return dynamic_cast<RosterShell*>(Application); }
