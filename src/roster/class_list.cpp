#include "roster/class_list.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <optional>

#include "text/cp437.h"
#include "text/to_utf8.h"

namespace {

// The offset of the first byte that does not belong to valid UTF-8, or
// nothing when all of `bytes` is valid.
std::optional<std::size_t> FirstInvalidUtf8(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    // ASCII, most of every class list, eight bytes at a time.
    std::uint64_t word;
    if (at + 8 <= bytes.size() &&
        (std::memcpy(&word, bytes.data() + at, 8), (word & 0x8080808080808080ULL) == 0)) {
      at += 8;
      continue;
    }
    if (static_cast<unsigned char>(bytes[at]) < 0x80) {
      ++at;
      continue;
    }
    text::Utf8Step step = text::DecodeUtf8(bytes.substr(at));
    if (step.status != text::Utf8Step::Status::Ok) return at;
    at += step.length;
  }
  return std::nullopt;
}

constexpr char kBinaryData[] = "not a text file: it holds binary data";

bool StartsWith(std::string_view bytes, std::string_view prefix) {
  return bytes.substr(0, prefix.size()) == prefix;
}

DecodedClassList Failure(std::string reason) {
  return DecodedClassList{std::string(), std::string(), std::move(reason)};
}

DecodedClassList Converted(text::SourceEncoding encoding, std::string_view bytes, std::size_t offset,
                           std::string_view what) {
  text::Utf8Conversion converted = text::ConvertToUtf8(encoding, bytes);
  if (converted.unsupported) return Failure("the system cannot read " + std::string(what) + " text");
  if (converted.bad_byte) {
    return Failure("not " + std::string(what) + " text: byte " +
                   std::to_string(*converted.bad_byte + offset) + " is not part of a character");
  }
  return DecodedClassList{std::move(converted.utf8), std::string(what), std::string()};
}

}  // namespace

DecodedClassList DecodeClassListBytes(std::string file) {
  DecodedClassList result;
  std::string_view bytes = file;
  // No text file of a one-byte encoding holds a zero byte: the file is a
  // program, an image or a roster file.
  const bool utf16 = StartsWith(bytes, "\xFF\xFE") || StartsWith(bytes, "\xFE\xFF");
  if (!utf16 && bytes.find('\0') != std::string_view::npos) return Failure(kBinaryData);
  if (StartsWith(bytes, "\xEF\xBB\xBF")) {
    bytes.remove_prefix(3);
    if (std::optional<std::size_t> bad = FirstInvalidUtf8(bytes)) {
      return Failure("not UTF-8 text: byte " + std::to_string(*bad + 3) + " is not part of a character");
    }
    file.erase(0, 3);
    result.utf8 = std::move(file);
    result.encoding = "UTF-8";
  } else if (StartsWith(bytes, "\xFF\xFE")) {
    result = Converted(text::SourceEncoding::Utf16Le, bytes.substr(2), 2, "UTF-16");
    if (result.Ok()) result.encoding = "UTF-16LE";
  } else if (StartsWith(bytes, "\xFE\xFF")) {
    result = Converted(text::SourceEncoding::Utf16Be, bytes.substr(2), 2, "UTF-16");
    if (result.Ok()) result.encoding = "UTF-16BE";
  } else if (!FirstInvalidUtf8(bytes)) {
    result.utf8 = std::move(file);
    result.encoding = "UTF-8";
  } else {
    result = Converted(text::SourceEncoding::Windows1252, bytes, 0, "UTF-8 or Windows-1252");
    if (result.Ok()) result.encoding = "Windows-1252";
  }
  if (!result.Ok()) return result;
  // Nor does UTF-16 text hold a zero character.
  if (result.utf8.find('\0') != std::string::npos) return Failure(kBinaryData);
  // A byte-order mark written twice (UTF-16 text converted from UTF-8 with
  // its mark) would stick to the first column's name.
  if (StartsWith(result.utf8, "\xEF\xBB\xBF")) result.utf8.erase(0, 3);
  return result;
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
