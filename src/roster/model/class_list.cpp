#include "roster/model/class_list.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <optional>

#include "text/cp437.h"

namespace {

constexpr char kBinaryData[] = "not a text file: it holds binary data";

DecodedClassList Failure(std::string reason) {
  DecodedClassList failure;
  failure.outcome = base::FailureBecause(std::move(reason));
  return failure;
}

}  // namespace

DecodedClassList DecodeClassListBytes(std::string bytes, std::string_view encoding) {
  return text::DecodeText(std::move(bytes), encoding);
}

DecodedClassList DecodeCp437ClassList(std::string_view bytes) {
  if (bytes.find('\0') != std::string_view::npos) return Failure(kBinaryData);
  DecodedClassList result;
  result.encoding = "code page 437";
  result.utf8.reserve(bytes.size());
  // Control bytes (the line ends, a TAB, a DOS end-of-file mark) stay what
  // they are: shown as the screen's glyphs they would join the lines into
  // one. Inside a name they become spaces later, as in any class list.
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = at;
    while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) >= 0x20) ++end;
    text::AppendCp437AsUtf8(result.utf8, bytes.substr(at, end - at));
    if (end < bytes.size()) result.utf8 += bytes[end];
    at = end + 1;
  }
  return result;
}
