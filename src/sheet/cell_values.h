#pragma once

// The values of a workbook's cells in the forms the reader gives them: cell
// references, date serial numbers, number formats that show dates, and the
// durations OpenDocument writes for times.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sheet {

// A cell reference of A1 style ("B7", "XFD1048576"), 0-based.
struct CellReference {
  std::uint64_t row = 0;
  std::uint64_t column = 0;
};

// The reference in `text`, or nothing when it is not one ("", "7B", "A0").
// Letters of either case. Numbers too large for the formats are clamped to a value past their
// limits, so that the caller's limit check meets them.
std::optional<CellReference> ParseCellReference(std::string_view text);

// A positive decimal number ("12"), clamped like the references; nothing
// when `text` is not one.
std::optional<std::uint64_t> ParseCount(std::string_view text);

// The date of a serial number of the 1900 date system (1 is 1900-01-01,
// with the 29 February 1900 that system counts) or of the 1904 one (0 is
// 1904-01-01): "YYYY-MM-DD" for a whole number, "HH:MM:SS" for a fraction
// below 1 (a time of day), "YYYY-MM-DDTHH:MM:SS" for both; nothing when the
// serial is not a number or lies outside years 1900 to 9999.
std::optional<std::string> SerialToIsoDate(std::string_view serial, bool date1904);

// Whether the number format of that built-in id shows a date or a time.
bool IsBuiltInDateFormat(std::uint64_t id);

// Whether a number format code shows a date or a time: a day, month, year,
// hour, minute or second code outside quoted text, escaped characters and
// bracketed colours or conditions ("dd\.mm\.yyyy", "[h]:mm", but not
// "0.00 \"days\"" or "[Red]0").
bool IsDateFormatCode(std::string_view code);

// An OpenDocument duration of a time of day ("PT13H30M00S") as "13:30:00";
// other durations and text that is not one are given back as they stand.
std::string DurationToClock(std::string_view duration);

}  // namespace sheet
