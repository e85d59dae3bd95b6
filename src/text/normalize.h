#pragma once

// Unicode text in one form: normalisation form C, where a letter and the
// accents written after it ("u" and a combining diaeresis, as some systems
// and keyboards write "ü") are the one precomposed letter wherever Unicode
// has one. Names compare, sort and convert to code page 437 by their letters,
// not by how the program that wrote them spelled the letters out.

#include <string>
#include <string_view>

namespace text {

// `utf8` in normalisation form C. Text that is in that form already (all
// ASCII text, and every text without combining marks or the few characters
// that normalise to others) comes back unchanged. A stretch of invalid UTF-8
// is left as it is, and the valid text around it is still normalised.
std::string ToNfc(std::string_view utf8);
// The same in place: text in the form already is neither copied nor moved.
void ToNfcInPlace(std::string& utf8);

}  // namespace text
