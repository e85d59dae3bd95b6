#pragma once

// The roster program played from a trace of its terminal's input
// (ROLLKIT_TRACE): the same program on a memory terminal of the traced
// size, fed what the real terminal read, in the current directory. Files it
// opens, saves or rescues are those of that directory, as in the recorded
// session; what it prints goes nowhere.

#include <string>
#include <string_view>

#include "base/result.h"

// The screen the program shows once the trace's input has run out, as text
// (MemoryTerminal::Dump: one line a row, trailing blanks kept). Fails, with
// the line and what is wrong with it, when `trace_text` is no trace.
base::Result<std::string> ReplayTrace(std::string_view trace_text);
