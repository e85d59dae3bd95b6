#pragma once

// The program's forms: the status line, the menu bar, the greeting, the help
// screen, the printing options dialog and the default print option. The
// build-time generator stores them under their keys; the program only ever
// reads them back.

#include <memory>

#include "roster/model/setting_record.h"
#include "tv/dialog.h"
#include "tv/menu.h"
#include "tv/status_line.h"
#include "tv/stream/resource_file.h"

std::unique_ptr<TStatusLine> MakeStatusLine();
std::unique_ptr<TMenuBar> MakeMenuBar();
std::unique_ptr<TDialog> MakeGreetScreen();
std::unique_ptr<TDialog> MakeHelpScreen();
std::unique_ptr<TDialog> MakePrintingOptions();
std::unique_ptr<SettingRecord> MakeUserPrintOption();

// Registers every stream type the program uses, in the program's order: the
// framework's dialogs, collections, views and menus, then the program's own.
// Safe to call more than once.
void RegisterProgramTypes();

// Puts every form under its key.
void WriteProgramResources(TResourceFile& resources);

// The program's resource data built in memory, by the same code as the
// data attached to the program: for tests and benchmarks. Registers the
// program's stream types first.
std::unique_ptr<TResourceFile> InMemoryProgramResources();
