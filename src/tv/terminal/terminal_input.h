#pragma once

// What the terminal's input descriptor delivers, as events: it waits for
// bytes, reads them, decodes them with TKeyDecoder and queues the events;
// it keeps the input's timing (a lone Esc after the Esc delay, a stalled
// paste, a held mouse button's repeat) on the steady clock or on a clock
// the caller moves.

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "tv/core/event.h"
#include "tv/terminal/input_trace.h"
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

  // Records every read in `trace` (borrowed; null: none).
  void SetTrace(TInputTrace* trace) { trace_ = trace; }

  // Decodes `bytes` that arrived now, as one read of them would.
  void Feed(std::string_view bytes);
  // Gives up waiting for the rest of what the decoder holds, now: a lone
  // Esc becomes the Esc key, a stalled paste ends as it stands.
  void ExpireHeld();
  // An evMouseAuto for the button held, whether or not its repeat is due;
  // false when no button is held.
  bool RepeatHeld(TEvent& event);
  // Waits up to `wait_ms` (negative: without limit) for input bytes, or for
  // `wake_fd` to become readable where it is not negative; reads and decodes
  // what came, or, where nothing came, delivers held bytes whose delay has
  // passed. True when bytes were ready on the input.
  //
  // What one write of the terminal holds counts as one read for the
  // decoder, also when it is longer than one read takes: what is there
  // already belongs to it, and after a long read (half a buffer or more)
  // what follows within kBurstGapMs. A paste ends only at an
  // end mark that ends its read, so a pasted text that holds an end mark of
  // its own cannot end the paste at a read's boundary either.
  bool Wait(int wait_ms, int wake_fd);
  // The longest wait that keeps the timing: `limit` (negative: no limit) cut
  // to when held bytes or a held button are due.
  int WaitLimit(int limit) const;

  // The oldest event waiting; false when none is.
  bool Take(TEvent& event);
  bool HasEvents() const { return !events_.empty(); }
  // True when events wait or bytes are there to be read now.
  bool Ready() const;
  // An evMouseAuto for a held button whose repeat is due; false otherwise.
  bool TakeAutoRepeat(TEvent& event);

  // Reads what input is there now and drops it with the events waiting
  // and what the decoder holds; a paste still on its way is dropped whole.
  void DropPending();
  // The same with `bytes` as what was read: as a replay drops what a trace
  // says was dropped.
  void DropWith(std::string_view bytes);

  // True once the input hung up.
  bool Closed() const { return closed_; }
  // Typed characters that gave no key since the last call.
  int TakeRefused() { return decoder_.TakeRefused(); }

 private:
  static constexpr std::size_t kReadBytes = 4096;
  static constexpr int kBurstGapMs = 10;
  // The most one burst gathers before it is decoded; more than the longest
  // paste the decoder keeps.
  static constexpr std::size_t kMaxBurstBytes = std::size_t{16} << 20;

  void NoteMouse(const TEvent& event);
  // Reads what the terminal has written, one read or, after full reads, the
  // rest of the write (see Wait).
  std::string ReadBurst();

  int fd_;
  TInputTrace* trace_ = nullptr;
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
