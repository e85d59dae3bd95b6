#pragma once

// Type-ahead for lists: the letters typed in a quick run make a prefix, and
// the list moves to the first item that starts with it. A pause of more than
// kTypeAheadPauseMs, or a key that is not part of a name, starts the prefix
// anew.

#include <cstdint>
#include <string>
#include <string_view>

// Milliseconds on a steady clock. The views read the time of a key through
// TypeAheadClock(), which tests replace with a clock of their own, so that
// a pause needs no waiting.
using TMillisecondClock = std::int64_t (*)();
TMillisecondClock& TypeAheadClock();
// The system's steady clock, the one the program uses.
std::int64_t SteadyMilliseconds();

inline constexpr std::int64_t kTypeAheadPauseMs = 1000;

class TTypeAhead {
 public:
  // True for the characters (code page 437) that extend the prefix: those a
  // file or student name may hold, apart from the blank and control codes.
  static bool Extends(std::uint8_t ch);

  // Adds `ch`, typed at `now_ms`, and gives the prefix typed so far; after
  // a pause longer than kTypeAheadPauseMs the prefix is `ch` alone.
  const std::string& Add(char ch, std::int64_t now_ms);
  // Starts the prefix anew (a key that is not part of a name).
  void Reset() { prefix_.clear(); }
  const std::string& Prefix() const { return prefix_; }

  // True when `text` starts with `prefix`, ASCII letters matched without
  // regard to case.
  static bool StartsWith(std::string_view text, std::string_view prefix);

 private:
  std::string prefix_;
  std::int64_t last_ms_ = 0;
};
