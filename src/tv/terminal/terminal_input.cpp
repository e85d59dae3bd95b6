#include "tv/terminal/terminal_input.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <vector>

std::int64_t TTerminalInput::Now() const {
  if (manual_ms_ != nullptr) return *manual_ms_;
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void TTerminalInput::Feed(std::string_view bytes) {
  std::vector<TEvent> events;
  const std::int64_t now = Now();
  decoder_.Feed(bytes, now, events);
  last_byte_ms_ = now;
  events_.insert(events_.end(), events.begin(), events.end());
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
    char buf[4096];
    const ssize_t got = read(fd_, buf, sizeof buf);
    if (got > 0) {
      Feed(std::string_view(buf, static_cast<std::size_t>(got)));
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
      closed_ = true;  // the terminal hung up
    }
    return true;
  }
  const std::int64_t now = Now();
  if ((decoder_.Pending() && now - last_byte_ms_ >= esc_delay_ms_) ||
      (decoder_.PasteOpen() && now - last_byte_ms_ >= TKeyDecoder::kPasteStallMs)) {
    std::vector<TEvent> events;
    decoder_.Expire(now, events);
    events_.insert(events_.end(), events.begin(), events.end());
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
  for (int reads = 0; reads < 256; ++reads) {
    struct pollfd fd = {fd_, POLLIN, 0};
    if (fd_ < 0 || poll(&fd, 1, 0) <= 0 || (fd.revents & POLLIN) == 0) break;
    char buf[4096];
    const ssize_t got = read(fd_, buf, sizeof buf);
    if (got <= 0) break;
    Feed(std::string_view(buf, static_cast<std::size_t>(got)));
  }
  events_.clear();
  decoder_.DropPending(Now());
  // A release among the dropped events would leave a press repeating.
  held_ = false;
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
