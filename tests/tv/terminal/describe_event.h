#pragma once

// An event in a short readable form, for terminal tests and the probe
// program: "key 4800 s0003", "down b1 4,9 f02", "wheel up 3,2", and a paste
// as its text with TAB, CR, LF and other bytes outside printable ASCII
// escaped: "paste Able\tAnn\r", "paste M\xC3\xBCller".

#include <cstdio>
#include <string>

#include "tv/core/event.h"

inline std::string DescribeEvent(const TEvent& e) {
  char text[64];
  const auto& m = e.mouse;
  if (e.what == evPaste) {
    std::string out = "paste ";
    for (const char c : e.paste.Text()) {
      const auto b = static_cast<unsigned char>(c);
      if (c == '\t') {
        out += "\\t";
      } else if (c == '\r') {
        out += "\\r";
      } else if (c == '\n') {
        out += "\\n";
      } else if (b < 0x20 || b >= 0x7F || c == '\\') {
        std::snprintf(text, sizeof text, "\\x%02X", b);
        out += text;
      } else {
        out += c;
      }
    }
    return out;
  }
  switch (e.what) {
    case evKeyDown:
      std::snprintf(text, sizeof text, "key %04X s%04X", e.keyDown.keyCode, e.keyDown.controlKeyState);
      break;
    case evMouseDown:
    case evMouseUp:
    case evMouseMove:
      std::snprintf(text, sizeof text, "%s b%d %d,%d f%02X",
                    e.what == evMouseDown ? "down"
                    : e.what == evMouseUp ? "up"
                                          : "move",
                    m.buttons, m.where.x, m.where.y, m.eventFlags);
      break;
    case evMouseWheel:
      std::snprintf(text, sizeof text, "wheel %s %d,%d", m.wheel == mwUp ? "up" : "down", m.where.x,
                    m.where.y);
      break;
    default:
      std::snprintf(text, sizeof text, "what %04X", e.what);
  }
  return text;
}
