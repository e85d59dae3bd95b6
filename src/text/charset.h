#pragma once

// A terminal's character set where it is not UTF-8: the character set of the
// locale the program was started in (ISO-8859-1, ASCII under LC_ALL=C, ...).
// The terminal shows code page 437 text in it and reads typed bytes in it.

#include <iconv.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace text {

class Charset {
 public:
  // The character set of the environment's locale (LC_ALL, LC_CTYPE, LANG)
  // as the C library names it ("UTF-8", "ISO-8859-1", "ANSI_X3.4-1968"),
  // without changing the process's locale. A locale the system does not
  // have counts as UTF-8 where its name says UTF-8, and as ASCII otherwise,
  // as the C library would run it.
  static std::string OfEnvironment();
  // Whether `name` is UTF-8 by any of its spellings.
  static bool IsUtf8(std::string_view name);

  // A character set named as iconv names them. An unknown name converts
  // nothing: every Encode and Transliterate is empty, every DecodeByte 0.
  explicit Charset(const std::string& name);
  ~Charset();
  Charset(const Charset&) = delete;
  Charset& operator=(const Charset&) = delete;

  // The bytes of `ch` in this character set, or nothing where it lacks it.
  std::optional<std::string> Encode(char32_t ch);
  // The system's transliteration of `ch` into this character set ("é" is
  // "e" in ASCII), by the same rules under every locale; nothing where there
  // is none (where the C library would put "?").
  std::optional<std::string> Transliterate(char32_t ch);
  // The character that the single byte `byte` stands for, or 0 where it
  // stands for none by itself (the start of a multibyte character).
  char32_t DecodeByte(std::uint8_t byte);

 private:
  std::optional<std::string> Run(iconv_t descriptor, std::string_view in, bool translit);

  iconv_t to_exact_;
  iconv_t to_translit_;
  iconv_t from_;
};

}  // namespace text
