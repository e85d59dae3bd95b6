#pragma once

#include <string>
#include <string_view>

namespace host {

// Code page 437, the 8-bit character set of the program's texts, for the
// printer spooler, which takes UTF-8 text. (The screen has its own table in
// the terminal layer; the printer keeps this one so the host seam does not
// reach into the screen code.)

// The Unicode character of a byte as the screen shows it.
char32_t Cp437CodePoint(unsigned char byte);

// Converts printout bytes to UTF-8 for a text spooler: carriage return, line
// feed and form feed stay control bytes, every other byte becomes its
// character, so that a stray control byte in a name prints as a symbol
// instead of driving the printer.
std::string PrintTextToUtf8(std::string_view text);

}  // namespace host
