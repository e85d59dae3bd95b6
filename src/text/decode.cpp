#include "text/decode.h"

#include <dlfcn.h>
#include <iconv.h>
#include <uchardet/uchardet.h>
#include <utf8proc.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

#include "text/charset.h"
#include "text/cp437.h"
#include "text/normalize.h"
#include "text/to_utf8.h"

namespace text {

namespace {

constexpr char kBinaryData[] = "not a text file: it holds binary data";

bool StartsWith(std::string_view bytes, std::string_view prefix) {
  return bytes.substr(0, prefix.size()) == prefix;
}

bool IsAsciiLetter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

// The line, from 1, that text ending with `before` goes on in: LF, CR LF and
// a CR alone each end a line.
int LineAfter(std::string_view before) {
  int line = 1;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i] == '\n' || (before[i] == '\r' && (i + 1 == before.size() || before[i + 1] != '\n'))) ++line;
  }
  return line;
}

DecodedText Failure(std::string phrase, std::string encoding = {}, int line = 0) {
  DecodedText result;
  result.error = line > 0 ? "line " + std::to_string(line) + ": " + phrase : std::move(phrase);
  result.encoding = std::move(encoding);
  result.line = line;
  return result;
}

// The failure at a byte that is not part of a character of `encoding`;
// `text_before` is the text decoded before it, which tells its line.
DecodedText BadByte(const std::string& encoding, std::string_view text_before, unsigned char byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const std::string hex = {'0', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
  return Failure("not " + encoding + " text: byte " + hex + " is not part of a character", encoding,
                 LineAfter(text_before));
}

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
    const Utf8Step step = DecodeUtf8(bytes.substr(at));
    if (step.status != Utf8Step::Status::Ok) return at;
    at += step.length;
  }
  return std::nullopt;
}

// Whether bytes that are not valid UTF-8 throughout are UTF-8 text with a
// few bytes of another encoding in it: it holds at least as many UTF-8
// characters of more than one byte as bytes that are not UTF-8. A file of a
// one-byte code page meets a valid UTF-8 pair only by chance (a capital
// letter followed by a byte of the upper half: "ÓŁ" of "ŻÓŁTOWSKA" in
// Windows-1250 is the Cyrillic "ӣ"), and such a pair mostly makes a letter
// of another script than its neighbours or a control character: those are
// not counted as UTF-8.
bool IsMostlyUtf8(std::string_view bytes) {
  std::size_t characters = 0;
  std::size_t invalid = 0;
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (static_cast<unsigned char>(bytes[at]) < 0x80) {
      ++at;
      continue;
    }
    const Utf8Step step = DecodeUtf8(bytes.substr(at));
    if (step.status != Utf8Step::Status::Ok) {
      ++invalid;
      ++at;
      continue;
    }
    const bool control = step.ch < 0xA0;
    const bool latin = step.ch < 0x250 || (step.ch >= 0x1E00 && step.ch < 0x1F00);
    const bool beside_latin_letter = (at > 0 && IsAsciiLetter(static_cast<unsigned char>(bytes[at - 1]))) ||
                                     (at + step.length < bytes.size() &&
                                      IsAsciiLetter(static_cast<unsigned char>(bytes[at + step.length])));
    if (!control && (latin || !beside_latin_letter)) ++characters;
    at += step.length;
  }
  return characters > 0 && characters >= invalid;
}

// The byte order of UTF-16 text without a byte-order mark, told by its zero
// bytes: an ASCII character (every letter of an English name, and the
// commas, spaces and line ends of every class list) has a zero high byte.
// The letters of other scripts mostly have none (Cyrillic is U+04xx), so a
// list of Cyrillic names has zeros in only one unit of eight or so, and a few
// have a zero low byte (the CJK "一", U+4E00): the byte order is the side
// with the more zero bytes, when that side holds at least one unit of
// sixteen. Nothing for bytes that are not UTF-16 by this measure.
std::optional<bool> Utf16LittleEndianByZeros(std::string_view bytes) {
  if (bytes.size() < 2 || bytes.size() % 2 != 0) return std::nullopt;
  std::size_t low_first = 0;   // a non-zero byte, then a zero one
  std::size_t high_first = 0;  // a zero byte, then a non-zero one
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    const bool first = bytes[i] != '\0';
    const bool second = bytes[i + 1] != '\0';
    if (first && !second) ++low_first;
    if (!first && second) ++high_first;
  }
  const std::size_t units = bytes.size() / 2;
  if (low_first > high_first && low_first * 16 >= units) return true;
  if (high_first > low_first && high_first * 16 >= units) return false;
  return std::nullopt;
}

