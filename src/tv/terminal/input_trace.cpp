#include "tv/terminal/input_trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>

namespace {

std::int64_t SteadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string Hex(std::string_view bytes) {
  if (bytes.empty()) return "-";
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

bool Unhex(std::string_view hex, std::string& out) {
  out.clear();
  if (hex == "-") return true;
  if (hex.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
    if (error != std::errc() || end != hex.data() + i + 2) return false;
    out += static_cast<char>(value);
  }
  return true;
}

// The fields of a line, split at single spaces.
std::vector<std::string_view> Fields(std::string_view line) {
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
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::unique_ptr<TInputTrace> TInputTrace::Open(const std::string& path, std::string& error) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = "not a regular file";
    close(fd);
    return nullptr;
  }
  if (fchmod(fd, 0600) != 0) {
    error = std::strerror(errno);
    close(fd);
    return nullptr;
  }
  std::unique_ptr<TInputTrace> trace(new TInputTrace(fd));
  trace->Line("rollkit-trace 1");
  return trace;
}

TInputTrace::TInputTrace(int fd) : fd_(fd), start_ms_(SteadyMs()) {}

TInputTrace::~TInputTrace() { close(fd_); }

std::int64_t TInputTrace::Elapsed() const { return SteadyMs() - start_ms_; }

void TInputTrace::Line(const std::string& line) {
  // Written at once, so that a trace of a program that crashes or hangs
  // holds everything up to that moment. A failed write loses only the trace.
  const std::string whole = line + "\n";
  std::size_t done = 0;
  while (done < whole.size()) {
    const ssize_t n = write(fd_, whole.data() + done, whole.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

void TInputTrace::EscDelay(int ms) { Line("esc-delay " + std::to_string(ms)); }

void TInputTrace::Argument(std::string_view roster) { Line("arg " + Hex(roster)); }

void TInputTrace::Size(TPoint size) {
  if (size == size_) return;
  size_ = size;
  Line(std::to_string(Elapsed()) + " size " + std::to_string(size.x) + " " + std::to_string(size.y));
}

void TInputTrace::Input(std::int64_t now_ms, std::string_view bytes) {
  Line(std::to_string(std::max<std::int64_t>(0, now_ms - start_ms_)) + " input " + Hex(bytes));
}

void TInputTrace::Expire(std::int64_t now_ms) {
  Line(std::to_string(std::max<std::int64_t>(0, now_ms - start_ms_)) + " expire");
}

void TInputTrace::AutoRepeat(std::int64_t now_ms) {
  Line(std::to_string(std::max<std::int64_t>(0, now_ms - start_ms_)) + " auto");
}

void TInputTrace::Drop(std::int64_t now_ms, std::string_view bytes) {
  Line(std::to_string(std::max<std::int64_t>(0, now_ms - start_ms_)) + " drop " + Hex(bytes));
}

bool ParseTrace(std::string_view text, TTrace& trace, std::string& error) {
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
      if (f.size() != 3 || !Unhex(f[2], item.bytes)) return fail("bad bytes");
    } else {
      return fail("an unknown item");
    }
    trace.items.push_back(std::move(item));
  }
  if (!header) {
    error = "an empty file";
    return false;
  }
  return true;
}
