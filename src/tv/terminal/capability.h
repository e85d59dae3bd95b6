#pragma once

// Terminal description strings as the terminal must receive them. Kept apart
// from the terminal itself because ncurses's <term.h>, which declares tputs,
// defines a macro for every capability name ("buttons", "lines", ...).

#include <functional>
#include <string>

// Appends `capability` (a string of the current terminal description, or a
// tiparm result) to `out` as tputs sends it: its padding ("$<5>" in the
// VT100's strings) becomes what the terminal needs at its speed, which is
// nothing on a terminal with XON/XOFF flow control, and never shows as text.
// A null capability appends nothing. Needs a current ncurses terminal.
void AppendCapability(std::string& out, const char* capability);

// Runs `use` with the description of the terminal type `term_type` as the
// current one (for tigetstr and the like), then drops it and puts back the
// description that was current before, so that a terminal in use keeps its
// own. Only the description is loaded, on the null device: nothing reaches a
// terminal. False, without calling `use`, when there is no such description.
bool WithDescription(const char* term_type, const std::function<void()>& use);