// Whether text decoded from a guess holds a character no text file of names
// holds: a control character (a line end, a TAB, a form feed and a DOS
// end-of-file mark are text), a private-use character or one Unicode does
// not assign. Binary data read as UTF-16 soon meets one.
bool HoldsNonText(std::string_view utf8) {
  std::size_t at = 0;
  while (at < utf8.size()) {
    const auto byte = static_cast<unsigned char>(utf8[at]);
    if (byte < 0x80) {
      if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r' && byte != '\f' && byte != 0x1A)
        return true;
      ++at;
      continue;
    }
    const Utf8Step step = DecodeUtf8(utf8.substr(at));
    if (step.status != Utf8Step::Status::Ok) return true;
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(step.ch))) {
      case UTF8PROC_CATEGORY_CC:
      case UTF8PROC_CATEGORY_CO:
      case UTF8PROC_CATEGORY_CN:
      case UTF8PROC_CATEGORY_CS:
        return true;
      default:
        break;
    }
    at += step.length;
  }
  return false;
}

// `bytes` converted by iconv from `iconv_name`, reported as `shown`.
DecodedText Converted(const std::string& iconv_name, std::string_view bytes, const std::string& shown) {
  Utf8Conversion converted = ConvertToUtf8(iconv_name, bytes);
  if (converted.unsupported) return Failure("the system cannot read " + shown + " text", shown);
  if (converted.bad_byte) {
    return BadByte(shown, converted.utf8, static_cast<unsigned char>(bytes[*converted.bad_byte]));
  }
  DecodedText result;
  result.utf8 = std::move(converted.utf8);
  result.encoding = shown;
  return result;
}

// `file` from offset `skip` on, which is valid UTF-8.
DecodedText Utf8Text(std::string file, std::size_t skip, const std::string& shown) {
  file.erase(0, skip);
  DecodedText result;
  result.utf8 = std::move(file);
  result.encoding = shown;
  return result;
}

// `file` from offset `skip` on as strict UTF-8: its first bad byte fails it.
DecodedText CheckedUtf8Text(std::string file, std::size_t skip, const std::string& shown) {
  const std::string_view bytes = std::string_view(file).substr(skip);
  if (std::optional<std::size_t> bad = FirstInvalidUtf8(bytes)) {
    return BadByte(shown, bytes.substr(0, *bad), static_cast<unsigned char>(bytes[*bad]));
  }
  return Utf8Text(std::move(file), skip, shown);
}

// The encoding detector, loaded at the first file whose encoding the bytes
// alone do not tell, rather than linked: it is C++ and brings the shared C++
// runtime with it, which the program otherwise does without. Loaded once, it
// stays for the rest of the run.
struct DetectorLibrary {
  decltype(&uchardet_new) New = nullptr;
  decltype(&uchardet_delete) Delete = nullptr;
  decltype(&uchardet_handle_data) HandleData = nullptr;
  decltype(&uchardet_data_end) DataEnd = nullptr;
  decltype(&uchardet_get_charset) GetCharset = nullptr;
  bool loaded = false;
};

template <class F>
bool Bind(void* handle, const char* name, F& function) {
  function = reinterpret_cast<F>(::dlsym(handle, name));
  return function != nullptr;
}

