#include "text/transliterate.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Case {
  const char* utf8;
  const char* cp437;
  int refused;
};

// Names as they arrive from a keyboard, a paste or another program's export.
const Case kCases[] = {
    {"Wałęsa", "Walesa", 0},
    {"Yilmaz, Ayşe", "Yilmaz, Ayse", 0},
    {"Müller", "M\x81ller", 0},         // ü is in the code page: its own byte
    {"Ångström", "\x8Fngstr\x94m", 0},  // Å and ö likewise
    {"O’Brien", "O'Brien", 0},          // the typographic apostrophe
    {"Cœur, Léa",
     "Coeur, L\x82"
     "a",
     0},  // one character may become two
    {"Đorđević", "Dordevic", 0},
    // A capital that becomes two letters takes the case of its word.
    {"Þórsdóttir", "Th\xA2rsd\xA2ttir", 0},
    {"ÞÓRSDÓTTIR, Þ.", "THORSDOTTIR, Th.", 0},
    {"Œuvre, ŒUVRE", "Oeuvre, OEUVRE", 0},
    {"STRAẞE", "STRASSE", 0},
    {"Ĳsselmeer", "IJsselmeer", 0},  // the Dutch letter is capital whole
    // No-break spaces are spaces; a soft hyphen is nothing.
    {"Ann\xC2\xA0"
     "Able\xE2\x80\xAF"
     "Cole\xE2\x80\x87"
     "Dunn",
     "Ann Able Cole Dunn", 0},
    {"Ma\xC2\xADrie", "Marie", 0},
    {"Li, 漢", "Li, ", 1},  // nothing in the code page looks like it
    {"Why?", "Why?", 0},    // a real "?" is kept
    {"A\xFF"
     "B",
     "AB", 1},            // an invalid byte
    {"Ab\xC5", "Ab", 1},  // a sequence cut off at the end
    {"\xE2\x80"
     "x",
     "x", 2},                 // a cut-off sequence before more text
    {"\xED\xA0\x80", "", 3},  // an encoded surrogate is invalid
    {"", "", 0},
};

std::vector<text::Cp437Conversion> ConvertAll() {
  std::vector<text::Cp437Conversion> out;
  for (const Case& c : kCases) out.push_back(text::ToCp437(c.utf8));
  return out;
}

TEST(TransliterateTest, NamesComeOutAsCodePage437) {
  for (const Case& c : kCases) {
    const text::Cp437Conversion got = text::ToCp437(c.utf8);
    EXPECT_EQ(got.text, c.cp437) << c.utf8;
    EXPECT_EQ(got.refused, c.refused) << c.utf8;
  }
}

TEST(TransliterateTest, OneCharacter) {
  EXPECT_EQ(text::TransliterateToCp437(U'ł'), "l");
  EXPECT_EQ(text::TransliterateToCp437(U'ş'), "s");
  EXPECT_EQ(text::TransliterateToCp437(U'œ'), "oe");
  EXPECT_EQ(text::TransliterateToCp437(U'é'), "\x82");
  EXPECT_EQ(text::TransliterateToCp437(U'╔'), "\xC9");
  EXPECT_EQ(text::TransliterateToCp437(U'\t'), "\t") << "ASCII maps to itself";
  EXPECT_EQ(text::TransliterateToCp437(U'Þ'), "Th") << "as it begins a capitalised word";
  EXPECT_EQ(text::TransliterateToCp437(U'þ'), "th");
  EXPECT_EQ(text::TransliterateToCp437(0x00A0), " ") << "a no-break space";
  EXPECT_EQ(text::TransliterateToCp437(0x00AD), "") << "a soft hyphen";
  EXPECT_EQ(text::TransliterateToCp437(U'漢'), std::nullopt);
  EXPECT_EQ(text::TransliterateToCp437(0xD800), std::nullopt) << "a surrogate";
  EXPECT_EQ(text::TransliterateToCp437(0x110000), std::nullopt) << "beyond Unicode";
}

// glibc takes its transliteration rules from the thread's locale; the result
// must be the same whatever locale the program was started in. Each run is a
// new thread, so that nothing remembered from an earlier run hides the
// difference.
TEST(TransliterateTest, TheProcessLocaleDoesNotMatter) {
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  for (const char* locale : {"C", "C.UTF-8", "POSIX"}) {
    ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr) << locale;
    std::vector<text::Cp437Conversion> got;
    std::thread([&] { got = ConvertAll(); }).join();
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
      EXPECT_EQ(got[i].text, kCases[i].cp437) << locale << ": " << kCases[i].utf8;
      EXPECT_EQ(got[i].refused, kCases[i].refused) << locale << ": " << kCases[i].utf8;
    }
  }
  std::setlocale(LC_ALL, saved.c_str());
}

// Each thread has its own conversion state; threads converting at once get
// the same answers as one alone.
TEST(TransliterateTest, ThreadsConvertAtOnce) {
  std::vector<std::vector<text::Cp437Conversion>> got(4);
  std::vector<std::thread> threads;
  for (auto& slot : got) {
    threads.emplace_back([&slot] {
      for (int round = 0; round < 50; ++round) slot = ConvertAll();
    });
  }
  for (std::thread& t : threads) t.join();
  for (const auto& results : got) {
    for (std::size_t i = 0; i < std::size(kCases); ++i) EXPECT_EQ(results[i].text, kCases[i].cp437);
  }
}

}  // namespace
