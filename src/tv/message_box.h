#pragma once

// Message boxes and the input box: small modal dialogs built, run on the
// desktop and destroyed in one call.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "tv/commands.h"
#include "tv/core/geometry.h"

// The kind of a message box (low bits of the flags), which gives its title.
inline constexpr std::uint16_t mfWarning = 0x0000;       // "Warning"
inline constexpr std::uint16_t mfError = 0x0001;         // "Error"
inline constexpr std::uint16_t mfInformation = 0x0002;   // "Information"
inline constexpr std::uint16_t mfConfirmation = 0x0003;  // "Confirm"
inline constexpr std::uint16_t mfKindMask = 0x0003;

// Its buttons, any combination; they stand left to right in this order.
inline constexpr std::uint16_t mfYesButton = 0x0100;     // "~Y~es", cmYes
inline constexpr std::uint16_t mfNoButton = 0x0200;      // "~N~o", cmNo
inline constexpr std::uint16_t mfOKButton = 0x0400;      // "~O~K", cmOK
inline constexpr std::uint16_t mfCancelButton = 0x0800;  // "~C~ancel", cmCancel

// A question that removes or replaces something: input that was waiting
// when it opens (keys typed ahead, the rest of a paste) is dropped, so that
// only keys pressed after it is shown answer it (TProgram::DropPendingInput).
// "Delete NAME ?", "... already exists. Replace it?", "File modified, save?",
// "Permanently remove ...?", "NAME was changed by another program since it
// was opened." and every question of that kind carry it: add it to the
// flags, MessageBox(text, mfConfirmation | mfYesNoCancel | mfFreshInput).
// A question built otherwise calls Application->DropPendingInput() as it
// opens.
inline constexpr std::uint16_t mfFreshInput = 0x1000;

inline constexpr std::uint16_t mfYesNoCancel = mfYesButton | mfNoButton | mfCancelButton;
inline constexpr std::uint16_t mfOKCancel = mfOKButton | mfCancelButton;

// The width of a message box made by MessageBox, unless its buttons need
// more.
inline constexpr int kMessageBoxWidth = 40;

// Shows `text` in a message box of the kind and with the buttons of `flags`,
// centred on the desktop, and waits for an answer. The text is centred line
// by line; a carriage return starts a new line and long lines wrap. The box
// is as tall as the text needs (up to the desktop's height). The first
// button is the default one and has the focus. Returns the command of the
// button pressed: cmYes, cmNo, cmOK or cmCancel; Esc and the close icon
// answer cmCancel, and so does a program without a desktop.
TCommand MessageBox(std::string_view text, std::uint16_t flags);
// The same in the rectangle `bounds` of the desktop.
TCommand MessageBoxRect(const TRect& bounds, std::string_view text, std::uint16_t flags);

// A button of a message box with labels of its own.
struct MessageBoxButton {
  std::string_view title;  // the hot letter between '~': "~M~erge" answers Alt+M and M
  TCommand command;        // the box's answer when the button is pressed
};

// MessageBox with `buttons`, left to right, in place of the standard ones:
// of `flags` only the kind and mfFreshInput count. The button at `default_index` is the
// default one (Enter) and has the focus; Esc and the close icon answer
// cmCancel whatever the buttons are. Every button is at least as wide as the
// standard ones, wider where its title needs it.
TCommand MessageBoxWithButtons(std::string_view text, std::uint16_t flags,
                               std::span<const MessageBoxButton> buttons, std::size_t default_index = 0);

// The title of a message box of the kind in `flags`.
std::string_view MessageBoxTitle(std::uint16_t flags);

// Asks for a line of text in a 60 x 8 dialog centred on the desktop: the
// label, an input line of at most `limit` characters starting with `text`
// (cut to the limit), OK (the default button) and Cancel; the input line has
// the focus with its text selected. Returns cmOK with the edited text in
// `text`, or cmCancel with `text` unchanged.
TCommand InputBox(std::string_view title, std::string_view label, std::string& text, int limit);
// The same in the rectangle `bounds` of the desktop.
TCommand InputBoxRect(const TRect& bounds, std::string_view title, std::string_view label, std::string& text,
                      int limit);
// InputBox for a box that takes a list as well as one line: a paste that
// holds a line break does not go into the input line but ends the box with
// cmCancel and its UTF-8 text in `lines`, for the caller to take line by
// line. `lines` is left empty by every other ending. A paste of one line is
// typed into the input line as in any input box.
TCommand InputBoxTakingLines(std::string_view title, std::string_view label, std::string& text, int limit,
                             std::string& lines);
