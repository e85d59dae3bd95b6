#include "text/decode.h"

#include <dlfcn.h>
#include <iconv.h>
#include <uchardet/uchardet.h>
#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <mutex>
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
  base::Failure failure = base::FailureBecause(std::move(phrase));
  if (line > 0) failure = base::FailureAt("line " + std::to_string(line), std::move(failure));
  result.outcome = std::move(failure);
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

// The offset of the first byte from `at` on that is not ASCII, or the size
// of `bytes`: ASCII, most of every class list, is skipped eight bytes at a
// time.
std::size_t EndOfAscii(std::string_view bytes, std::size_t at) {
  std::uint64_t word;
  while (at + 8 <= bytes.size() &&
         (std::memcpy(&word, bytes.data() + at, 8), (word & 0x8080808080808080ULL) == 0))
    at += 8;
  while (at < bytes.size() && static_cast<unsigned char>(bytes[at]) < 0x80) ++at;
  return at;
}

// The offset of the first byte that does not belong to valid UTF-8, or
// nothing when all of `bytes` is valid.
std::optional<std::size_t> FirstInvalidUtf8(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    at = EndOfAscii(bytes, at);
    if (at == bytes.size()) break;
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
    at = EndOfAscii(bytes, at);
    if (at == bytes.size()) break;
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
    void* handle = ::dlopen("libuchardet.so.0", RTLD_LAZY | RTLD_LOCAL);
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
enum class LatinPage {
  Windows1252,
  Windows1250,
  Windows1254,
  Iso8859_2,
  Iso8859_15,
  Iso8859_16,
  Windows1257,
  MacRoman
};
constexpr std::size_t kLatinPages = 8;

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
    {"ISO-8859-16", "ISO-8859-16"},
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

// The UTF-8 form of each of the bytes 0x80 to 0xFF of a code page (at most
// three bytes, as every character of these pages is below U+10000), empty
// where the byte is not text.
struct Utf8Form {
  std::array<char, 3> bytes{};
  std::uint8_t length = 0;
};
using Utf8Forms = std::array<Utf8Form, 128>;

// The languages written in the Latin code pages, one bit each, and the
// languages whose names use each letter outside ASCII. A word whose letters
// share no language ("Ţórsdóttir": Romanian's ţ and an ó) is how a page
// misreads a file of another ("Þórsdóttir" in Windows-1252 read as
// ISO-8859-2, "Dvořák" in Windows-1250 read as Windows-1252 "Dvoøák"),
// where the letters alone would not tell the pages apart.
enum Language : std::uint32_t {
  kFrench = 1U << 0,
  kGerman = 1U << 1,
  kSpanish = 1U << 2,
  kPortuguese = 1U << 3,
  kItalian = 1U << 4,
  kCatalan = 1U << 5,
  kDutch = 1U << 6,
  kDanish = 1U << 7,
  kNorwegian = 1U << 8,
  kSwedish = 1U << 9,
  kFinnish = 1U << 10,
  kIcelandic = 1U << 11,
  kEstonian = 1U << 12,
  kPolish = 1U << 13,
  kCzech = 1U << 14,
  kSlovak = 1U << 15,
  kHungarian = 1U << 16,
  kSlovene = 1U << 17,
  kCroatian = 1U << 18,
  kRomanian = 1U << 19,
  kTurkish = 1U << 20,
  kLithuanian = 1U << 21,
  kLatvian = 1U << 22,
  kAlbanian = 1U << 23,
};
constexpr std::uint32_t kAnyLanguage = ~0U;

// The languages of a small letter; any language for a letter not listed.
std::uint32_t LanguagesOf(char32_t small) {
  struct Letter {
    char32_t ch;
    std::uint32_t languages;
  };
  static constexpr Letter kLetters[] = {
      {U'à', kFrench | kItalian | kPortuguese | kCatalan},
      {U'á', kSpanish | kPortuguese | kIcelandic | kCzech | kSlovak | kHungarian},
      {U'â', kFrench | kPortuguese | kRomanian},
      {U'ã', kPortuguese},
      {U'ä', kGerman | kSwedish | kFinnish | kEstonian | kSlovak},
      {U'å', kDanish | kNorwegian | kSwedish | kFinnish},
      {U'æ', kDanish | kNorwegian | kIcelandic},
      {U'ç', kFrench | kPortuguese | kCatalan | kTurkish | kAlbanian},
      {U'è', kFrench | kItalian | kCatalan},
      {U'é', kFrench | kSpanish | kPortuguese | kItalian | kCatalan | kDutch | kIcelandic | kCzech | kSlovak |
                 kHungarian | kDanish | kNorwegian | kSwedish},
      {U'ê', kFrench | kPortuguese},
      {U'ë', kFrench | kDutch | kAlbanian},
      {U'ì', kItalian},
      {U'í', kSpanish | kPortuguese | kIcelandic | kCzech | kSlovak | kHungarian | kItalian | kCatalan},
      {U'î', kFrench | kRomanian},
      {U'ï', kFrench | kDutch | kCatalan},
      {U'ð', kIcelandic},
      {U'ñ', kSpanish},
      {U'ò', kItalian | kCatalan},
      {U'ó',
       kSpanish | kPortuguese | kIcelandic | kCzech | kSlovak | kHungarian | kPolish | kItalian | kCatalan},
      {U'ô', kFrench | kPortuguese | kSlovak},
      {U'õ', kPortuguese | kEstonian},
      {U'ö', kGerman | kSwedish | kFinnish | kIcelandic | kHungarian | kEstonian | kTurkish},
      {U'ø', kDanish | kNorwegian},
      {U'ù', kFrench | kItalian},
      {U'ú', kSpanish | kPortuguese | kIcelandic | kCzech | kSlovak | kHungarian | kItalian | kCatalan},
      {U'û', kFrench},
      {U'ü', kGerman | kSpanish | kFrench | kHungarian | kEstonian | kTurkish | kCatalan},
      {U'ý', kIcelandic | kCzech | kSlovak},
      {U'þ', kIcelandic},
      {U'ÿ', kFrench | kDutch},
      {U'ß', kGerman},
      {U'œ', kFrench},
      {U'š', kCzech | kSlovak | kSlovene | kCroatian | kEstonian | kFinnish | kLithuanian | kLatvian},
      {U'ž', kCzech | kSlovak | kSlovene | kCroatian | kEstonian | kFinnish | kLithuanian | kLatvian},
      {U'ą', kPolish | kLithuanian},
      {U'ć', kPolish | kCroatian},
      {U'č', kCzech | kSlovak | kSlovene | kCroatian | kLithuanian | kLatvian},
      {U'ď', kCzech | kSlovak},
      {U'đ', kCroatian},
      {U'ę', kPolish | kLithuanian},
      {U'ě', kCzech},
      {U'ĺ', kSlovak},
      {U'ľ', kSlovak},
      {U'ł', kPolish},
      {U'ń', kPolish},
      {U'ň', kCzech | kSlovak},
      {U'ő', kHungarian},
      {U'ŕ', kSlovak},
      {U'ř', kCzech},
      {U'ś', kPolish},
      {U'ş', kTurkish | kRomanian},
      {U'ţ', kRomanian},
      {U'ť', kCzech | kSlovak},
      {U'ů', kCzech},
      {U'ű', kHungarian},
      {U'ź', kPolish},
      {U'ż', kPolish},
      {U'ă', kRomanian},
      {U'ș', kRomanian},
      {U'ț', kRomanian},
      {U'ğ', kTurkish},
      {U'ı', kTurkish},
      {U'ė', kLithuanian},
      {U'į', kLithuanian},
      {U'ū', kLithuanian | kLatvian},
      {U'ų', kLithuanian},
      {U'ā', kLatvian},
      {U'ē', kLatvian},
      {U'ģ', kLatvian},
      {U'ī', kLatvian},
      {U'ķ', kLatvian},
      {U'ļ', kLatvian},
      {U'ņ', kLatvian},
  };
  for (const Letter& letter : kLetters) {
    if (letter.ch == small) return letter.languages;
  }
  return kAnyLanguage;
}

// The upper half of a Latin code page as glibc's iconv reads it.
struct LatinPageTable {
  ByteKinds kinds;
  Utf8Forms forms;
  std::array<std::uint32_t, 128> languages;  // of each letter, as LanguagesOf
};

LatinPageTable TableOf(const char* iconv_name) {
  LatinPageTable table;
  table.kinds.fill(ByteKind::NotText);
  table.languages.fill(kAnyLanguage);
  iconv_t descriptor = iconv_open("UTF-8", iconv_name);
  if (descriptor == reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1))) return table;
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    char in = static_cast<char>(byte);
    char out[8];
    char* in_at = &in;
    std::size_t in_left = 1;
    char* out_at = out;
    std::size_t out_left = sizeof out;
    if (iconv(descriptor, &in_at, &in_left, &out_at, &out_left) == static_cast<std::size_t>(-1)) {
      iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
      continue;
    }
    const std::size_t length = static_cast<std::size_t>(out_at - out);
    const Utf8Step step = DecodeUtf8(std::string_view(out, length));
    if (length == 0 || length > 3 || step.status != Utf8Step::Status::Ok || step.ch < 0xA0) continue;
    const auto index = static_cast<std::size_t>(byte - 0x80);
    std::memcpy(table.forms[index].bytes.data(), out, length);
    table.forms[index].length = static_cast<std::uint8_t>(length);
    // The dotted capital I is Turkish; lowered, it would be an ASCII "i".
    table.languages[index] =
        step.ch == 0x0130
            ? kTurkish
            : LanguagesOf(static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(step.ch))));
    ByteKind& kind = table.kinds[index];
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
  iconv_close(descriptor);
  return table;
}

