#pragma once

// The event record that flows through the views. Terminal input, posted
// commands and broadcasts all travel as a TEvent.

#include <cstdint>
#include <memory>
#include <string>

#include "tv/core/geometry.h"
#include "tv/core/keys.h"

// Event kinds (the `what` field); masks combine them.
inline constexpr std::uint16_t evNothing = 0x0000;
inline constexpr std::uint16_t evMouseDown = 0x0001;
inline constexpr std::uint16_t evMouseUp = 0x0002;
inline constexpr std::uint16_t evMouseMove = 0x0004;
inline constexpr std::uint16_t evMouseAuto = 0x0008;
inline constexpr std::uint16_t evMouseWheel = 0x0020;
inline constexpr std::uint16_t evKeyDown = 0x0010;
// A bracketed paste from the terminal: one event for the whole pasted text.
inline constexpr std::uint16_t evPaste = 0x0040;
inline constexpr std::uint16_t evCommand = 0x0100;
inline constexpr std::uint16_t evBroadcast = 0x0200;

inline constexpr std::uint16_t evMouse = evMouseDown | evMouseUp | evMouseMove | evMouseAuto | evMouseWheel;
inline constexpr std::uint16_t evKeyboard = evKeyDown;
inline constexpr std::uint16_t evMessage = 0xFF00;

// Mouse buttons and flags.
inline constexpr std::uint8_t mbLeftButton = 0x01;
inline constexpr std::uint8_t mbRightButton = 0x02;
inline constexpr std::uint8_t mbMiddleButton = 0x04;

inline constexpr std::uint8_t meMouseMoved = 0x01;
inline constexpr std::uint8_t meDoubleClick = 0x02;

inline constexpr std::uint8_t mwUp = 0x01;
inline constexpr std::uint8_t mwDown = 0x02;

struct MouseEventType {
  TPoint where;                 // screen coordinates
  std::uint8_t buttons = 0;     // mb* flags held down
  std::uint8_t eventFlags = 0;  // me* flags
  std::uint8_t wheel = 0;       // mw* direction of an evMouseWheel
};

struct KeyDownEvent {
  TKeyCode keyCode = kbNoKey;
  std::uint16_t controlKeyState = 0;  // kbShift, kbCtrlShift, kbAltShift

  std::uint8_t charCode() const { return static_cast<std::uint8_t>(keyCode & 0xFF); }
  std::uint8_t scanCode() const { return static_cast<std::uint8_t>(keyCode >> 8); }
};

struct MessageEvent {
  std::uint16_t command = 0;
  void* infoPtr = nullptr;  // borrowed: never owned by the event
};

// The text of an evPaste: UTF-8 as the terminal sent it, with every control
// byte but TAB, CR and LF already removed, so that a paste can never act as
// keys. Shared, so that copying the event does not copy the text.
struct PasteEvent {
  std::shared_ptr<const std::string> text;
  bool cut = false;  // the paste was longer than the terminal takes: its end is missing

  const std::string& Text() const {
    static const std::string kEmpty;
    return text ? *text : kEmpty;
  }
};

struct TEvent {
  std::uint16_t what = evNothing;
  MouseEventType mouse;
  KeyDownEvent keyDown;
  MessageEvent message;
  PasteEvent paste;

  static TEvent Key(TKeyCode code, std::uint16_t shift = 0) {
    TEvent e;
    e.what = evKeyDown;
    e.keyDown.keyCode = code;
    e.keyDown.controlKeyState = shift;
    return e;
  }
  static TEvent Paste(std::string utf8, bool cut = false) {
    TEvent e;
    e.what = evPaste;
    e.paste.text = std::make_shared<const std::string>(std::move(utf8));
    e.paste.cut = cut;
    return e;
  }
  static TEvent Command(std::uint16_t command, void* info = nullptr) {
    TEvent e;
    e.what = evCommand;
    e.message.command = command;
    e.message.infoPtr = info;
    return e;
  }
};