const DetectorLibrary& Detector() {
  static const DetectorLibrary library = [] {
    DetectorLibrary l;
    void* handle = ::dlopen("libuchardet.so.0", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return l;
    l.loaded = Bind(handle, "uchardet_new", l.New) && Bind(handle, "uchardet_delete", l.Delete) &&
               Bind(handle, "uchardet_handle_data", l.HandleData) &&
               Bind(handle, "uchardet_data_end", l.DataEnd) &&
               Bind(handle, "uchardet_get_charset", l.GetCharset);
    return l;
  }();
  return library;
}

// The detector's guess, as it names encodings ("WINDOWS-1250",
// "SHIFT_JIS"), or empty where it cannot tell.
std::string DetectorGuess(const DetectorLibrary& detector, std::string_view bytes) {
  uchardet_t state = detector.New();
  if (state == nullptr) return {};
  std::string guess;
  if (detector.HandleData(state, bytes.data(), bytes.size()) == 0) {
    detector.DataEnd(state);
    const char* name = detector.GetCharset(state);
    if (name != nullptr) guess = name;
  }
  detector.Delete(state);
  return guess;
}

// The Latin one-byte code pages a guess of the detector is weighed among.
enum class LatinPage { Windows1252, Windows1250, Windows1254, Iso8859_2, Iso8859_15, Windows1257, MacRoman };
constexpr std::size_t kLatinPages = 7;

struct LatinPageName {
  const char* iconv;
  const char* shown;
};
constexpr std::array<LatinPageName, kLatinPages> kLatinPageNames = {{
    {"WINDOWS-1252", "Windows-1252"},
    {"WINDOWS-1250", "Windows-1250"},
    {"WINDOWS-1254", "Windows-1254"},
    {"ISO-8859-2", "ISO-8859-2"},
    {"ISO-8859-15", "ISO-8859-15"},
    {"WINDOWS-1257", "Windows-1257"},
    {"MACINTOSH", "Mac Roman"},
}};

// What a byte of a code page's upper half stands for, as far as telling the
// code page goes.
enum class ByteKind : std::uint8_t { Capital, Small, Letter, Other, NotText };

// The kinds of the bytes 0x80 to 0xFF of each Latin code page: NotText for a
// byte the page leaves undefined or gives a C1 control, which no class list
// holds.
using ByteKinds = std::array<ByteKind, 128>;

ByteKinds KindsOf(const char* iconv_name) {
  ByteKinds kinds;
  kinds.fill(ByteKind::NotText);
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    const char in = static_cast<char>(byte);
    Utf8Conversion converted = ConvertToUtf8(std::string(iconv_name), std::string_view(&in, 1));
    if (!converted.Ok() || converted.utf8.empty()) continue;
    const Utf8Step step = DecodeUtf8(converted.utf8);
    if (step.status != Utf8Step::Status::Ok || step.ch < 0xA0) continue;
    ByteKind& kind = kinds[static_cast<std::size_t>(byte - 0x80)];
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(step.ch))) {
      case UTF8PROC_CATEGORY_LU:
      case UTF8PROC_CATEGORY_LT:
        kind = ByteKind::Capital;
        break;
      case UTF8PROC_CATEGORY_LL:
        kind = ByteKind::Small;
        break;
      case UTF8PROC_CATEGORY_LM:
      case UTF8PROC_CATEGORY_LO:
        kind = ByteKind::Letter;
        break;
      default:
        kind = ByteKind::Other;
        break;
    }
  }
  return kinds;
}

const std::array<ByteKinds, kLatinPages>& LatinKinds() {
  static const std::array<ByteKinds, kLatinPages> kinds = [] {
    std::array<ByteKinds, kLatinPages> all;
    for (std::size_t i = 0; i < kLatinPages; ++i) all[i] = KindsOf(kLatinPageNames[i].iconv);
    return all;
  }();
  return kinds;
}

ByteKind KindIn(const ByteKinds& kinds, unsigned char byte) {
  if (byte >= 0x80) return kinds[byte - 0x80];
  if (byte >= 'A' && byte <= 'Z') return ByteKind::Capital;
  if (byte >= 'a' && byte <= 'z') return ByteKind::Small;
  return ByteKind::Other;
}

bool IsLetter(ByteKind kind) {
  return kind == ByteKind::Capital || kind == ByteKind::Small || kind == ByteKind::Letter;
}

// How well `bytes` read as names in a code page: one point for each byte of
// the upper half that is a letter, one off for a capital inside a word
// (after a small letter, or between a letter and a small one: "KŠthe" is
// Mac Roman's "Käthe" read as Windows-1250). Nothing when a byte is not
// text in the page.
std::optional<long> LetterScore(const ByteKinds& kinds, std::string_view bytes) {
  long score = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte < 0x80) continue;
    const ByteKind kind = kinds[byte - 0x80];
    if (kind == ByteKind::NotText) return std::nullopt;
    if (kind == ByteKind::Capital) {
      const ByteKind before =
          i > 0 ? KindIn(kinds, static_cast<unsigned char>(bytes[i - 1])) : ByteKind::Other;
      const ByteKind after =
          i + 1 < bytes.size() ? KindIn(kinds, static_cast<unsigned char>(bytes[i + 1])) : ByteKind::Other;
      const bool inside_word = before == ByteKind::Small || (IsLetter(before) && after == ByteKind::Small);
      score += inside_word ? -1 : 1;
    } else if (IsLetter(kind)) {
      ++score;
    }
  }
  return score;
}

