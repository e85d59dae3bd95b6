// Normalisation form C of names and of whole texts: the accents written
// after their letter joined to it, and the text that needs nothing left as
// it is.

#include "text/normalize.h"

#include <gtest/gtest.h>
#include <utf8proc.h>

#include <cstdlib>
#include <random>
#include <string>

namespace {

TEST(ToNfc, AccentsJoinTheirLetters) {
  struct Case {
    const char* in;
    const char* nfc;
  };
  const Case cases[] = {
      {"", ""},
      {"Able, Ann", "Able, Ann"},
      {"Mu\xCC\x88ller, Ju\xCC\x88rgen", "Müller, Jürgen"},
      {"A\xCC\x8A"
       "berg",
       "Åberg"},
      // Two accents in either order make the one letter.
      {"Nguye\xCC\x82\xCC\x83n", "Nguyễn"},
      {"a\xCC\xA3\xCC\x82 a\xCC\x82\xCC\xA3", "ậ ậ"},
      // An accent on a letter that is not ASCII, and one that has no
      // precomposed form with its letter.
      {"\xC5\x82\xCC\x81 q\xCC\x88", "ł́ q̈"},
      {"\xE2\x84\xA6", "Ω"},  // the ohm sign is the Greek capital omega
      {"Łucja Dvořák Йорданов 佐藤", "Łucja Dvořák Йорданов 佐藤"},
      // An accent with no letter before it, and invalid bytes beside a name
      // that is still normalised.
      {"\xCC\x88 Ann", "\xCC\x88 Ann"},
      {"\xFF\xCC Mu\xCC\x88ller", "\xFF\xCC Müller"},
  };
  for (const Case& c : cases) EXPECT_EQ(text::ToNfc(c.in), c.nfc) << c.in;
}

// The normalisation of the spans around the characters that may change is
// the normalisation of the whole text, whatever the characters around them.
TEST(ToNfc, SpansNormaliseAsTheWholeText) {
  const char* const pieces[] = {"a",
                                "u",
                                "A",
                                " ",
                                ",",
                                "\n",
                                "\xC3\xA9",
                                "\xC5\x82",
                                "\xCC\x81",
                                "\xCC\x88",
                                "\xCC\xA3",
                                "\xE1\x84\x80",
                                "\xE1\x85\xA1",
                                "\xEA\xB0\x80",
                                "\xE1\x86\xA8",
                                "\xE2\x84\xAB",
                                "\xE2\x80\x99",
                                "\xE2\x82\xAC",
                                "\xE2\x80\x80",
                                "\xE2\x81\xB0",
                                "\xE4\xB8\x80",
                                "\xD0\x98",
                                "\xCD\x85",
                                "\xE0\xA4\xBC"};
  std::mt19937 random(7);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
  for (int round = 0; round < 2000; ++round) {
    std::string s;
    for (int i = 0; i < 12; ++i) s += pieces[piece(random)];
    utf8proc_uint8_t* whole = utf8proc_NFC(reinterpret_cast<const utf8proc_uint8_t*>(s.c_str()));
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(text::ToNfc(s), reinterpret_cast<const char*>(whole)) << s;
    std::free(whole);
  }
}

TEST(ToNfc, InPlaceLeavesTextInTheFormAsItIs) {
  std::string name = "Łucja Wałęsa";
  const char* before = name.data();
  text::ToNfcInPlace(name);
  EXPECT_EQ(name.data(), before);
  std::string decomposed = "Mu\xCC\x88ller";
  text::ToNfcInPlace(decomposed);
  EXPECT_EQ(decomposed, "Müller");
}

}  // namespace
