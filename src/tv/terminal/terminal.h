#pragma once

// The seam between the framework and a real or simulated terminal. The
// program composes a TScreenBuffer; a Terminal shows it and delivers input.
// Nothing outside src/tv/terminal/ knows how a terminal is driven.

#include <cstddef>
#include <cstdint>

#include "tv/core/event.h"
#include "tv/terminal/screen_buffer.h"

enum class TColorMode {
  Color16,  // sixteen foreground and eight or more background colours
  Color8,   // eight colours: bright foregrounds shown bold, bright backgrounds dimmed
  Mono,     // no colour (a mono terminal, or NO_COLOR set): the monochrome look
};

enum class TCursorShape { Hidden, Underline, Block };

// One item of terminal input.
struct TInput {
  enum class Kind {
    None,       // nothing arrived within the timeout
    Event,      // `event` holds a key or mouse event (mouse positions in screen cells)
    Resize,     // the terminal changed size; Size() tells the new one
    Terminate,  // a hang-up or termination signal arrived; `signal` tells which
  };
  Kind kind = Kind::None;
  TEvent event;
  int signal = 0;
};

class Terminal {
 public:
  Terminal() = default;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  virtual ~Terminal() = default;

  // Current size in cells.
  virtual TPoint Size() const = 0;
  virtual TColorMode ColorMode() const = 0;

  // Waits at most timeout_ms milliseconds (a negative value waits without
  // limit) for the next input item.
  virtual TInput Read(int timeout_ms) = 0;

  // Makes the terminal show `screen`, sending only the cells that differ from
  // what it shows already, and places the cursor at `cursor`, also when
  // `shape` hides it: screen readers and braille displays read the hidden
  // cursor's place as where the focus is. A screen whose size differs from
  // Size() is shown clipped to the terminal; a cursor outside it is hidden
  // and left where it is.
  virtual void Show(const TScreenBuffer& screen, TPoint cursor, TCursorShape shape) = 0;

  // An audible signal, where the original lost data.
  virtual void Beep() = 0;

  // True when input has arrived that Read would hand out at once: the
  // program handles it before it shows a frame, so that keys that come
  // together cost one frame, not one each.
  virtual bool InputPending() { return false; }

  // Drops the input that has arrived and not been read yet: keys typed
  // ahead, the rest of a paste (also the part still on its way, whose event
  // never comes). What is pressed afterwards is read as ever.
  virtual void DropPendingInput() {}

  // Bytes sent to the terminal so far (benchmarks read it; 0 where unknown).
  virtual std::size_t BytesWritten() const { return 0; }
};
