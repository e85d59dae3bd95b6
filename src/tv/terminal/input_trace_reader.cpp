// Reading a trace back (TInputTrace writes it): apart from the writer, as
// only the replay reads one.

#include <charconv>
#include <string>
#include <vector>

#include "tv/terminal/input_trace.h"

namespace {

// Turns pairs of hex digits back into bytes: "1b5b41" gives the three bytes 1b, 5b and 41. On
// false, `out` may hold the bytes before the bad pair.
bool Unhex(std::string_view hex, std::string& out) {
  out.clear();
  if (hex == "-") return true;
  if (hex.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
    // from_chars stops at the first character that is no digit, so "1g" reads as 1 with `end` one
    // short; both digits must be used.
    if (error != std::errc() || end != hex.data() + i + 2) return false;
    out += static_cast<char>(value);
  }
  return true;
}

// The fields of a line, split at single spaces.
std::vector<std::string_view> Fields(std::string_view line) {
  // The views point into the text of `line`. Two spaces in a row give an empty field between them;
  // a single space at the end adds none.
  std::vector<std::string_view> fields;
  while (!line.empty()) {
    const std::size_t space = line.find(' ');
    fields.push_back(line.substr(0, space));
    if (space == std::string_view::npos) break;
    line.remove_prefix(space + 1);
  }
  return fields;
}

template <class Number>
bool ToNumber(std::string_view text, Number& value) {
  // The whole text must be the number: "40x", an empty text and a value too large for Number all
  // fail.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

bool ParseTrace(std::string_view text, TTrace& trace, std::string& error) {
  // Whatever the caller had in `trace` goes; after a failure its items are those read before the
  // bad line.
  trace = TTrace{};
  int number = 0;
  bool header = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    const std::vector<std::string_view> f = Fields(line);
    auto fail = [&](const char* what) {
      error = "line " + std::to_string(number) + ": " + what;
      return false;
    };
    if (!header) {
      if (line != "rollkit-trace 1") return fail("not a trace of this program");
      header = true;
      continue;
    }
    // Must come before f[0] is read, as an empty line has no fields.
    if (line.empty()) continue;
    if (f[0] == "esc-delay") {
      if (f.size() != 2 || !ToNumber(f[1], trace.esc_delay_ms)) return fail("a bad Esc delay");
      continue;
    }
    if (f[0] == "arg") {
      std::string argument;
      if (f.size() != 2 || !Unhex(f[1], argument)) return fail("a bad argument");
      trace.arguments.push_back(argument);
      continue;
    }
    TTraceItem item;
    if (f.size() < 2 || !ToNumber(f[0], item.ms)) return fail("no time");
    // Equal times pass, as several items can come within one millisecond.
    if (!trace.items.empty() && item.ms < trace.items.back().ms) return fail("a time before the one above");
    if (f[1] == "size") {
      item.kind = TTraceItem::Kind::Size;
      if (f.size() != 4 || !ToNumber(f[2], item.size.x) || !ToNumber(f[3], item.size.y) || item.size.x < 1 ||
          item.size.y < 1 || item.size.x > 1000 || item.size.y > 1000)
        return fail("a bad size");
    } else if (f[1] == "expire" || f[1] == "auto") {
      item.kind = f[1] == "expire" ? TTraceItem::Kind::Expire : TTraceItem::Kind::AutoRepeat;
      if (f.size() != 2) return fail("a bad item");
    } else if (f[1] == "input" || f[1] == "drop") {
      item.kind = f[1] == "input" ? TTraceItem::Kind::Input : TTraceItem::Kind::Drop;
      // The third field is needed even where there are no bytes; the writer puts "-" there.
      if (f.size() != 3 || !Unhex(f[2], item.bytes)) return fail("bad bytes");
    } else {
      return fail("an unknown item");
    }
    trace.items.push_back(std::move(item));
  }
  // Only a text with no lines at all gets here without a header, as a wrong first line has already
  // failed in the loop.
  if (!header) {
    error = "an empty file";
    return false;
  }
  return true;
}