// Whether every line of `bytes` ends in a CR alone, as on the classic Mac.
bool HasMacLineEnds(std::string_view bytes) {
  return bytes.find('\r') != std::string_view::npos && bytes.find('\n') == std::string_view::npos;
}

// The Latin code page the detector's guess names, or nothing for a guess
// that is not one. `weighed` is set for a Latin guess, and `preferred` to
// the page a tie goes to where the guess is one of the pages weighed: the
// ISO 8859 parts 1 and 9 are read as the Windows code pages that extend
// them (whose extra characters are C1 controls there, never in a text), and
// the guesses the detector makes for short lists of Western names when they
// are not that (Mac Central European, ISO-8859-3) prefer none.
bool IsLatinGuess(const std::string& guess, std::optional<LatinPage>& preferred) {
  struct Guess {
    const char* name;
    std::optional<LatinPage> page;
  };
  static const Guess kGuesses[] = {
      {"WINDOWS-1252", LatinPage::Windows1252},
      {"ISO-8859-1", LatinPage::Windows1252},
      {"WINDOWS-1250", LatinPage::Windows1250},
      {"ISO-8859-2", LatinPage::Iso8859_2},
      {"ISO-8859-9", LatinPage::Windows1254},
      {"WINDOWS-1254", LatinPage::Windows1254},
      {"ISO-8859-15", LatinPage::Iso8859_15},
      {"WINDOWS-1257", LatinPage::Windows1257},
      {"ISO-8859-13", LatinPage::Windows1257},
      {"MAC-CENTRALEUROPE", std::nullopt},
      {"IBM852", std::nullopt},
      {"ISO-8859-3", std::nullopt},
      {"ISO-8859-4", std::nullopt},
      {"ISO-8859-10", std::nullopt},
      {"ISO-8859-16", std::nullopt},
      {"WINDOWS-1258", std::nullopt},
  };
  for (const Guess& g : kGuesses) {
    if (guess == g.name) {
      preferred = g.page;
      return true;
    }
  }
  return false;
}

// The Latin code page `bytes` are read in, for a Latin guess of the
// detector: the best LetterScore among the pages weighed, the preferred page
// winning a tie, then the order of the list. Nothing where no page takes
// every byte.
std::optional<LatinPage> WeighLatinPages(std::string_view bytes, std::optional<LatinPage> preferred) {
  std::array<LatinPage, kLatinPages> weighed{};
  std::size_t count = 0;
  if (preferred) weighed[count++] = *preferred;
  for (LatinPage page :
       {LatinPage::Windows1252, LatinPage::Windows1250, LatinPage::Windows1254, LatinPage::Iso8859_2}) {
    if (page != preferred) weighed[count++] = page;
  }
  if (HasMacLineEnds(bytes) && preferred != LatinPage::MacRoman) weighed[count++] = LatinPage::MacRoman;

  std::optional<LatinPage> best;
  long best_score = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::optional<long> score = LetterScore(LatinKinds()[static_cast<std::size_t>(weighed[i])], bytes);
    if (score && (!best || *score > best_score)) {
      best = weighed[i];
      best_score = *score;
    }
  }
  return best;
}

// How a person reads the name of an encoding the detector names.
std::string ShownName(const std::string& guess) {
  if (StartsWith(guess, "WINDOWS-")) return "Windows-" + guess.substr(8);
  if (guess == "SHIFT_JIS") return "Shift_JIS";
  if (guess == "MAC-CYRILLIC") return "Mac Cyrillic";
  if (guess == "MAC-CENTRALEUROPE") return "Mac Central European";
  return guess;
}

// The name iconv reads an encoding the detector names by: Shift_JIS and
// EUC-KR as the Windows code pages that extend them, which are what
// Windows programs write under those names (with the "髙" of "髙橋", say).
std::string IconvName(const std::string& guess) {
  if (guess == "SHIFT_JIS") return "CP932";
  if (guess == "EUC-KR") return "CP949";
  return guess;
}

