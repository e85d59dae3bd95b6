/*
 * Names the character set of the environment's locale and converts single characters between a set
 * and UTF-8. Encode and Transliterate write the character as UTF-8 first, DecodeByte reads the
 * UTF-8 it gets back, and all three convert through Run. The iconv descriptors carry state between
 * calls, so one object must not be used by two threads at once.
 */
#include "text/charset.h"

#include <langinfo.h>
#include <locale.h>

#include <cctype>
#include <cstdlib>

#include "text/cp437.h"

namespace text {

namespace {

// iconv_open reports failure as -1 cast to its type, not as null.
const iconv_t kNoDescriptor = reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1));

// The first of the locale variables that is set, as the C library looks.
std::string LocaleName() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    // A variable set to an empty string counts as unset, and the next one is tried.
    if (value != nullptr && *value != '\0') return value;
  }
  return "C";
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

}  // namespace

std::string Charset::OfEnvironment() {
  const locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (locale != static_cast<locale_t>(nullptr)) {
    // Copied before freelocale, since the returned text may belong to the locale.
    std::string name = nl_langinfo_l(CODESET, locale);
    freelocale(locale);
    return name;
  }
  // Reached when the locale cannot be created: "xx_YY.UTF-8" still gives "UTF-8", a plain "xx_YY"
  // gives ASCII.
  const std::string lower = Lower(LocaleName());
  if (lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos) return "UTF-8";
  return "ANSI_X3.4-1968";
}

bool Charset::IsUtf8(std::string_view name) {
  const std::string lower = Lower(name);
  return lower == "utf-8" || lower == "utf8";
}

Charset::Charset(const std::string& name)
    : to_exact_(iconv_open(name.c_str(), "UTF-8")),
      to_translit_(iconv_open((name + "//TRANSLIT").c_str(), "UTF-8")),
      from_(iconv_open("UTF-8", name.c_str())) {}

Charset::~Charset() {
  for (iconv_t descriptor : {to_exact_, to_translit_, from_})
    if (descriptor != kNoDescriptor) iconv_close(descriptor);
}

std::optional<std::string> Charset::Run(iconv_t descriptor, std::string_view in, bool translit) {
  if (descriptor == kNoDescriptor) return std::nullopt;
  // Room for one converted character; longer output makes iconv fail and Run return nothing.
  char out[32];
  char* in_at = const_cast<char*>(in.data());
  std::size_t in_left = in.size();
  char* out_at = out;
  std::size_t out_left = sizeof out;
  // glibc takes its transliteration rules from the thread's locale; C.UTF-8
  // has the same ones everywhere.
  locale_t rules = static_cast<locale_t>(nullptr);
  locale_t previous = static_cast<locale_t>(nullptr);
  if (translit) {
    rules = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    // uselocale changes the calling thread alone. The previous locale must be back in place before
    // `rules` is freed below.
    if (rules != static_cast<locale_t>(nullptr)) previous = uselocale(rules);
  }
  const std::size_t done = iconv(descriptor, &in_at, &in_left, &out_at, &out_left);
  // The second iconv call, without input, writes whatever bytes return a stateful set to its
  // initial shift state. It runs only if the first consumed everything.
  const bool ok = done != static_cast<std::size_t>(-1) && in_left == 0 &&
                  iconv(descriptor, nullptr, nullptr, &out_at, &out_left) != static_cast<std::size_t>(-1);
  if (rules != static_cast<locale_t>(nullptr)) {
    uselocale(previous);
    freelocale(rules);
  }
  if (!ok) {
    // Clears the state a failed conversion may leave, so that the next character starts afresh.
    iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
    return std::nullopt;
  }
  // A conversion with loss counts as none: glibc reports the characters it
  // could only replace (by "?") in its result, not as an error.
  if (done != 0 && !translit) return std::nullopt;
  return std::string(out, static_cast<std::size_t>(out_at - out));
}

std::optional<std::string> Charset::Encode(char32_t ch) {
  std::string in;
  AppendUtf8(in, ch);
  return Run(to_exact_, in, false);
}

std::optional<std::string> Charset::Transliterate(char32_t ch) {
  std::string in;
  AppendUtf8(in, ch);
  std::optional<std::string> form = Run(to_translit_, in, true);
  if (form && (form->empty() || *form == "?")) return std::nullopt;
  return form;
}

char32_t Charset::DecodeByte(std::uint8_t byte) {
  const char in = static_cast<char>(byte);
  const std::optional<std::string> utf8 = Run(from_, std::string_view(&in, 1), false);
  if (!utf8 || utf8->empty()) return 0;
  const Utf8Step step = DecodeUtf8(*utf8);
  // The output must be exactly one character; a byte that converts to several gives 0.
  return step.status == Utf8Step::Status::Ok && step.length == utf8->size() ? step.ch : 0;
}

}  // namespace text
