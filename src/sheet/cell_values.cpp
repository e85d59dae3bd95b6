#include "sheet/cell_values.h"

#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <cmath>

namespace sheet {

namespace {

// Far past any limit of the formats, and far from overflowing.
constexpr std::uint64_t kClamp = std::uint64_t{1} << 40;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, and
// back (the well-known era arithmetic: 400 years are 146,097 days).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

Civil CivilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

// `value` in at least `width` decimal digits, zeros in front.
void AppendPadded(std::string& out, std::int64_t value, int width) {
  const std::string digits = std::to_string(value);
  if (digits.size() < static_cast<std::size_t>(width))
    out.append(static_cast<std::size_t>(width) - digits.size(), '0');
  out += digits;
}

// A time of day, seconds since midnight (below 86,400), as "HH:MM:SS".
std::string Clock(std::int64_t seconds) {
  std::string text;
  AppendPadded(text, seconds / 3600, 2);
  text += ':';
  AppendPadded(text, seconds / 60 % 60, 2);
  text += ':';
  AppendPadded(text, seconds % 60, 2);
  return text;
}

std::string IsoDate(const Civil& date) {
  std::string text;
  AppendPadded(text, date.year, 4);
  text += '-';
  AppendPadded(text, date.month, 2);
  text += '-';
  AppendPadded(text, date.day, 2);
  return text;
}

}  // namespace

std::optional<std::uint64_t> ParseCount(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (!IsDigit(c)) return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > kClamp) value = kClamp;
  }
  return value;
}

std::optional<CellReference> ParseCellReference(std::string_view text) {
  std::size_t at = 0;
  std::uint64_t column = 0;
  while (at < text.size() && Lower(text[at]) >= 'a' && Lower(text[at]) <= 'z') {
    column = column * 26 + static_cast<std::uint64_t>(Lower(text[at]) - 'a' + 1);
    if (column > kClamp) column = kClamp;
    ++at;
  }
  if (at == 0) return std::nullopt;
  const std::optional<std::uint64_t> row = ParseCount(text.substr(at));
  if (!row || *row == 0) return std::nullopt;
  return CellReference{*row - 1, column - 1};
}

std::optional<std::string> SerialToIsoDate(std::string_view serial, bool date1904) {
  // strtod under the C locale, whatever LC_NUMERIC the program runs in: the
  // C++ library's from_chars for doubles would bring in the maths library.
  static const locale_t c_numbers = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
  if (c_numbers == static_cast<locale_t>(nullptr) || serial.empty() || serial.size() > 64)
    return std::nullopt;
  const std::string text(serial);
  char* end = nullptr;
  const double value = strtod_l(text.c_str(), &end, c_numbers);
  if (end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
  // 2,958,465 is 9999-12-31 in the 1900 system.
  if (value < 0 || value >= 2958466) return std::nullopt;
  // The value is not negative here, so truncation is the floor, and the
  // seconds are rounded to the nearest in half seconds: no call into the
  // maths library, which the program would otherwise map at every start for
  // these two.
  auto days = static_cast<std::int64_t>(value);
  const auto half_seconds = static_cast<std::int64_t>((value - static_cast<double>(days)) * 172800.0);
  std::int64_t seconds = (half_seconds + 1) / 2;
  if (seconds >= 86400) {
    ++days;
    seconds = 0;
  }
  if (days == 0) return Clock(seconds);
  std::string date;
  if (date1904) {
    date = IsoDate(CivilFromDays(DaysFromCivil(1904, 1, 1) + days));
  } else if (days == 60) {
    // The day the 1900 system counts in a year that had no 29 February.
    date = "1900-02-29";
  } else {
    // Before that day, serial 1 is 1900-01-01; after it, one day less.
    date = IsoDate(CivilFromDays(DaysFromCivil(1899, 12, days < 60 ? 31 : 30) + days));
  }
  if (seconds != 0) {
    date += 'T';
    date += Clock(seconds);
  }
  return date;
}

bool IsBuiltInDateFormat(std::uint64_t id) {
  return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
         (id >= 50 && id <= 58) || (id >= 71 && id <= 81);
}

bool IsDateFormatCode(std::string_view code) {
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = Lower(code[i]);
    switch (c) {
      case '"': {
        const std::size_t close = code.find('"', i + 1);
        if (close == std::string_view::npos) return false;
        i = close;
        break;
      }
      case '\\':
      case '_':
      case '*':
        ++i;  // the next character is shown as it stands, or is a width
        break;
      case '[': {
        const std::size_t close = code.find(']', i + 1);
        if (close == std::string_view::npos) return false;
        // [h], [mm], [ss]: elapsed time. Anything else in brackets is a
        // colour, a condition or a locale.
        const std::string_view inside = code.substr(i + 1, close - i - 1);
        if (!inside.empty() && inside.find_first_not_of(inside[0]) == std::string_view::npos) {
          const char unit = Lower(inside[0]);
          if (unit == 'h' || unit == 'm' || unit == 's') return true;
        }
        i = close;
        break;
      }
      case 'd':
      case 'm':
      case 'y':
      case 'h':
      case 's':
        return true;
      default:
        break;
    }
  }
  return false;
}

std::string DurationToClock(std::string_view duration) {
  if (duration.substr(0, 2) != "PT") return std::string(duration);
  std::uint64_t parts[3] = {0, 0, 0};
  const char units[3] = {'H', 'M', 'S'};
  std::size_t at = 2;
  int next = 0;
  while (at < duration.size()) {
    std::size_t digits = at;
    while (digits < duration.size() && IsDigit(duration[digits])) ++digits;
    if (digits == at || digits - at > 9) return std::string(duration);
    std::uint64_t value = ParseCount(duration.substr(at, digits - at)).value_or(0);
    // Fractions of a second are left out.
    if (digits < duration.size() && duration[digits] == '.') {
      ++digits;
      while (digits < duration.size() && IsDigit(duration[digits])) ++digits;
    }
    if (digits >= duration.size()) return std::string(duration);
    int unit = next;
    while (unit < 3 && units[unit] != duration[digits]) ++unit;
    if (unit == 3) return std::string(duration);
    parts[unit] = value;
    next = unit + 1;
    at = digits + 1;
  }
  if (parts[0] >= 24 || parts[1] >= 60 || parts[2] >= 60) return std::string(duration);
  return Clock(static_cast<std::int64_t>(parts[0] * 3600 + parts[1] * 60 + parts[2]));
}

}  // namespace sheet
