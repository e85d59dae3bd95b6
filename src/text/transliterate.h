#pragma once

// Unicode text brought into code page 437 with transliteration: a name typed,
// pasted or imported in UTF-8 keeps its letters where the code page has no
// exact character ("Wałęsa" becomes "Walesa", "’" becomes "'"), instead of
// losing them. The conversion does not depend on the process's locale: it
// gives the same result under LC_ALL=C as under a UTF-8 locale.

#include <optional>
#include <string>
#include <string_view>

namespace text {

// The code page 437 form of one Unicode character: its own byte where the code
// page has it (as UnicodeToCp437, so ASCII, control characters included, maps
// to itself), else the system's transliteration of it, which is code page 437
// text by construction ("ł" → "l", "ş" → "s", "’" → "'", "œ" → "oe", "€" →
// "EUR"). Nothing when there is none (a CJK character), and nothing for a
// surrogate or a value above U+10FFFF. A form may be empty: a character that
// transliterates to nothing (a zero-width space, a lone combining accent, a
// soft hyphen) has the empty string as its form. A no-break space (U+00A0,
// U+2007, U+202F) is a plain space. A capital that becomes two letters or
// more is capitalised, as in the capitalised word it mostly begins ("Þ" is
// "Th", "Œ" is "Oe"); ToCp437, which sees the word, writes it in capitals
// in a word in capitals.
std::optional<std::string> TransliterateToCp437(char32_t ch);

// Whether `ch` is a space by another name: the no-break spaces U+00A0,
// U+2007 and U+202F, whose form is a plain space.
bool IsNoBreakSpace(char32_t ch);

// The result of ToCp437: the converted text, and how many characters and
// invalid bytes were left out of it.
struct Cp437Conversion {
  std::string text;
  int refused = 0;
};

// UTF-8 text as code page 437 with transliteration, each character in the
// form TransliterateToCp437 gives it, but for the case of a capital that
// becomes two letters or more, which follows its word: capitals in a word in
// capitals ("ÞÓR" is "THOR"), else capitalised ("Þórsdóttir" is
// "Thórsdóttir", "Œuvre" is "Oeuvre"). Characters with no form and invalid
// bytes (each byte of a malformed or cut-off sequence) are left out and
// counted in `refused`; no look-alike of another meaning and no "?" takes
// their place. Empty input gives empty text and no refusals.
Cp437Conversion ToCp437(std::string_view utf8);

}  // namespace text
