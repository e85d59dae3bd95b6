#pragma once

// Code page 437, the PC's character set, and its Unicode equivalents: the one
// table of the program. The program keeps every text as 8-bit code page 437
// characters; the terminal shows them as Unicode and turns typed Unicode back
// into code page 437, the printer spooler gets them as UTF-8, and file names
// cross between the two forms.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace text {

// The Unicode character the PC screen shows for a code page 437 byte. The
// bytes below 0x20 and 0x7F are the screen glyphs (smileys, arrows, ⌂); NUL
// shows as a blank, as it did on the PC screen.
char32_t Cp437ToUnicode(std::uint8_t ch);

// The code page 437 byte for a Unicode character, or nothing where the code
// page has no equivalent. ASCII (U+0000..U+007F) maps to itself, so a control
// character stays a control character; the glyphs of the bytes below 0x20 and
// a few look-alike characters (β for ß, μ for µ, Ω as the ohm sign, ∑ for Σ,
// ∈ for ε) map to their byte as well.
std::optional<std::uint8_t> UnicodeToCp437(char32_t ch);

// Appends the UTF-8 form of a Unicode character. Characters outside Unicode
// and surrogates are written as U+FFFD.
void AppendUtf8(std::string& out, char32_t ch);

// One step of UTF-8 decoding at the start of a byte string.
struct Utf8Step {
  enum class Status {
    Ok,          // `ch` holds the character, `length` bytes long
    Incomplete,  // the bytes are a valid start but end too early
    Invalid,     // the first byte starts no valid character; skip `length` (1) byte
  };
  Status status = Status::Invalid;
  char32_t ch = 0;
  std::size_t length = 1;
};

// Decodes the first character of `bytes` (which must not be empty). Overlong
// forms, surrogates and values above U+10FFFF are Invalid.
Utf8Step DecodeUtf8(std::string_view bytes);

// A code page 437 string as UTF-8 text.
std::string Cp437ToUtf8(std::string_view cp437);
// The same, appended to `out`.
void AppendCp437AsUtf8(std::string& out, std::string_view cp437);

// UTF-8 text as code page 437. Characters with no equivalent and invalid
// bytes are left out, never replaced by a look-alike of the wrong meaning.
std::string Utf8ToCp437(std::string_view utf8);

}  // namespace text
