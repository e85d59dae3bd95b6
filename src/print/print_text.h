#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/clock.h"

namespace print {

// The day names, 0 (Sunday) to 6 (Saturday), as the clock numbers them.
inline constexpr std::array<std::string_view, 7> ShortDayNames = {"Sun", "Mon", "Tue", "Wed",
                                                                  "Thu", "Fri", "Sat"};
// The month names, January first.
inline constexpr std::array<std::string_view, 12> ShortMonthNames = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A text of count spaces; empty for a count of 0 or less.
std::string Spaces(std::int16_t count);

// text right-aligned in a field of width characters: the missing spaces
// before it; a longer text is kept whole, never cut.
std::string RightAligned(std::string_view text, int width);

// A date as printed in the heading: "Fri, Mar 3 2023", day without a leading
// zero, at most 16 characters. A weekday outside 0-6 or a month outside 1-12
// is a programming error (std::out_of_range).
std::string DateText(const host::CalendarDate& date);
// Today's date of clock, as above.
std::string DateText(const host::Clock& clock);

// The name part of a roster's file name: without the directory and the
// extension (from the last dot of the last path element on), at most its
// first 8 characters. Empty for an empty file name, the name of a roster
// never saved.
std::string FileNamePart(std::string_view file_name);

}  // namespace print
