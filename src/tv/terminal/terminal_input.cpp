#include "tv/terminal/terminal_input.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

std::int64_t TTerminalInput::Now() const {
  if (manual_ms_ != nullptr) return *manual_ms_;
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void TTerminalInput::Feed(std::string_view bytes) {
  std::vector<TEvent> events;
  const std::int64_t now = Now();
  if (trace_ != nullptr) trace_->Input(now, bytes);
  decoder_.Feed(bytes, now, events);
  last_byte_ms_ = now;
  events_.insert(events_.end(), events.begin(), events.end());
}

void TTerminalInput::ExpireHeld() {
  const std::int64_t now = Now();
  if (trace_ != nullptr) trace_->Expire(now);
  std::vector<TEvent> events;
  decoder_.Expire(now, events);
  events_.insert(events_.end(), events.begin(), events.end());
}

std::string TTerminalInput::ReadBurst() {
  std::string burst;
  char buf[kReadBytes];
  for (;;) {
    const ssize_t got = read(fd_, buf, sizeof buf);
    if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) {
      closed_ = true;  // the terminal hung up
      break;
    }
    if (got < 0) break;
    burst.append(buf, static_cast<std::size_t>(got));
    if (burst.size() >= kMaxBurstBytes) break;
    // What is there already belongs to the same write. A read of nearly a
    // buffer (the terminal's own holds 4095 bytes) is seldom the end of the
    // write: the rest waited for room and follows within a moment.
    const bool long_read = static_cast<std::size_t>(got) >= sizeof buf / 2;
    struct pollfd fd = {fd_, POLLIN, 0};
    const int gap = long_read && manual_ms_ == nullptr ? kBurstGapMs : 0;
    if (poll(&fd, 1, gap) <= 0 || (fd.revents & (POLLIN | POLLHUP)) == 0) break;
  }
  return burst;
}

bool TTerminalInput::Wait(int wait_ms, int wake_fd) {
  struct pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_fd, POLLIN, 0}};
  // On a manual clock nothing sleeps: the wait passes at once on the clock,
  // and even a wait of nothing takes a millisecond, so that a Read that
  // goes round until a delay has passed comes to its end.
  const int n = poll(fds, 2, manual_ms_ != nullptr ? 0 : wait_ms);
  const bool ready = n > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
  if (!ready && manual_ms_ != nullptr && wait_ms >= 0) *manual_ms_ += std::max(wait_ms, 1);
  if (ready) {
    const std::string bytes = ReadBurst();
    if (!bytes.empty()) Feed(bytes);
    return true;
  }
  const std::int64_t now = Now();
  if ((decoder_.Pending() && now - last_byte_ms_ >= esc_delay_ms_) ||
      (decoder_.PasteOpen() && now - last_byte_ms_ >= TKeyDecoder::kPasteStallMs)) {
    ExpireHeld();
  }
  return false;
}

int TTerminalInput::WaitLimit(int limit) const {
  const std::int64_t now = Now();
  int wait = limit;
  if (decoder_.Pending() || decoder_.PasteOpen()) {
    const std::int64_t delay = decoder_.PasteOpen() ? TKeyDecoder::kPasteStallMs : esc_delay_ms_;
    const int due = static_cast<int>(std::max<std::int64_t>(0, last_byte_ms_ + delay - now));
    if (wait < 0 || due < wait) wait = due;
  }
  if (held_) {
    const int due = static_cast<int>(std::max<std::int64_t>(0, next_auto_ms_ - now));
    if (wait < 0 || due < wait) wait = due;
  }
  return wait;
}

void TTerminalInput::DropPending() {
  // A bounded number of reads: a terminal that keeps sending cannot hold the
  // program here.
  std::string dropped;
  for (int reads = 0; reads < 256; ++reads) {
    struct pollfd fd = {fd_, POLLIN, 0};
    if (fd_ < 0 || poll(&fd, 1, 0) <= 0 || (fd.revents & POLLIN) == 0) break;
    char buf[4096];
    const ssize_t got = read(fd_, buf, sizeof buf);
    if (got <= 0) break;
    dropped.append(buf, static_cast<std::size_t>(got));
  }
  DropWith(dropped);
}

void TTerminalInput::DropWith(std::string_view bytes) {
  const std::int64_t now = Now();
  if (trace_ != nullptr) trace_->Drop(now, bytes);
  std::vector<TEvent> events;
  decoder_.Feed(bytes, now, events);
  last_byte_ms_ = now;
  events_.clear();
  decoder_.DropPending(now);
  // A release among the dropped events would leave a press repeating.
  held_ = false;
}

bool TTerminalInput::Ready() const {
  if (!events_.empty()) return true;
  if (fd_ < 0 || closed_) return false;
  struct pollfd fd = {fd_, POLLIN, 0};
  return poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN) != 0;
}

bool TTerminalInput::Take(TEvent& event) {
  if (events_.empty()) return false;
  event = events_.front();
  events_.pop_front();
  NoteMouse(event);
  return true;
}

bool TTerminalInput::TakeAutoRepeat(TEvent& event) {
  if (!held_ || Now() < next_auto_ms_) return false;
  if (trace_ != nullptr) trace_->AutoRepeat(Now());
  return RepeatHeld(event);
}

bool TTerminalInput::RepeatHeld(TEvent& event) {
  if (!held_) return false;
  next_auto_ms_ = Now() + kAutoRepeatMs;
  event = TEvent{};
  event.what = evMouseAuto;
  event.mouse.where = held_where_;
  event.mouse.buttons = held_buttons_;
  return true;
}

void TTerminalInput::NoteMouse(const TEvent& event) {
  switch (event.what) {
    case evMouseDown:
      held_ = true;
      held_where_ = event.mouse.where;
      held_buttons_ = event.mouse.buttons;
      next_auto_ms_ = Now() + kAutoDelayMs;
      break;
    case evMouseMove:
      held_ = event.mouse.buttons != 0;
      held_where_ = event.mouse.where;
      break;
    case evMouseUp:
      held_ = false;
      break;
    default:
      break;
  }
}
