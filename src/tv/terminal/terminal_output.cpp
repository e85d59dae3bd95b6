#include "tv/terminal/terminal_output.h"

#define NCURSES_NOMACROS
#include <curses.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// The ANSI colour number of a PC colour (PC: blue 1, red 4; ANSI: red 1, blue 4).
int AnsiColor(int pc) {
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsi[pc & 7] + (pc & 8);
}

}  // namespace

TTerminalOutput::TTerminalOutput(int fd, const TCapabilities& caps, const TGlyphTable& glyphs,
                                 TColorMode mode)
    : fd_(fd), caps_(caps), glyphs_(glyphs), mode_(mode) {}

void TTerminalOutput::Emit(const char* capability) { AppendCapability(out_, capability, caps_.padding); }

void TTerminalOutput::ForgetShown() {
  repaint_all_ = true;
  pen_known_ = false;
  shape_known_ = false;
  cur_x_ = cur_y_ = -1;
}

void TTerminalOutput::ResetPen() {
  if (line_drawing_on_) Emit(caps_.rmacs);
  line_drawing_on_ = false;
  Emit(caps_.sgr0);
  pen_known_ = false;
}

TTerminalOutput::Pen TTerminalOutput::PenFor(std::uint8_t attr, bool& hidden) const {
  Pen pen;
  hidden = false;
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x0F;
  switch (mode_) {
    case TColorMode::Color16:
      pen.fg = fg;
      pen.bg = bg;
      break;
    case TColorMode::Color8:
      pen.fg = fg & 7;
      pen.bold = (fg & 8) != 0;
      pen.bg = bg & 7;
      if (fg == 8) {
        // Dark grey marks what is greyed out (disabled menu and status line
        // items): bold would make it stronger than the rest, so it is dim
        // where the terminal can dim, and plain otherwise; on black it is
        // dim white, as black would vanish.
        pen.bold = false;
        pen.dim = caps_.dim != nullptr;
        pen.fg = pen.bg == 0 ? 7 : 0;
      }
      break;
    case TColorMode::Mono:
      // The monochrome look: 0x07 normal, 0x0F bright, 0x70 reverse,
      // 0x7F reverse bright, 0x08 and 0x78 dim (greyed entries), 0x01
      // underline, 0x00 hidden.
      if ((bg & 7) != 0) {
        pen.reverse = true;
        pen.bold = fg > 8;
        pen.dim = fg == 8;
      } else if (fg == 0) {
        hidden = true;
      } else {
        pen.underline = (fg & 7) == 1;
        pen.bold = fg > 8;
        pen.dim = fg == 8;
      }
      break;
  }
  return pen;
}

void TTerminalOutput::SetPen(const Pen& pen) {
  if (pen_known_ && pen == pen_) return;
  // Attributes can only be switched off all together.
  if (!pen_known_ || (pen_.bold && !pen.bold) || (pen_.underline && !pen.underline) ||
      (pen_.reverse && !pen.reverse) || (pen_.dim && !pen.dim)) {
    Emit(caps_.sgr0);
    // The reset also leaves the line-drawing set.
    line_drawing_on_ = false;
    pen_ = Pen{};
  }
  if (pen.bold && !pen_.bold) Emit(caps_.bold);
  if (pen.underline && !pen_.underline) Emit(caps_.smul);
  if (pen.reverse && !pen_.reverse) Emit(caps_.rev);
  if (pen.dim && !pen_.dim) Emit(caps_.dim);
  if (pen.fg >= 0 && pen.fg != pen_.fg) {
    if (caps_.setaf != nullptr) {
      Emit(tiparm(caps_.setaf, AnsiColor(pen.fg)));
    } else if (caps_.setf != nullptr) {
      Emit(tiparm(caps_.setf, pen.fg));
    }
  }
  if (pen.bg >= 0 && pen.bg != pen_.bg) {
    if (caps_.setab != nullptr) {
      Emit(tiparm(caps_.setab, AnsiColor(pen.bg)));
    } else if (caps_.setb != nullptr) {
      Emit(tiparm(caps_.setb, pen.bg));
    }
  }
  pen_ = pen;
  pen_known_ = true;
}

