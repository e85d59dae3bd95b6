#include "text/to_utf8.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>

namespace text {

namespace {

const char* IconvName(SourceEncoding encoding) {
  switch (encoding) {
    case SourceEncoding::Utf16Le:
      return "UTF-16LE";
    case SourceEncoding::Utf16Be:
      return "UTF-16BE";
    case SourceEncoding::Windows1252:
      return "WINDOWS-1252";
  }
  return "WINDOWS-1252";
}

const iconv_t kNoDescriptor = reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1));

}  // namespace

Utf8Conversion ConvertToUtf8(SourceEncoding encoding, std::string_view bytes) {
  return ConvertToUtf8(std::string(IconvName(encoding)), bytes);
}

Utf8Conversion ConvertToUtf8(const std::string& iconv_name, std::string_view bytes) {
  Utf8Conversion result;
  iconv_t descriptor = iconv_open("UTF-8", iconv_name.c_str());
  if (descriptor == kNoDescriptor) {
    result.unsupported = true;
    return result;
  }
  // The text is converted a piece at a time into a buffer on the stack and
  // appended, so that the result is written once, not first zero-filled.
  // Most text of the encodings of text files takes about as many bytes in
  // UTF-8, a little more for the letters outside ASCII.
  std::string& out = result.utf8;
  out.reserve(bytes.size() + bytes.size() / 4 + 16);
  char piece[16384];
  char* in_at = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  while (in_left > 0) {
    char* out_at = piece;
    std::size_t out_left = sizeof piece;
    const std::size_t converted = iconv(descriptor, &in_at, &in_left, &out_at, &out_left);
    const int error = errno;
    out.append(piece, static_cast<std::size_t>(out_at - piece));
    if (converted != static_cast<std::size_t>(-1)) break;
    if (error == E2BIG) continue;
    // EILSEQ: a byte the encoding does not define; EINVAL: a character cut
    // off by the end of the input.
    result.bad_byte = bytes.size() - in_left;
    break;
  }
  iconv_close(descriptor);
  return result;
}

}  // namespace text
