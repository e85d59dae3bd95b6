#pragma once

// The terminal description: the strings and flags the terminal is driven
// by, how a string is sent with its padding, and the key sequences the
// description names. Kept apart from the rest of the terminal because
// ncurses's <term.h> defines a macro for every capability name ("buttons",
// "lines", ...).

#include <functional>
#include <string>

#include "tv/terminal/key_decoder.h"

// How the padding a string asks for ("$<5>" in the VT100's strings) is
// sent: as pad characters at the line's speed, only where the terminal has
// no XON/XOFF flow control (or the padding is marked mandatory, "$<5/>").
struct TPadding {
  bool flow_control = true;
  int baud = 0;             // the line's speed in bits per second; 0 when unknown
  int pad_from_baud = 0;    // the speed from which padding is needed; 0: from any speed
  char pad_byte = '\0';     // what pads
  bool cannot_pad = false;  // the terminal cannot be padded with characters
};

// The strings (null where the description lacks one) and flags of the
// description ncurses has current. The strings are the description's own
// and live as long as it does.
struct TCapabilities {
  const char* cup = nullptr;    // cursor to row, column
  const char* cuf = nullptr;    // cursor forward n columns
  const char* cr = nullptr;     // cursor to the row's start
  const char* clear = nullptr;  // clear the screen, cursor home
  const char* sgr0 = nullptr;   // all attributes off
  const char* bold = nullptr;
  const char* smul = nullptr;  // underline
  const char* dim = nullptr;
  const char* rev = nullptr;
  const char* setaf = nullptr;  // ANSI foreground, background
  const char* setab = nullptr;
  const char* setf = nullptr;  // PC-ordered foreground, background
  const char* setb = nullptr;
  const char* bel = nullptr;
  const char* smacs = nullptr;  // into and out of the line-drawing set
  const char* rmacs = nullptr;
  const char* acsc = nullptr;   // the line-drawing set's characters
  const char* enacs = nullptr;  // makes the line-drawing set ready
  const char* smcup = nullptr;  // the alternate screen
  const char* rmcup = nullptr;
  const char* civis = nullptr;  // cursor hidden, normal, very visible
  const char* cnorm = nullptr;
  const char* cvvis = nullptr;
  bool auto_margin = false;  // writing the last column wraps
  bool wraps_late = false;   // ... only with the next character written
  bool mouse = false;        // the terminal sends mouse reports
  int colors = 0;
  TPadding padding;
};

// The capabilities of the description ncurses has current; the padding
// from the speed of the terminal ncurses has current, where there is one.
TCapabilities CurrentCapabilities();

// A string capability of the current description, or null where it lacks one.
const char* StringCapability(const char* name);

// Appends `capability` (a string of a description, or a tiparm result) to
// `out` as the terminal must receive it: its padding becomes what
// `padding` asks for, which is nothing on a terminal with XON/XOFF flow
// control, and never shows as text. A null capability appends nothing.
void AppendCapability(std::string& out, const char* capability, const TPadding& padding);

// Runs `use` with the description of the terminal type `term_type` as the
// current one (for tigetstr and the like), then drops it and puts back the
// description that was current before, so that a terminal in use keeps its
// own. Only the description is loaded, on the null device: nothing reaches a
// terminal. False, without calling `use`, when there is no such description.
bool WithDescription(const char* term_type, const std::function<void()>& use);

// Teaches `decoder` the key sequences of the current description: the
// standard keys and the modified ones the extended capabilities name.
void AddDescriptionKeys(TKeyDecoder& decoder);