void TTerminalOutput::MoveTo(int x, int y) {
  if (x == cur_x_ && y == cur_y_) return;
  if (y == cur_y_ && cur_x_ >= 0) {
    if (x == 0 && caps_.cr != nullptr) {
      Emit(caps_.cr);
      cur_x_ = 0;
      return;
    }
    if (x > cur_x_ && caps_.cuf != nullptr) {
      const int gap = x - cur_x_;
      // Writing the few cells between again is shorter than a move, when
      // they need no pen change.
      if (gap <= 3 && !repaint_all_) {
        bool same_pen = true;
        std::string text;
        for (int i = cur_x_; i < x && same_pen; ++i) {
          bool hidden = false;
          const TScreenCell& cell = shown_.At(i, y);
          const TGlyph& glyph = glyphs_[cell.ch];
          same_pen = PenFor(cell.attr, hidden) == pen_ && !hidden && glyph.line_drawing == line_drawing_on_;
          text += glyph.Bytes();
        }
        if (same_pen && text.size() <= 3) {
          out_ += text;
          cur_x_ = x;
          return;
        }
      }
      // tiparm's result lives in a buffer the next call overwrites.
      std::string forward;
      AppendCapability(forward, tiparm(caps_.cuf, gap), caps_.padding);
      std::string jump;
      AppendCapability(jump, tiparm(caps_.cup, y, x), caps_.padding);
      if (!forward.empty() && (jump.empty() || forward.size() < jump.size())) {
        out_ += forward;
        cur_x_ = x;
        return;
      }
    }
  }
  Emit(tiparm(caps_.cup, y, x));
  cur_x_ = x;
  cur_y_ = y;
}

void TTerminalOutput::PutCell(int x, int y, const TScreenCell& cell) {
  bool hidden = false;
  const Pen pen = PenFor(cell.attr, hidden);
  MoveTo(x, y);
  SetPen(pen);
  const TGlyph& glyph = glyphs_[hidden ? ' ' : cell.ch];
  if (glyph.line_drawing != line_drawing_on_) {
    Emit(glyph.line_drawing ? caps_.smacs : caps_.rmacs);
    line_drawing_on_ = glyph.line_drawing;
  }
  out_ += glyph.Bytes();
  // After the last column the cursor waits to wrap: its place is unknown.
  if (x + 1 >= size_.x) {
    cur_x_ = -1;
    cur_y_ = -1;
  } else {
    cur_x_ = x + 1;
  }
}

void TTerminalOutput::Show(const TScreenBuffer& screen, TPoint cursor, TCursorShape shape) {
  const int w = size_.x;
  const int h = size_.y;
  if (repaint_all_ || shown_.Width() != w || shown_.Height() != h) {
    repaint_all_ = true;
    shown_.Resize(w, h);
    pen_known_ = false;
    SetPen(Pen{});
    // Clearing the screen also takes the cursor home.
    Emit(caps_.clear);
    cur_x_ = cur_y_ = caps_.clear != nullptr ? 0 : -1;
  }
  const TScreenCell blank{};
  for (int y = 0; y < h; ++y) {
    // Most rows of most frames are unchanged: compare them whole first.
    if (!repaint_all_ && screen.Width() == w && y < screen.Height() &&
        std::equal(screen.Row(y), screen.Row(y) + w, shown_.Row(y))) {
      continue;
    }
    for (int x = 0; x < w; ++x) {
      const TScreenCell& cell = (x < screen.Width() && y < screen.Height()) ? screen.At(x, y) : blank;
      if (!repaint_all_ && shown_.At(x, y) == cell) continue;
      // A terminal that scrolls when its last cell is written keeps that
      // cell blank.
      if (x == w - 1 && y == h - 1 && caps_.auto_margin && !caps_.wraps_late) continue;
      PutCell(x, y, cell);
      shown_.At(x, y) = cell;
    }
  }
  repaint_all_ = false;
  PlaceCursor(cursor, shape);
  Flush();
}

void TTerminalOutput::PlaceCursor(TPoint cursor, TCursorShape shape) {
  const bool inside = cursor.x >= 0 && cursor.y >= 0 && cursor.x < size_.x && cursor.y < size_.y;
  if (!inside) shape = TCursorShape::Hidden;
  // A hidden cursor is left at its place too: screen readers and braille
  // displays follow it.
  if (inside) MoveTo(cursor.x, cursor.y);
  if (!shape_known_ || shape != shape_) {
    // The shape follows the move, so that the cursor shows up in its place.
    Flush();
    Emit(shape == TCursorShape::Hidden      ? caps_.civis
         : shape == TCursorShape::Underline ? caps_.cnorm
                                            : caps_.cvvis);
    shape_ = shape;
    shape_known_ = true;
  }
}

void TTerminalOutput::Beep() {
  Emit(caps_.bel != nullptr ? caps_.bel : "\a");
  Flush();
}

void TTerminalOutput::Flush() {
  std::size_t done = 0;
  while (done < out_.size()) {
    const ssize_t n = write(fd_, out_.data() + done, out_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the terminal is gone: nothing more can be shown
    done += static_cast<std::size_t>(n);
  }
  bytes_written_ += done;
  out_.clear();
}
