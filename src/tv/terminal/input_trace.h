#pragma once

// A record of what the terminal read, to play it again (tools/replay): the
// input bytes of every read with the time they came, the terminal's size
// whenever it changed, and the input dropped when a question opened. A
// reported fault becomes a test by adding its trace.
//
// The file is text, one item a line after a header:
//   rollkit-trace 1
//   esc-delay MS           the Esc delay the terminal ran with
//   arg HEX                the roster named on the command line, if any
//   MS size W H            the terminal is W x H cells from MS on
//   MS input HEX           bytes of one read
//   MS expire              held bytes were given up waiting for (a lone
//                          Esc became the Esc key, a stalled paste ended)
//   MS auto                a held mouse button repeated
//   MS drop HEX            the program dropped pending input; HEX (or "-")
//                          are the bytes read and dropped with it
// MS counts milliseconds from the start of the recording; HEX is the bytes
// in lower-case hexadecimal.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tv/core/geometry.h"

class TInputTrace {
 public:
  // Starts a trace at `path`, which is made (or emptied) with permission
  // for its owner alone, as keys typed may be private: 0600 also where the
  // file existed. A symbolic link there is refused. Null with the reason in
  // `error` when it cannot be written.
  static std::unique_ptr<TInputTrace> Open(const std::string& path, std::string& error);
  ~TInputTrace();
  TInputTrace(const TInputTrace&) = delete;
  TInputTrace& operator=(const TInputTrace&) = delete;

  void EscDelay(int ms);
  void Argument(std::string_view roster);
  void Size(TPoint size);
  // The input's own events, at `now_ms` on the steady clock (the clock the
  // terminal's input runs on), so that the times of a replay are those the
  // decoder saw.
  void Input(std::int64_t now_ms, std::string_view bytes);
  void Expire(std::int64_t now_ms);
  void AutoRepeat(std::int64_t now_ms);
  void Drop(std::int64_t now_ms, std::string_view bytes);

 private:
  explicit TInputTrace(int fd);
  void Line(const std::string& line);
  // One timed item: "MS WHAT REST".
  void Item(std::int64_t now_ms, const char* what, std::string_view rest);

  int fd_;
  std::int64_t start_ms_;
  // The time of the last item written: items never go back in time, also
  // where a size change (timed by the steady clock) and input (timed by the
  // terminal's clock) come within one millisecond.
  std::int64_t last_ms_ = 0;
  TPoint size_{-1, -1};
};

// One item of a trace read back.
struct TTraceItem {
  enum class Kind { Size, Input, Expire, AutoRepeat, Drop };
  Kind kind = Kind::Input;
  std::int64_t ms = 0;
  TPoint size;
  std::string bytes;
};

struct TTrace {
  int esc_delay_ms = 40;
  std::vector<std::string> arguments;
  std::vector<TTraceItem> items;
};

// Reads a trace written by TInputTrace (input_trace_reader.cpp). False, with the line and what is
// wrong with it in `error`, for a file that is not one.
bool ParseTrace(std::string_view text, TTrace& trace, std::string& error);
