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
// transliterates to nothing (a zero-width space, a lone combining accent) has
// the empty string as its form.
std::optional<std::string> TransliterateToCp437(char32_t ch);

// The result of ToCp437: the converted text, and how many characters and
// invalid bytes were left out of it.
struct Cp437Conversion {
  std::string text;
  int refused = 0;
};

// UTF-8 text as code page 437 with transliteration. Characters with no form
// and invalid bytes (each byte of a malformed or cut-off sequence) are left out
// and counted in `refused`; no look-alike of another meaning and no "?" takes
// their place. Empty input gives empty text and no refusals.
Cp437Conversion ToCp437(std::string_view utf8);

}  // namespace text