// The table of a Latin page, read from iconv at the first file that needs
// it.
const LatinPageTable& LatinTable(LatinPage page) {
  static std::array<LatinPageTable, kLatinPages> tables;
  static std::array<std::once_flag, kLatinPages> read;
  const auto index = static_cast<std::size_t>(page);
  std::call_once(read[index], [index] { tables[index] = TableOf(kLatinPageNames[index].iconv); });
  return tables[index];
}

// `bytes` read through a page's table, every byte of which is text in the
// page: the same text as iconv gives, the table being iconv's, without the
// cost of its general conversion (a fifth of that of a whole import).
std::string ThroughTable(const Utf8Forms& forms, std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8 + 16);
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t ascii = at;
    std::uint64_t word;
    while (ascii + 8 <= bytes.size() &&
           (std::memcpy(&word, bytes.data() + ascii, 8), (word & 0x8080808080808080ULL) == 0))
      ascii += 8;
    while (ascii < bytes.size() && static_cast<unsigned char>(bytes[ascii]) < 0x80) ++ascii;
    out.append(bytes.data() + at, ascii - at);
    if (ascii == bytes.size()) break;
    const Utf8Form& form = forms[static_cast<unsigned char>(bytes[ascii]) - 0x80];
    out.append(form.bytes.data(), form.length);
    at = ascii + 1;
  }
  return out;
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

