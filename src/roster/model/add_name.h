#pragma once

// Names from outside the program on their way into a roster: an imported
// class list. The name, UTF-8 text, is trimmed, brought into code page 437
// (with transliteration where the code page lacks a letter) and cut to the
// 30 characters a name may have; then the roster's own Add rules
// (RosterDocument::AddName) take or refuse it.

#include <string>
#include <string_view>
#include <vector>

#include "roster/model/roster_document.h"

// What became of one name.
enum class AddNameOutcome {
  Added,            // the name is on the roster now, whole
  AddedShortened,   // the name is on the roster, cut to 30 characters
  Empty,            // nothing was left of it after trimming: nothing added
  Unconvertible,    // it holds a character code page 437 has no form for
  AlreadyOnRoster,  // the roster holds that name already
  RosterFull,       // the roster holds 100 names already, and not this one
};

// The name in the form the roster stores: `utf8` in normalisation form C,
// control characters and no-break spaces made spaces, trimmed of blanks at
// both ends, converted to code page 437 with transliteration (text::ToCp437)
// and cut to 30 characters (and trimmed again after the cut). `refused` is set to the number of characters
// that have no code page 437 form; `shortened` tells whether the cut removed anything.
std::string StudentNameForm(std::string_view utf8, int& refused, bool& shortened);

// A name typed in the roster window's name box (code page 437 text) in the
// form the roster stores: each no-break space (byte 255) a space, trimmed of
// blanks at both ends, as a pasted name is; "  Smith, John  " is
// "Smith, John". A text of blanks alone gives the empty text.
std::string TypedNameForm(std::string_view cp437);

// Adds `utf8` to `document` in the form above (StudentNameForm) through its
// AddName. Nothing changes unless the outcome is Added or AddedShortened.
// `stored`, when given, receives the name's form in code page 437 (empty
// when the name is empty or has no form).
AddNameOutcome AddStudentName(RosterDocument& document, std::string_view utf8, std::string* stored = nullptr);

// The tally of a series of AddStudentName calls, and its one-line summary.
struct AddNameTally {
  int added = 0;  // AddedShortened included
  int shortened = 0;
  int unconvertible = 0;
  int already_on_roster = 0;
  int roster_full = 0;

  void Count(AddNameOutcome outcome);
  int Skipped() const { return unconvertible + already_on_roster + roster_full; }
};

// Adds each of `names` (UTF-8) by AddStudentName and counts what became of
// them. Once the roster is full each of the rest is still looked at: one
// the roster holds, or one it could not hold, is counted as such, and only
// the others as past the limit.
AddNameTally AddStudentNames(RosterDocument& document, const std::vector<std::string>& names);

// "3 names added, 2 skipped (1 already on the roster, 1 with characters a
// roster cannot hold), 1 cut to 30 characters": the counts that are not 0
// after the number added, which is always there.
std::string DescribeTally(const AddNameTally& tally);
