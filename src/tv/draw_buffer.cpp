/*
 * Composes one line of screen cells in memory and measures texts that carry '~' marks. Writes that
 * fall outside the buffer are skipped cell by cell, so a caller may start left of column 0 or run
 * past the end and still get the visible part in its right place.
 */
#include "tv/draw_buffer.h"

namespace {
bool InRange(int i) { return i >= 0 && i < TDrawBuffer::kMaxWidth; }
}  // namespace

void TDrawBuffer::MoveChar(int indent, std::uint8_t ch, std::uint8_t attr, int count) {
  for (int i = indent; i < indent + count; ++i) {
    if (!InRange(i)) continue;
    if (ch != 0) cells_[i].ch = ch;
    if (attr != 0) cells_[i].attr = attr;
  }
}

// The result counts clipped cells too: a text of 5 characters at indent -2 returns 5, though only
// 3 are stored.
int TDrawBuffer::MoveStr(int indent, std::string_view text, std::uint8_t attr) {
  int i = indent;
  for (char c : text) {
    if (InRange(i)) {
      cells_[i].ch = static_cast<std::uint8_t>(c);
      if (attr != 0) cells_[i].attr = attr;
    }
    ++i;
  }
  return i - indent;
}

int TDrawBuffer::MoveCStr(int indent, std::string_view text, std::uint16_t attrs) {
  const auto normal = static_cast<std::uint8_t>(attrs & 0xFF);
  const auto hot = static_cast<std::uint8_t>(attrs >> 8);
  bool high = false;
  int i = indent;
  for (char c : text) {
    if (c == '~') {
      high = !high;
      continue;
    }
    if (InRange(i)) {
      cells_[i].ch = static_cast<std::uint8_t>(c);
      // Unlike in MoveStr, an attribute of 0 is stored here and does not keep the old one.
      cells_[i].attr = high ? hot : normal;
    }
    ++i;
  }
  return i - indent;
}

void TDrawBuffer::MoveBuf(int indent, std::string_view source, std::uint8_t attr, int count) {
  for (int k = 0; k < count && k < static_cast<int>(source.size()); ++k) {
    const int i = indent + k;
    if (!InRange(i)) continue;
    cells_[i].ch = static_cast<std::uint8_t>(source[static_cast<std::size_t>(k)]);
    if (attr != 0) cells_[i].attr = attr;
  }
}

void TDrawBuffer::PutChar(int indent, std::uint8_t ch) {
  if (InRange(indent)) cells_[indent].ch = ch;
}

void TDrawBuffer::PutAttribute(int indent, std::uint8_t attr) {
  if (InRange(indent)) cells_[indent].attr = attr;
}

int CStrLen(std::string_view text) {
  int n = 0;
  for (char c : text)
    if (c != '~') ++n;
  return n;
}

int CStrLead(std::string_view text) {
  int n = 0;
  for (char c : text) {
    if (c == '~') continue;
    // Marks take no cell, so " ~O~K" gives 1.
    if (c != ' ') return n;
    ++n;
  }
  return 0;
}
