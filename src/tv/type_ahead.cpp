/*
 * Gathers typed characters into a prefix that lapses after a pause, and tests list texts against
 * it; the clock is a function pointer that callers can replace.
 */
#include "tv/type_ahead.h"

#include <chrono>

std::int64_t SteadyMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

TMillisecondClock& TypeAheadClock() {
  static TMillisecondClock clock = &SteadyMilliseconds;
  return clock;
}

bool TTypeAhead::Extends(std::uint8_t ch) { return ch > ' ' && ch != 0x7F; }

const std::string& TTypeAhead::Add(char ch, std::int64_t now_ms) {
  // A time earlier than the last key, as after the clock was replaced, also starts anew; a gap of
  // exactly 1000 still extends the prefix.
  if (!prefix_.empty() && (now_ms - last_ms_ > kTypeAheadPauseMs || now_ms < last_ms_)) prefix_.clear();
  prefix_ += ch;
  last_ms_ = now_ms;
  return prefix_;
}

bool TTypeAhead::StartsWith(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  auto fold = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (fold(text[i]) != fold(prefix[i])) return false;
  return true;
}