// How well `lines` read as names in a code page: one point for each byte of
// the upper half that is a letter, one off for a capital inside a word
// (after a small letter, or between a letter and a small one: "KŠthe" is
// Mac Roman's "Käthe" read as Windows-1250), and two off for a word whose
// letters share no language.
long LetterScore(const LatinPageTable& table, std::string_view lines) {
  const ByteKinds& kinds = table.kinds;
  long score = 0;
  std::uint32_t word = kAnyLanguage;  // the languages of the word so far
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto byte = static_cast<unsigned char>(lines[i]);
    const ByteKind kind = KindIn(kinds, byte);
    if (!IsLetter(kind)) {
      if (word == 0) score -= 2;
      word = kAnyLanguage;
    }
    if (byte < 0x80) continue;
    word &= table.languages[byte - 0x80];
    if (kind == ByteKind::Capital) {
      const ByteKind before =
          i > 0 ? KindIn(kinds, static_cast<unsigned char>(lines[i - 1])) : ByteKind::Other;
      const ByteKind after =
          i + 1 < lines.size() ? KindIn(kinds, static_cast<unsigned char>(lines[i + 1])) : ByteKind::Other;
      const bool inside_word = before == ByteKind::Small || (IsLetter(before) && after == ByteKind::Small);
      score += inside_word ? -1 : 1;
    } else if (IsLetter(kind)) {
      ++score;
    }
  }
  if (word == 0) score -= 2;
  return score;
}

// What the detector and the weighing of code pages look at: the lines that
// hold a byte of the upper half, up to kSampleSize bytes of them (ASCII
// reads the same in every encoding they tell apart, and the detector takes
// some 25 ms a megabyte; a hundred lines with accents tell it as well as
// any more), and which bytes of the upper half the whole file
// holds.
struct Sample {
  std::string lines;
  std::array<bool, 128> present{};
};

constexpr std::size_t kSampleSize = 4096;

Sample SampleOf(std::string_view bytes) {
  Sample sample;
  std::size_t taken = 0;  // the end of the last line taken
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::uint64_t word;
    if (at + 8 <= bytes.size() &&
        (std::memcpy(&word, bytes.data() + at, 8), (word & 0x8080808080808080ULL) == 0)) {
      at += 8;
      continue;
    }
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (byte >= 0x80) {
      sample.present[byte - 0x80] = true;
      if (at >= taken && sample.lines.size() < kSampleSize) {
        const std::size_t before = at == 0 ? std::string_view::npos : bytes.find_last_of("\r\n", at - 1);
        const std::size_t start = before == std::string_view::npos ? 0 : std::max(before + 1, taken);
        const std::size_t end = std::min(bytes.find_first_of("\r\n", at), bytes.size() - 1) + 1;
        sample.lines.append(bytes.substr(start, std::min(end - start, kSampleSize - sample.lines.size())));
        taken = end;
      }
    }
    ++at;
  }
  return sample;
}