// `bytes`, which are neither UTF-8 nor UTF-16, in the encoding the detector
// and the weighing of Latin code pages settle on.
DecodedText Detected(std::string_view bytes) {
  const DetectorLibrary& detector = Detector();
  if (!detector.loaded)
    return Failure("cannot tell the encoding (libuchardet is not installed): give --encoding");
  const std::string guess = DetectorGuess(detector, bytes);
  if (guess.empty()) return Failure("cannot tell the encoding: give --encoding");
  if (guess == "UTF-8" || guess == "ASCII") {
    const std::size_t bad = FirstInvalidUtf8(bytes).value_or(0);
    return BadByte("UTF-8", bytes.substr(0, bad), static_cast<unsigned char>(bytes[bad]));
  }
  std::optional<LatinPage> preferred;
  if (IsLatinGuess(guess, preferred)) {
    if (std::optional<LatinPage> page = WeighLatinPages(bytes, preferred)) {
      const LatinPageName& name = kLatinPageNames[static_cast<std::size_t>(*page)];
      return Converted(name.iconv, bytes, name.shown);
    }
    // No page takes every byte: the failure is told in the page a tie would
    // have gone to, at its first byte that is not text.
    const LatinPage page = preferred.value_or(LatinPage::Windows1252);
    const ByteKinds& kinds = LatinKinds()[static_cast<std::size_t>(page)];
    std::size_t bad = 0;
    while (bad + 1 < bytes.size() &&
           KindIn(kinds, static_cast<unsigned char>(bytes[bad])) != ByteKind::NotText)
      ++bad;
    return BadByte(kLatinPageNames[static_cast<std::size_t>(page)].shown, bytes.substr(0, bad),
                   static_cast<unsigned char>(bytes[bad]));
  }
  return Converted(IconvName(guess), bytes, ShownName(guess));
}

// The checks and the form every decoded text gets: no zero character, no
// byte-order mark (one written twice, as UTF-16 text converted from UTF-8
// with its mark has it, would stick to the first column's name), and
// normalisation form C.
DecodedText Finished(DecodedText result) {
  if (!result.Ok()) return result;
  if (result.utf8.find('\0') != std::string::npos) return Failure(kBinaryData, result.encoding);
  if (StartsWith(result.utf8, "\xEF\xBB\xBF")) result.utf8.erase(0, 3);
  ToNfcInPlace(result.utf8);
  return result;
}

DecodedText Told(std::string file) {
  const std::string_view bytes = file;
  if (bytes.empty()) {
    DecodedText empty;
    empty.encoding = "UTF-8";
    return empty;
  }
  if (StartsWith(bytes, "\xFF\xFE")) return Converted("UTF-16LE", bytes.substr(2), "UTF-16LE");
  if (StartsWith(bytes, "\xFE\xFF")) return Converted("UTF-16BE", bytes.substr(2), "UTF-16BE");
  if (std::memchr(bytes.data(), '\0', bytes.size()) != nullptr) {
    if (std::optional<bool> little = Utf16LittleEndianByZeros(bytes)) {
      const char* name = *little ? "UTF-16LE" : "UTF-16BE";
      DecodedText result = Converted(name, bytes, name);
      if (result.Ok() && !HoldsNonText(result.utf8)) return result;
    }
    // No text file of a one-byte encoding holds a zero byte.
    return Failure(kBinaryData);
  }
  if (StartsWith(bytes, "\xEF\xBB\xBF")) return CheckedUtf8Text(std::move(file), 3, "UTF-8");
  const std::optional<std::size_t> bad = FirstInvalidUtf8(bytes);
  if (!bad) return Utf8Text(std::move(file), 0, "UTF-8");
  if (IsMostlyUtf8(bytes))
    return BadByte("UTF-8", bytes.substr(0, *bad), static_cast<unsigned char>(bytes[*bad]));
  return Detected(bytes);
}

}  // namespace

DecodedText DecodeText(std::string bytes, std::string_view encoding) {
  if (encoding.empty()) return Finished(Told(std::move(bytes)));
  const std::string name(encoding);
  if (Charset::IsUtf8(name)) {
    const std::size_t mark = StartsWith(bytes, "\xEF\xBB\xBF") ? 3 : 0;
    return Finished(CheckedUtf8Text(std::move(bytes), mark, name));
  }
  return Finished(Converted(name, bytes, name));
}

}  // namespace text
