#pragma once

// What the terminal is sent: the composed screen, as little of it as shows
// a change, the cursor and the bell. It keeps a copy of what the terminal
// shows so that only changed cells are sent, and knows where the
// terminal's cursor and pen are so that moves and attribute changes are
// short. It writes from the description's capabilities alone; ncurses only
// formats their parameters (tiparm).

#include <cstddef>
#include <string>
#include <string_view>

#include "tv/terminal/capability.h"
#include "tv/terminal/glyph_table.h"
#include "tv/terminal/screen_buffer.h"
#include "tv/terminal/terminal.h"

class TTerminalOutput {
 public:
  // Writes to `fd` (borrowed) for a terminal of `caps` (whose strings must
  // outlive this object), drawing characters as `glyphs` gives them.
  TTerminalOutput(int fd, const TCapabilities& caps, const TGlyphTable& glyphs, TColorMode mode);

  // The terminal's size. A change of size draws everything at the next Show.
  void SetSize(TPoint size) { size_ = size; }
  // Shows `screen` (clipped to the size), then places the cursor.
  void Show(const TScreenBuffer& screen, TPoint cursor, TCursorShape shape);
  // The bell, at once.
  void Beep();

  // Queues `bytes` as they are (mode switches) or a capability with its
  // padding; Flush sends what is queued.
  void Append(std::string_view bytes) { out_ += bytes; }
  void Emit(const char* capability);
  void Flush();

  // What the terminal shows is no longer known (it was cleared, given away
  // or switched): the next Show draws all, the pen, cursor and its shape
  // are set anew.
  void ForgetShown();
  // Leaves the line-drawing set and puts the attributes off, for a terminal
  // that is given back.
  void ResetPen();

  std::size_t BytesWritten() const { return bytes_written_; }

 private:
  struct Pen {
    bool bold = false;
    bool underline = false;
    bool reverse = false;
    bool dim = false;
    int fg = -1;
    int bg = -1;
    friend bool operator==(const Pen&, const Pen&) = default;
  };

  Pen PenFor(std::uint8_t attr, bool& hidden) const;
  void SetPen(const Pen& pen);
  void MoveTo(int x, int y);
  void PutCell(int x, int y, const TScreenCell& cell);
  // Leaves the terminal's cursor at `cursor` in `shape`; a cursor outside
  // the screen is hidden, and a hidden one stays where the last cell was
  // written.
  void PlaceCursor(TPoint cursor, TCursorShape shape);

  int fd_;
  const TCapabilities& caps_;
  const TGlyphTable& glyphs_;
  TColorMode mode_;
  TPoint size_{80, 25};

  // What the terminal shows: `shown_` is valid only while !repaint_all_.
  TScreenBuffer shown_;
  bool repaint_all_ = true;
  Pen pen_;
  bool pen_known_ = false;
  bool line_drawing_on_ = false;
  int cur_x_ = -1;  // the terminal's cursor; -1 where unknown
  int cur_y_ = -1;
  TCursorShape shape_ = TCursorShape::Underline;
  bool shape_known_ = false;

  std::string out_;
  std::size_t bytes_written_ = 0;
};
