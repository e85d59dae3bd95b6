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
  // Every character of the encodings of text files takes one to four bytes
  // and at most four in UTF-8, three where it takes one or two: twice the
  // input is nearly always room enough, and the loop grows the buffer when
  // it is not.
  std::string& out = result.utf8;
  out.resize(bytes.size() * 2 + 16);
  char* in_at = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  std::size_t used = 0;
  while (in_left > 0) {
    char* out_at = out.data() + used;
    std::size_t out_left = out.size() - used;
    std::size_t converted = iconv(descriptor, &in_at, &in_left, &out_at, &out_left);
    used = out.size() - out_left;
    if (converted != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    // EILSEQ: a byte the encoding does not define; EINVAL: a character cut
    // off by the end of the input.
    result.bad_byte = bytes.size() - in_left;
    break;
  }
  iconv_close(descriptor);
  out.resize(used);
  return result;
}

}  // namespace text
