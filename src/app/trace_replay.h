#pragma once

// The roster program played from a trace of its terminal's input
// (ROLLKIT_TRACE): the same program on a memory terminal of the traced
// size, fed what the real terminal read, in the current directory. Files it
// opens, saves or rescues are those of that directory, as in the recorded
// session; what it prints goes nowhere.

#include <optional>
#include <string>
#include <string_view>

// The screen the program shows once the trace's input has run out, as text
// (MemoryTerminal::Dump: one line a row, trailing blanks kept). Nullopt,
// with the reason in `error`, when `trace_text` is no trace.
std::optional<std::string> ReplayTrace(std::string_view trace_text, std::string& error);
