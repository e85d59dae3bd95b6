#include "text/transliterate.h"

#include <iconv.h>
#include <locale.h>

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

}  // namespace

std::optional<std::string> TransliterateToCp437(char32_t ch) {
  if (auto byte = UnicodeToCp437(ch)) return std::string(1, static_cast<char>(*byte));
  if (ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return std::nullopt;
  return ThisThreadsTransliterator().Convert(ch);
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
    at += step.length;
    if (std::optional<std::string> form = TransliterateToCp437(step.ch)) {
      result.text += *form;
    } else {
      ++result.refused;
    }
  }
  return result;
}

}  // namespace text
