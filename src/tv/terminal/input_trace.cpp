/*
 * Writes the trace as text lines to a file it owns. Open makes the file and puts the header in
 * first; after that untimed lines go straight to Line, while timed ones go through Item, which
 * turns steady clock times into milliseconds since the start. The last time and the last size are
 * remembered between calls.
 */
#include "tv/terminal/input_trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

std::int64_t SteadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Empty input gives "-", so that the field is still there to read back; Esc [ A gives "1b5b41".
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
  // The mode passed to open counts only for a file it creates, so an existing one gets its
  // permissions here, before the first line is written.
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

void TInputTrace::Line(const std::string& line) {
  // Written at once, so that a trace of a program that crashes or hangs
  // holds everything up to that moment. A failed write loses only the trace.
  const std::string whole = line + "\n";
  std::size_t done = 0;
  // A write may take only part of the line, so the loop goes on from `done`; an interrupted one is
  // tried again.
  while (done < whole.size()) {
    const ssize_t n = write(fd_, whole.data() + done, whole.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

void TInputTrace::Item(std::int64_t now_ms, const char* what, std::string_view rest) {
  char head[64];
  // With 120 written last, a time of 118 is written as 120, since ParseTrace refuses a time that
  // goes back.
  last_ms_ = std::max(last_ms_, now_ms - start_ms_);
  std::snprintf(head, sizeof head, "%lld %s", static_cast<long long>(last_ms_), what);
  std::string line = head;
  if (!rest.empty()) {
    line += ' ';
    line += rest;
  }
  Line(line);
}

void TInputTrace::EscDelay(int ms) { Line("esc-delay " + std::to_string(ms)); }

void TInputTrace::Argument(std::string_view roster) { Line("arg " + Hex(roster)); }

void TInputTrace::Size(TPoint size) {
  // size_ starts at {-1, -1}, which no real size equals, so the first call writes its line.
  if (size == size_) return;
  size_ = size;
  char rest[32];
  std::snprintf(rest, sizeof rest, "%d %d", size.x, size.y);
  Item(SteadyMs(), "size", rest);
}

void TInputTrace::Input(std::int64_t now_ms, std::string_view bytes) { Item(now_ms, "input", Hex(bytes)); }

void TInputTrace::Expire(std::int64_t now_ms) { Item(now_ms, "expire", {}); }

void TInputTrace::AutoRepeat(std::int64_t now_ms) { Item(now_ms, "auto", {}); }

void TInputTrace::Drop(std::int64_t now_ms, std::string_view bytes) { Item(now_ms, "drop", Hex(bytes)); }
