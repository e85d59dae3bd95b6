/*
 * Builds the pieces of text a printout is made of and converts between the system's text and the
 * 8-bit code page 437 of the sheets. The functions keep no state. FileNamePart works on the
 * system's encoding, so its result still needs MessageText before it goes on a sheet, while
 * PrinterBytes expects text already in the code page.
 */
#include "print/print_text.h"

#include <algorithm>
#include <optional>

#include "text/cp437.h"
#include "text/transliterate.h"

std::string Spaces(std::int16_t count) {
  return count > 0 ? std::string(static_cast<std::size_t>(count), ' ') : std::string();
}

std::string RightAligned(std::string_view text, int width) {
  // The upper bound keeps the count within the 16 bits Spaces takes.
  const int missing = std::clamp(width - static_cast<int>(text.size()), 0, int{INT16_MAX});
  return Spaces(static_cast<std::int16_t>(missing)) + std::string(text);
}

std::string DateText(const host::CalendarDate& date) {
  std::string text(ShortDayNames.at(static_cast<std::size_t>(date.weekday)));
  text += ", ";
  // Months count from 1 and the array from 0; month 0 wraps to a huge index, which at() rejects.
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
  // Searched after the directory is gone, so a dot in "/a.b/list" cuts nothing.
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  std::size_t end = 0;
  for (int characters = 0; characters < 8 && end < name.size(); ++characters) {
    const text::Utf8Step step = text::DecodeUtf8(name.substr(end));
    // Here end counts bytes, not characters: "Français" is 8 characters in 9 bytes.
    end += step.status == text::Utf8Step::Status::Ok ? step.length : 1;
  }
  return std::string(name.substr(0, end));
}

std::string MessageText(std::string_view system_text) {
  std::string shown;
  shown.reserve(system_text.size());
  while (!system_text.empty()) {
    const text::Utf8Step step = text::DecodeUtf8(system_text);
    if (step.status != text::Utf8Step::Status::Ok) {
      shown.push_back('?');
      system_text.remove_prefix(1);
      continue;
    }
    system_text.remove_prefix(step.length);
    if (step.ch < 0x20 || step.ch == 0x7F) {
      shown.push_back(' ');
    } else if (const std::optional<std::string> form = text::TransliterateToCp437(step.ch)) {
      shown += *form;
    } else {
      shown.push_back('?');
    }
  }
  return shown;
}

std::string PrinterBytes(std::string_view text, host::PrinterText form) {
  if (form == host::PrinterText::Utf8) return text::Cp437ToUtf8(text);
  std::string bytes(text);
  for (char& c : bytes) {
    // Where char is signed, bytes from 128 up would compare as negative and become spaces without
    // this cast.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = ' ';
  }
  return bytes;
}
