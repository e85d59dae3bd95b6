#pragma once

// The framework's 16-bit key codes: the PC keyboard's scan code in the high
// byte and the character code in the low byte. A plain printable character
// arrives with scan code 0 and its code page 437 value in the low byte.

#include <cstdint>

using TKeyCode = std::uint16_t;

inline constexpr TKeyCode kbNoKey = 0x0000;

inline constexpr TKeyCode kbEsc = 0x011B;
inline constexpr TKeyCode kbBack = 0x0E08;
inline constexpr TKeyCode kbTab = 0x0F09;
inline constexpr TKeyCode kbShiftTab = 0x0F00;
inline constexpr TKeyCode kbEnter = 0x1C0D;
inline constexpr TKeyCode kbSpace = 0x3920;

inline constexpr TKeyCode kbF1 = 0x3B00;
inline constexpr TKeyCode kbF2 = 0x3C00;
inline constexpr TKeyCode kbF3 = 0x3D00;
inline constexpr TKeyCode kbF4 = 0x3E00;
inline constexpr TKeyCode kbF5 = 0x3F00;
inline constexpr TKeyCode kbF6 = 0x4000;
inline constexpr TKeyCode kbF7 = 0x4100;
inline constexpr TKeyCode kbF8 = 0x4200;
inline constexpr TKeyCode kbF9 = 0x4300;
inline constexpr TKeyCode kbF10 = 0x4400;
inline constexpr TKeyCode kbF11 = 0x8500;
inline constexpr TKeyCode kbF12 = 0x8600;

inline constexpr TKeyCode kbHome = 0x4700;
inline constexpr TKeyCode kbUp = 0x4800;
inline constexpr TKeyCode kbPgUp = 0x4900;
inline constexpr TKeyCode kbLeft = 0x4B00;
inline constexpr TKeyCode kbRight = 0x4D00;
inline constexpr TKeyCode kbEnd = 0x4F00;
inline constexpr TKeyCode kbDown = 0x5000;
inline constexpr TKeyCode kbPgDn = 0x5100;
inline constexpr TKeyCode kbIns = 0x5200;
inline constexpr TKeyCode kbDel = 0x5300;

inline constexpr TKeyCode kbCtrlLeft = 0x7300;
inline constexpr TKeyCode kbCtrlRight = 0x7400;
inline constexpr TKeyCode kbCtrlEnd = 0x7500;
inline constexpr TKeyCode kbCtrlPgDn = 0x7600;
inline constexpr TKeyCode kbCtrlHome = 0x7700;
inline constexpr TKeyCode kbCtrlPgUp = 0x8400;

inline constexpr TKeyCode kbAltQ = 0x1000;
inline constexpr TKeyCode kbAltW = 0x1100;
inline constexpr TKeyCode kbAltE = 0x1200;
inline constexpr TKeyCode kbAltR = 0x1300;
inline constexpr TKeyCode kbAltT = 0x1400;
inline constexpr TKeyCode kbAltY = 0x1500;
inline constexpr TKeyCode kbAltU = 0x1600;
inline constexpr TKeyCode kbAltI = 0x1700;
inline constexpr TKeyCode kbAltO = 0x1800;
inline constexpr TKeyCode kbAltP = 0x1900;
inline constexpr TKeyCode kbAltA = 0x1E00;
inline constexpr TKeyCode kbAltS = 0x1F00;
inline constexpr TKeyCode kbAltD = 0x2000;
inline constexpr TKeyCode kbAltF = 0x2100;
inline constexpr TKeyCode kbAltG = 0x2200;
inline constexpr TKeyCode kbAltH = 0x2300;
inline constexpr TKeyCode kbAltJ = 0x2400;
inline constexpr TKeyCode kbAltK = 0x2500;
inline constexpr TKeyCode kbAltL = 0x2600;
inline constexpr TKeyCode kbAltZ = 0x2C00;
inline constexpr TKeyCode kbAltX = 0x2D00;
inline constexpr TKeyCode kbAltC = 0x2E00;
inline constexpr TKeyCode kbAltV = 0x2F00;
inline constexpr TKeyCode kbAltB = 0x3000;
inline constexpr TKeyCode kbAltN = 0x3100;
inline constexpr TKeyCode kbAltM = 0x3200;

// Ctrl+A .. Ctrl+Z arrive as the control characters 1 .. 26.
inline constexpr TKeyCode kbCtrlA = 0x0001;
inline constexpr TKeyCode kbCtrlZ = 0x001A;

// Shift states carried with a key event.
inline constexpr std::uint16_t kbRightShift = 0x0001;
inline constexpr std::uint16_t kbLeftShift = 0x0002;
inline constexpr std::uint16_t kbShift = kbLeftShift | kbRightShift;
inline constexpr std::uint16_t kbCtrlShift = 0x0004;
inline constexpr std::uint16_t kbAltShift = 0x0008;

// The Alt+letter code of a letter (either case), or kbNoKey for anything else.
constexpr TKeyCode GetAltCode(char c) {
  constexpr std::uint8_t scans[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                      0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                      0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (c < 'A' || c > 'Z') return kbNoKey;
  return static_cast<TKeyCode>(scans[c - 'A'] << 8);
}

// The code of a key pressed with Ctrl, for the keys that have one of their
// own (Ctrl+Left, Ctrl+PgUp, ...); any other key keeps its code.
constexpr TKeyCode CtrlKeyCode(TKeyCode code) {
  switch (code) {
    case kbLeft:
      return kbCtrlLeft;
    case kbRight:
      return kbCtrlRight;
    case kbHome:
      return kbCtrlHome;
    case kbEnd:
      return kbCtrlEnd;
    case kbPgUp:
      return kbCtrlPgUp;
    case kbPgDn:
      return kbCtrlPgDn;
    default:
      return code;
  }
}

// The letter of an Alt+letter code (upper case), or 0.
constexpr char GetAltChar(TKeyCode code) {
  if ((code & 0xFF) != 0) return 0;
  for (char c = 'A'; c <= 'Z'; ++c)
    if (GetAltCode(c) == code) return c;
  return 0;
}
