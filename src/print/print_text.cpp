#include "print/print_text.h"

#include <algorithm>

namespace print {

std::string Spaces(std::int16_t count) {
  return count > 0 ? std::string(static_cast<std::size_t>(count), ' ') : std::string();
}

std::string RightAligned(std::string_view text, int width) {
  const int missing = std::clamp(width - static_cast<int>(text.size()), 0, int{INT16_MAX});
  return Spaces(static_cast<std::int16_t>(missing)) + std::string(text);
}

std::string DateText(const host::CalendarDate& date) {
  std::string text(ShortDayNames.at(static_cast<std::size_t>(date.weekday)));
  text += ", ";
  text += ShortMonthNames.at(static_cast<std::size_t>(date.month - 1));
  text += ' ';
  text += std::to_string(date.day);
  text += ' ';
  text += std::to_string(date.year);
  return text;
}

std::string DateText(const host::Clock& clock) { return DateText(clock.Today()); }

std::string FileNamePart(std::string_view file_name) {
  const std::size_t slash = file_name.rfind('/');
  std::string_view name = slash == std::string_view::npos ? file_name : file_name.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  return std::string(name.substr(0, 8));
}

}  // namespace print
