#pragma once

// The framework's command numbers. Commands are unsigned 16-bit numbers; the
// program adds its own above 29 (see app/commands.h).

#include <cstdint>

using TCommand = std::uint16_t;

inline constexpr TCommand cmValid = 0;
inline constexpr TCommand cmQuit = 1;
inline constexpr TCommand cmError = 2;
inline constexpr TCommand cmMenu = 3;
inline constexpr TCommand cmClose = 4;
inline constexpr TCommand cmZoom = 5;
inline constexpr TCommand cmResize = 6;
inline constexpr TCommand cmNext = 7;
inline constexpr TCommand cmPrev = 8;
inline constexpr TCommand cmHelp = 9;
inline constexpr TCommand cmOK = 10;
inline constexpr TCommand cmCancel = 11;
inline constexpr TCommand cmYes = 12;
inline constexpr TCommand cmNo = 13;
inline constexpr TCommand cmDefault = 14;

// Broadcasts between views.
inline constexpr TCommand cmReceivedFocus = 50;
inline constexpr TCommand cmReleasedFocus = 51;
inline constexpr TCommand cmCommandSetChanged = 52;
inline constexpr TCommand cmScrollBarChanged = 53;
inline constexpr TCommand cmScrollBarClicked = 54;
inline constexpr TCommand cmSelectWindowNum = 55;
inline constexpr TCommand cmListItemSelected = 56;
inline constexpr TCommand cmRecordHistory = 60;
// A focused button takes the default look from the dialog's default button
// (cmGrabDefault) and gives it back (cmReleaseDefault).
inline constexpr TCommand cmGrabDefault = 61;
inline constexpr TCommand cmReleaseDefault = 62;

// The file dialog's own commands.
inline constexpr TCommand cmFileOpen = 800;
inline constexpr TCommand cmFileReplace = 801;
inline constexpr TCommand cmFileClear = 802;
inline constexpr TCommand cmFileInit = 803;
inline constexpr TCommand cmChangeDir = 804;
inline constexpr TCommand cmRevert = 805;
inline constexpr TCommand cmFileFocused = 806;
inline constexpr TCommand cmFileDoubleClicked = 807;

// Help contexts.
inline constexpr std::uint16_t hcNoContext = 0;
