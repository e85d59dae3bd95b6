#include "text/transliterate.h"

#include <iconv.h>
#include <locale.h>
#include <utf8proc.h>

#include <cerrno>
#include <cstdint>
#include <unordered_map>

#include "text/cp437.h"

namespace text {

namespace {

// The iconv descriptor and the locale its transliteration runs under, one pair
// per thread: a descriptor carries conversion state and must not be shared
// between threads. glibc takes the transliteration rules from the LC_CTYPE of
// the calling thread's locale, and the "C" locale has almost none ("ł" would
// come out as "?"), so every conversion runs under C.UTF-8, whose rules are
// the same on every system, whatever locale the process was started in.
class Transliterator {
 public:
  Transliterator() {
    locale_ = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    descriptor_ = iconv_open("CP437//TRANSLIT", "UTF-8");
  }
  ~Transliterator() {
    if (descriptor_ != kNoDescriptor) iconv_close(descriptor_);
    if (locale_ != static_cast<locale_t>(nullptr)) freelocale(locale_);
  }
  Transliterator(const Transliterator&) = delete;
  Transliterator& operator=(const Transliterator&) = delete;

  // The transliteration of one character that code page 437 does not have,
  // or nothing. Results are kept: an import of many names meets the same few
  // characters again and again.
  std::optional<std::string> Convert(char32_t ch) {
    if (auto it = cache_.find(ch); it != cache_.end()) return it->second;
    std::optional<std::string> form = RunIconv(ch);
    if (cache_.size() >= kCacheLimit) cache_.clear();
    cache_.emplace(ch, form);
    return form;
  }

 private:
  static inline const iconv_t kNoDescriptor = reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1));
  static constexpr std::size_t kCacheLimit = 4096;

  std::optional<std::string> RunIconv(char32_t ch) {
    if (descriptor_ == kNoDescriptor) return std::nullopt;
    std::string in;
    AppendUtf8(in, ch);
    // The longest transliteration glibc has for one character is a few bytes;
    // a character that needs more than this is refused rather than cut.
    char out[32];
    char* in_at = in.data();
    std::size_t in_left = in.size();
    char* out_at = out;
    std::size_t out_left = sizeof out;

    const locale_t previous =
        locale_ != static_cast<locale_t>(nullptr) ? uselocale(locale_) : static_cast<locale_t>(nullptr);
    const std::size_t done = iconv(descriptor_, &in_at, &in_left, &out_at, &out_left);
    const bool flushed =
        done != static_cast<std::size_t>(-1) &&
        iconv(descriptor_, nullptr, nullptr, &out_at, &out_left) != static_cast<std::size_t>(-1);
    if (previous != static_cast<locale_t>(nullptr)) uselocale(previous);

    if (!flushed) {
      // Back to the initial state for the next character.
      iconv(descriptor_, nullptr, nullptr, nullptr, nullptr);
      return std::nullopt;
    }
    std::string form(out, static_cast<std::size_t>(out_at - out));
    // A character without any rule comes out as the single "?" glibc puts in
    // for a missing character; the character itself is never "?", which is
    // ASCII and has its own byte.
    if (form == "?") return std::nullopt;
    return form;
  }

  locale_t locale_ = static_cast<locale_t>(nullptr);
  iconv_t descriptor_ = kNoDescriptor;
  std::unordered_map<char32_t, std::optional<std::string>> cache_;
};

Transliterator& ThisThreadsTransliterator() {
  thread_local Transliterator transliterator;
  return transliterator;
}

// The forms of the characters that are spaces and hyphens by another name.
// A no-break space (and the figure and the narrow no-break space) is a space
// to a name: trimmed at its ends, and the same name as with a plain space. A
// soft hyphen only marks where a word may break, and is nothing in the text.
std::optional<std::string> SpaceOrHyphenForm(char32_t ch) {
  if (IsNoBreakSpace(ch)) return std::string(" ");
  if (ch == 0x00AD) return std::string();
  return std::nullopt;
}

// The case of a letter, as far as the case of a word goes.
enum class LetterCase { NotLetter, Capital, Small, Uncased };

LetterCase CaseOf(char32_t ch) {
  if (ch < 0x80) {
    if (ch >= 'A' && ch <= 'Z') return LetterCase::Capital;
    if (ch >= 'a' && ch <= 'z') return LetterCase::Small;
    return LetterCase::NotLetter;
  }
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(ch))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LT:
      return LetterCase::Capital;
    case UTF8PROC_CATEGORY_LL:
      return LetterCase::Small;
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
      return LetterCase::Uncased;
    default:
      return LetterCase::NotLetter;
  }
}

