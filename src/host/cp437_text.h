#pragma once

#include <string>
#include <string_view>

namespace host {

// Converts printout bytes, which are code page 437 text, to UTF-8 for a text
// spooler: carriage return, line feed and form feed stay control bytes, every
// other byte becomes its character as the screen shows it, so that a stray
// control byte in a name prints as a symbol instead of driving the printer.
std::string PrintTextToUtf8(std::string_view printout);

}  // namespace host
