#pragma once

#include <ctime>

namespace host {

// A day of the calendar as the program prints it.
struct CalendarDate {
  int year = 1970;  // four digits
  int month = 1;    // 1 (January) to 12
  int day = 1;      // 1 to 31
  int weekday = 4;  // 0 (Sunday) to 6 (Saturday)

  friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
};

// A moment on the local clock, to the minute.
struct LocalTime {
  CalendarDate date;
  int hour = 0;    // 0 to 23
  int minute = 0;  // 0 to 59
};

// The local date and time of `when`, in the time zone of the process; the
// first day of 1970 at midnight when the system cannot tell.
LocalTime LocalTimeOf(std::time_t when);

// Today's date.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual CalendarDate Today() const = 0;
};

// The local date of the system clock, in the time zone of the process.
class SystemClock final : public Clock {
 public:
  CalendarDate Today() const override;
};

}  // namespace host