// Whether `form`, the transliteration of `ch`, is a capital become two
// capitals or more ("Þ" is "TH", "Œ" is "OE", "ẞ" is "SS"): the form whose
// case depends on the word. "Ĳ" is not: its "IJ" is one letter in Dutch,
// capital as a whole ("IJsselmeer").
bool IsCapitalOfLetters(char32_t ch, std::string_view form) {
  if (form.size() < 2 || ch == 0x0132 || CaseOf(ch) != LetterCase::Capital) return false;
  for (char c : form) {
    if (c < 'A' || c > 'Z') return false;
  }
  return true;
}

// `form` with its first letter a capital and the rest small ("Th").
std::string Capitalised(std::string_view form) {
  std::string out(form);
  for (std::size_t i = 1; i < out.size(); ++i) out[i] = static_cast<char>(out[i] - 'A' + 'a');
  return out;
}

// The start of the character that ends at `end` in `utf8`, or nothing where
// the bytes before `end` are no whole character.
std::optional<std::size_t> StartOfCharacterBefore(std::string_view utf8, std::size_t end) {
  std::size_t start = end;
  while (start > 0 && end - start < 4) {
    --start;
    if ((static_cast<unsigned char>(utf8[start]) & 0xC0) != 0x80) {
      const Utf8Step step = DecodeUtf8(utf8.substr(start, end - start));
      if (step.status == Utf8Step::Status::Ok && step.length == end - start) return start;
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// Whether the word around the character at [at, next) of `utf8` is in
// capitals: it holds another cased letter, and every other cased letter of
// it is a capital. The word is the run of letters and marks around it.
bool WordIsInCapitals(std::string_view utf8, std::size_t at, std::size_t next) {
  bool capital = false;
  for (std::size_t end = at; end > 0;) {
    const std::optional<std::size_t> start = StartOfCharacterBefore(utf8, end);
    if (!start) break;
    const LetterCase letter = CaseOf(DecodeUtf8(utf8.substr(*start)).ch);
    if (letter == LetterCase::NotLetter) break;
    if (letter == LetterCase::Small) return false;
    capital = capital || letter == LetterCase::Capital;
    end = *start;
  }
  for (std::size_t start = next; start < utf8.size();) {
    const Utf8Step step = DecodeUtf8(utf8.substr(start));
    if (step.status != Utf8Step::Status::Ok) break;
    const LetterCase letter = CaseOf(step.ch);
    if (letter == LetterCase::NotLetter) break;
    if (letter == LetterCase::Small) return false;
    capital = capital || letter == LetterCase::Capital;
    start += step.length;
  }
  return capital;
}

// The form of one character before its case is settled by its word.
std::optional<std::string> RawForm(char32_t ch) {
  if (std::optional<std::string> form = SpaceOrHyphenForm(ch)) return form;
  if (auto byte = UnicodeToCp437(ch)) return std::string(1, static_cast<char>(*byte));
  if (ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return std::nullopt;
  return ThisThreadsTransliterator().Convert(ch);
}

}  // namespace

bool IsNoBreakSpace(char32_t ch) { return ch == 0x00A0 || ch == 0x2007 || ch == 0x202F; }

std::optional<std::string> TransliterateToCp437(char32_t ch) {
  std::optional<std::string> form = RawForm(ch);
  if (form && IsCapitalOfLetters(ch, *form)) return Capitalised(*form);
  return form;
}

Cp437Conversion ToCp437(std::string_view utf8) {
  Cp437Conversion result;
  result.text.reserve(utf8.size());
  std::size_t at = 0;
  while (at < utf8.size()) {
    const auto first = static_cast<std::uint8_t>(utf8[at]);
    if (first < 0x80) {
      // ASCII, the most of any name, maps to itself.
      result.text.push_back(static_cast<char>(first));
      ++at;
      continue;
    }
    const Utf8Step step = DecodeUtf8(utf8.substr(at));
    if (step.status != Utf8Step::Status::Ok) {
      ++result.refused;
      ++at;
      continue;
    }
    if (std::optional<std::string> form = RawForm(step.ch)) {
      if (IsCapitalOfLetters(step.ch, *form) && !WordIsInCapitals(utf8, at, at + step.length)) {
        result.text += Capitalised(*form);
      } else {
        result.text += *form;
      }
    } else {
      ++result.refused;
    }
    at += step.length;
  }
  return result;
}

}  // namespace text
