/*
 * Checks how single characters pass between Unicode and a named character set, and which set the
 * environment's locale selects. Encode and Transliterate return nothing when the set has no
 * answer, while DecodeByte returns 0.
 */
#include "text/charset.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

namespace {

TEST(CharsetTest, EncodesDecodesAndTransliteratesInASingleByteSet) {
  text::Charset latin1("ISO-8859-1");
  EXPECT_EQ(latin1.Encode(U'ü'), "\xfc");
  EXPECT_EQ(latin1.Encode(U'A'), "A");
  EXPECT_EQ(latin1.Encode(U'═'), std::nullopt);
  EXPECT_EQ(latin1.Encode(U'ł'), std::nullopt);
  // Encode refuses ł just above; only Transliterate may swap it for a plain letter.
  EXPECT_EQ(latin1.Transliterate(U'ł'), "l");
  EXPECT_EQ(latin1.Transliterate(U'中'), std::nullopt);
  EXPECT_EQ(latin1.DecodeByte(0xfc), U'ü');
  EXPECT_EQ(latin1.DecodeByte(0xe9), U'é');

  text::Charset ascii("ANSI_X3.4-1968");
  EXPECT_EQ(ascii.Encode(U'é'), std::nullopt);
  EXPECT_EQ(ascii.Transliterate(U'é'), "e");
  // ASCII stops at 0x7F, so 0xE9 stands for no character.
  EXPECT_EQ(ascii.DecodeByte(0xe9), 0u);

  text::Charset unknown("NO-SUCH-CHARSET");
  EXPECT_EQ(unknown.Encode(U'A'), std::nullopt);
  EXPECT_EQ(unknown.DecodeByte(0x41), 0u);
}

TEST(CharsetTest, TheEnvironmentsLocaleNamesTheSet) {
  struct Case {
    const char* lc_all;
    const char* charset;
  };
  const Case cases[] = {
      {"C.UTF-8", "UTF-8"},        {"C", "ANSI_X3.4-1968"},
      {"POSIX", "ANSI_X3.4-1968"}, {"xx_NO.UTF-8", "UTF-8"},  // not on the system: by its name
      {"xx_NO", "ANSI_X3.4-1968"},
  };
  for (const Case& c : cases) {
    // LC_ALL outranks LC_CTYPE and LANG, so each case decides alone.
    setenv("LC_ALL", c.lc_all, 1);
    EXPECT_EQ(text::Charset::OfEnvironment(), c.charset) << c.lc_all;
  }
  unsetenv("LC_ALL");
  EXPECT_TRUE(text::Charset::IsUtf8("utf8"));
  EXPECT_FALSE(text::Charset::IsUtf8("ISO-8859-1"));
}

}  // namespace