// Whether a code page has a character for every byte the file holds.
bool TakesEveryByte(const ByteKinds& kinds, const Sample& sample) {
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    if (sample.present[i] && kinds[i] == ByteKind::NotText) return false;
  }
  return true;
}

// Whether every line of `bytes` ends in a CR alone, as on the classic Mac.
bool HasMacLineEnds(std::string_view bytes) {
  return bytes.find('\r') != std::string_view::npos && bytes.find('\n') == std::string_view::npos;
}

// Whether the detector's guess is a Latin code page; `preferred` is set to
// the page a tie goes to where the guess is one of the pages weighed: the
// ISO-8859-1 and ISO-8859-9 pages are read as the Windows code pages that extend
// them (whose extra characters are C1 controls there, never in a text), and
// the guesses the detector makes for short lists of Western names when they
// are not that (Mac Central European, ISO-8859-3, IBM852, even the Vietnamese
// VISCII) prefer none.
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
      {"ISO-8859-16", LatinPage::Iso8859_16},
      {"WINDOWS-1258", std::nullopt},
      {"VISCII", std::nullopt},
  };
  for (const Guess& g : kGuesses) {
    if (guess == g.name) {
      preferred = g.page;
      return true;
    }
  }
  return false;
}

// The Latin code page a file is read in, for a Latin guess of the
// detector: among the pages that take every byte of the file, the best
// LetterScore of the sample, the preferred page winning a tie, then the
// order of the list; Mac Roman only for a file with CR line ends. Nothing
// where no page takes every byte.
std::optional<LatinPage> WeighLatinPages(std::string_view bytes, const Sample& sample,
                                         std::optional<LatinPage> preferred) {
  std::array<LatinPage, kLatinPages> weighed{};
  std::size_t count = 0;
  if (preferred) weighed[count++] = *preferred;
  for (LatinPage page :
       {LatinPage::Windows1252, LatinPage::Windows1250, LatinPage::Windows1254, LatinPage::Iso8859_2}) {
    if (page != preferred) weighed[count++] = page;
  }
  if (HasMacLineEnds(bytes)) weighed[count++] = LatinPage::MacRoman;

  std::optional<LatinPage> best;
  long best_score = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const LatinPageTable& table = LatinTable(weighed[i]);
    if (!TakesEveryByte(table.kinds, sample)) continue;
    const long score = LetterScore(table, sample.lines);
    if (!best || score > best_score) {
      best = weighed[i];
      best_score = score;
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
  const Sample sample = SampleOf(bytes);
  const std::string guess = DetectorGuess(detector, sample.lines);
  if (guess.empty()) return Failure("cannot tell the encoding: give --encoding");
  if (guess == "UTF-8" || guess == "ASCII") {
    const std::size_t bad = FirstInvalidUtf8(bytes).value_or(0);
    return BadByte("UTF-8", bytes.substr(0, bad), static_cast<unsigned char>(bytes[bad]));
  }
  std::optional<LatinPage> preferred;
  if (IsLatinGuess(guess, preferred)) {
    if (std::optional<LatinPage> page = WeighLatinPages(bytes, sample, preferred)) {
      DecodedText result;
      result.utf8 = ThroughTable(LatinTable(*page).forms, bytes);
      result.encoding = kLatinPageNames[static_cast<std::size_t>(*page)].shown;
      return result;
    }
    // No page takes every byte: the failure is told in the page a tie would
    // have gone to, at its first byte that is not text.
    const LatinPage page = preferred.value_or(LatinPage::Windows1252);
    const ByteKinds& kinds = LatinTable(page).kinds;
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
  const bool utf8_mark = StartsWith(bytes, "\xEF\xBB\xBF");
  if (std::memchr(bytes.data(), '\0', bytes.size()) != nullptr) {
    std::optional<bool> little;
    if (!utf8_mark && (little = Utf16LittleEndianByZeros(bytes))) {
      const char* name = *little ? "UTF-16LE" : "UTF-16BE";
      DecodedText result = Converted(name, bytes, name);
      if (result.Ok() && !HoldsNonText(result.utf8)) return result;
    }
    // No text file of a one-byte encoding, nor of UTF-8, holds a zero byte.
    return Failure(kBinaryData);
  }
  if (utf8_mark) return CheckedUtf8Text(std::move(file), 3, "UTF-8");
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
