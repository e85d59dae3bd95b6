#pragma once

#include <cstdint>

// The sheet kinds of the print command, the value of the application's
// PrintOption: the index of the chosen radio button of the options dialog.
// Any other value prints like poDataEntrySheet: the weekday row belongs to
// poAttendanceSheet alone, the cells to every kind but poPlainRoster.
inline constexpr std::uint16_t poPlainRoster = 0;
inline constexpr std::uint16_t poDataEntrySheet = 1;
inline constexpr std::uint16_t poAttendanceSheet = 2;
