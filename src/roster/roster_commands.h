#pragma once

// The command-enabling rule: which commands make sense for the roster state.

class RosterDocument;

// With no roster (null): New, Open and Delete a File enabled; Save, Print
// and Save as Text File disabled; Add, Edit and Delete left as they were.
// With a roster: the other way round, and Edit and Delete only with a name
// to work on, and Add greyed out while the roster holds exactly 100 names.
void UpdateRosterCommands(const RosterDocument* document);
