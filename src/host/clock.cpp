/*
 * Converts system time to local calendar fields with localtime_r, falling back to the structs'
 * default values on failure.
 */
#include "host/clock.h"

#include <ctime>

namespace host {

CalendarDate SystemClock::Today() const {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return CalendarDate{};
  // tm_year 124 and tm_mon 0 become 2024 and 1; tm_wday already counts from Sunday as 0.
  return CalendarDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_wday};
}

LocalTime LocalTimeOf(std::time_t when) {
  std::tm local{};
  if (localtime_r(&when, &local) == nullptr) return LocalTime{};
  return LocalTime{CalendarDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_wday},
                   local.tm_hour, local.tm_min};
}

}  // namespace host
