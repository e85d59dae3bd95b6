#pragma once

// Plays a trace of the real terminal's input (TInputTrace) into a memory
// terminal's script, as the real terminal delivered it: the bytes of each
// read through the same decoder at the times it saw them, held bytes given
// up and a held button repeated where the real terminal did so, Ctrl+L and
// Ctrl+Z as the redraw they lead to, each size change as a resize, and the
// input that was dropped when a question opened dropped again when the
// program drops it.

#include "tv/terminal/input_trace.h"
#include "tv/terminal/memory_terminal.h"

// The size the traced terminal started with; 80 x 25 where the trace has none.
TPoint TraceStartSize(const TTrace& trace);

// Pushes the input of `trace` onto the script of `term`, which should be of
// the trace's start size.
void PlayTrace(const TTrace& trace, MemoryTerminal& term);
