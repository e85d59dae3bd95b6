#pragma once

// The program's command numbers, shared by its resources (menus, status
// line), the roster window and the application. The framework's own
// commands (cmQuit 1, cmMenu 3, cmClose 4, cmOK 10, cmCancel 11, cmYes 12,
// cmNo 13, cmDefault 14, cmFileOpen 800) keep their framework values.

#include "tv/commands.h"

inline constexpr TCommand cmNewRoster = 30;
inline constexpr TCommand cmOpenRoster = 31;
inline constexpr TCommand cmSaveRoster = 32;
inline constexpr TCommand cmPrintRoster = 101;
inline constexpr TCommand cmAddStudent = 102;
inline constexpr TCommand cmEditStudent = 103;
inline constexpr TCommand cmDeleteStudent = 104;
inline constexpr TCommand cmRosterSaved = 105;
inline constexpr TCommand cmHelpScreen = 106;
inline constexpr TCommand cmSaveAsText = 107;
inline constexpr TCommand cmDeleteFile = 120;
// The answers of the questions before a save over a file that another
// program changed.
inline constexpr TCommand cmMerge = 121;
inline constexpr TCommand cmReplace = 122;
inline constexpr TCommand cmOrderForm = 200;
