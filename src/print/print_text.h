#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/clock.h"
#include "host/printer.h"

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
// first 8 characters. The file name is the system's (UTF-8 where it is
// valid; a byte that is not counts as one character), and so is the result:
// "/r/Français.RST" gives "Français", never a character cut in two. Empty
// for an empty file name, the name of a roster never saved.
std::string FileNamePart(std::string_view file_name);

// Text of the system (a file name, an error message: UTF-8 where it is
// valid) as code page 437, for a sheet or a message box: a character the
// code page lacks becomes its transliteration ("ł" as "l"), or '?' where it
// has none; a byte that is not UTF-8 becomes '?' and a control character a
// space.
std::string MessageText(std::string_view system_text);

// 8-bit code page 437 text of a printout line as the printer takes it in
// `form`: Raw keeps the bytes but turns every control byte (0 to 31 and
// 127) into a space; Utf8 gives every byte its code page 437 character,
// the control bytes their symbols (a form feed prints as ♀). Either way no
// byte of the text acts on the printer.
std::string PrinterBytes(std::string_view text, host::PrinterText form);
