#pragma once

// The command-enabling rule: which commands make sense for the roster state.

#include "tv/stream/string_collection.h"

// With no roster (null): New, Open and Delete a File enabled; Save, Print
// and Save as Text File disabled; Add, Edit and Delete left as they were.
// With a roster: the other way round, and Edit and Delete only with a name
// to work on, and Add only below 100 names.
void UpdateRosterCommands(const TStringCollection* list);
