#pragma once

// Text in the encodings other programs write, converted to UTF-8 by the
// system's iconv: the class lists a school's system or a spreadsheet exports.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace text {

enum class SourceEncoding {
  Utf16Le,      // UTF-16, little-endian, without its byte-order mark
  Utf16Be,      // UTF-16, big-endian, without its byte-order mark
  Windows1252,  // the Western Windows code page
};

// What ConvertToUtf8 came to.
struct Utf8Conversion {
  // The text converted; on a failure at a bad byte, the text of the bytes
  // before it (so that the caller can tell on which line it stands).
  std::string utf8;
  // The offset in the input of the first byte that is not text in the
  // encoding (a byte the encoding leaves undefined, half a UTF-16 unit or a
  // surrogate cut off by the end), or nothing on success.
  std::optional<std::size_t> bad_byte;
  // True when the system offers no such conversion at all.
  bool unsupported = false;

  bool Ok() const { return !bad_byte && !unsupported; }
};

// Converts all of `bytes` from `encoding` to UTF-8, or fails at the first
// byte that is not part of a character. Empty input gives empty text.
Utf8Conversion ConvertToUtf8(SourceEncoding encoding, std::string_view bytes);
// The same from any encoding the system's iconv knows by `iconv_name`
// ("WINDOWS-1250", "MACINTOSH", "CP932"); a name it does not know is
// `unsupported`.
Utf8Conversion ConvertToUtf8(const std::string& iconv_name, std::string_view bytes);

}  // namespace text
