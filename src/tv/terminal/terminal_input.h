#pragma once

// What the terminal's input descriptor delivers, as events: it waits for
// bytes, reads them, decodes them with TKeyDecoder and queues the events;
// it keeps the input's timing (a lone Esc after the Esc delay, a stalled
// paste, a held mouse button's repeat) on the steady clock or on a clock
// the caller moves.

#include <cstdint>
#include <deque>
#include <string_view>

#include "tv/core/event.h"
#include "tv/terminal/key_decoder.h"

class TTerminalInput {
 public:
  // A mouse button held down without moving repeats as evMouseAuto: first
  // after kAutoDelayMs, then every kAutoRepeatMs, until it is released.
  static constexpr int kAutoDelayMs = 400;
  static constexpr int kAutoRepeatMs = 100;

  // Reads from `fd` (borrowed; negative: bytes come only through Feed).
  explicit TTerminalInput(int fd) : fd_(fd) {}

  TKeyDecoder& Decoder() { return decoder_; }
  // Milliseconds a lone Esc waits for a following byte.
  void SetEscDelay(int ms) { esc_delay_ms_ = ms; }
  int EscDelayMs() const { return esc_delay_ms_; }

  // Runs the timing on the caller's clock `*now_ms` (borrowed; null: the
  // steady clock). Where a wait would sleep, it moves that clock on by the
  // wait instead.
  void UseManualClock(std::int64_t* now_ms) { manual_ms_ = now_ms; }
  // The time on the input's clock, in milliseconds.
  std::int64_t Now() const;

  // Decodes `bytes` that arrived now, as a read of them would.
  void Feed(std::string_view bytes);
  // Waits up to `wait_ms` (negative: without limit) for input bytes, or for
  // `wake_fd` to become readable where it is not negative; reads and decodes
  // what came, or, where nothing came, delivers held bytes whose delay has
  // passed. True when bytes were ready on the input.
  bool Wait(int wait_ms, int wake_fd);
  // The longest wait that keeps the timing: `limit` (negative: no limit) cut
  // to when held bytes or a held button are due.
  int WaitLimit(int limit) const;

  // The oldest event waiting; false when none is.
  bool Take(TEvent& event);
  bool HasEvents() const { return !events_.empty(); }
  // An evMouseAuto for a held button whose repeat is due; false otherwise.
  bool TakeAutoRepeat(TEvent& event);

  // Reads what input is there now and drops it with the events waiting
  // and what the decoder holds; a paste still on its way is dropped whole.
  void DropPending();

  // True once the input hung up.
  bool Closed() const { return closed_; }
  // Typed characters that gave no key since the last call.
  int TakeRefused() { return decoder_.TakeRefused(); }

 private:
  void NoteMouse(const TEvent& event);

  int fd_;
  TKeyDecoder decoder_;
  std::deque<TEvent> events_;
  int esc_delay_ms_ = 40;
  std::int64_t last_byte_ms_ = 0;
  bool closed_ = false;
  std::int64_t* manual_ms_ = nullptr;

  bool held_ = false;
  TPoint held_where_;
  std::uint8_t held_buttons_ = 0;
  std::int64_t next_auto_ms_ = 0;
};
