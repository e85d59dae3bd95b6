#include "roster/model/person_name.h"

#include <vector>

#include "roster/model/name_vocabulary.h"
#include "text/cp437.h"

namespace {

// Words that belong to the last name after them, folded (FoldedKey).
constexpr std::string_view kParticles[] = {
    "van", "der", "den", "de",  "del", "della", "degli", "dei",  "di",  "da",  "das", "do", "dos", "du", "la",
    "le",  "les", "los", "las", "von", "vom",   "zu",    "zum",  "zur", "ter", "ten", "te", "t",   "o",  "ó",
    "ua",  "ní",  "nic", "mac", "mc",  "bin",   "binti", "bint", "ibn", "al",  "el",  "af", "av"};

// Generation suffixes, folded.
constexpr std::string_view kSuffixes[] = {"jr", "sr", "ii", "iii", "iv", "2nd", "3rd", "4th"};

bool Listed(std::string_view word, const std::string_view* begin, const std::string_view* end) {
  const std::string key = FoldedKey(word);
  if (key.empty()) return false;
  for (const std::string_view* w = begin; w != end; ++w)
    if (*w == key) return true;
  return false;
}

bool IsParticle(std::string_view word) {
  // "O'" and "d'" are written onto the name ("O'Brien"); a word "O'" alone
  // is one too.
  return Listed(word, std::begin(kParticles), std::end(kParticles));
}

bool IsSuffix(std::string_view word) { return Listed(word, std::begin(kSuffixes), std::end(kSuffixes)); }

std::vector<std::string_view> Words(std::string_view name) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < name.size()) {
    while (at < name.size() && name[at] == ' ') ++at;
    std::size_t end = at;
    while (end < name.size() && name[end] != ' ') ++end;
    if (end > at) words.push_back(name.substr(at, end - at));
    at = end;
  }
  return words;
}

std::string Joined(const std::vector<std::string_view>& words, std::size_t from, std::size_t to) {
  std::string text;
  for (std::size_t i = from; i < to; ++i) {
    if (!text.empty()) text += ' ';
    text.append(words[i]);
  }
  return text;
}

// Whether the word is written in capitals: two letters or more, none of
// them lower case (for the Latin letters of European alphabets).
bool IsCapitals(std::string_view word) {
  int letters = 0;
  while (!word.empty()) {
    const text::Utf8Step step = text::DecodeUtf8(word);
    if (step.status != text::Utf8Step::Status::Ok) return false;
    word.remove_prefix(step.length);
    const char32_t ch = step.ch;
    bool upper = false;
    bool lower = false;
    if (ch < 0x80) {
      upper = ch >= 'A' && ch <= 'Z';
      lower = ch >= 'a' && ch <= 'z';
    } else if (ch >= 0xC0 && ch <= 0xDE) {
      upper = ch != 0xD7;
    } else if (ch >= 0xDF && ch <= 0xFF) {
      lower = ch != 0xF7;
    } else if (ch >= 0x100 && ch <= 0x17F) {
      // Latin Extended-A: upper then lower, shifted by one between U+0139
      // and U+0148 and from U+0179.
      const bool odd = (ch & 1) != 0;
      const bool shifted = (ch >= 0x139 && ch <= 0x148) || (ch >= 0x179 && ch <= 0x17E);
      lower = shifted ? !odd : odd;
      if (ch == 0x138 || ch == 0x149 || ch == 0x17F) lower = true;
      if (ch == 0x178) lower = false;
      upper = !lower;
    }
    if (upper) ++letters;
    if (lower) return false;
  }
  return letters >= 2;
}

}  // namespace

std::string FirstLastAsLastFirst(std::string_view name) {
  std::vector<std::string_view> words = Words(name);
  if (words.size() < 2) return std::string(name);
  std::size_t end = words.size();
  std::string suffix;
  if (end > 2 && IsSuffix(words[end - 1])) {
    suffix = std::string(words[end - 1]);
    --end;
  }
  std::size_t last = end - 1;
  // The particles before the last word join it, but the first word stays
  // the first name ("Van Morrison" keeps "Van").
  while (last > 1 && IsParticle(words[last - 1])) --last;
  std::string result = Joined(words, last, end);
  if (!suffix.empty()) result += " " + suffix;
  return result + ", " + Joined(words, 0, last);
}

bool StartsWithCapitalSurname(std::string_view name) {
  std::vector<std::string_view> words = Words(name);
  std::size_t capitals = 0;
  while (capitals < words.size() && (IsCapitals(words[capitals]) || IsParticle(words[capitals]))) ++capitals;
  // Particles alone are no capitals: "de la" before a name.
  bool any = false;
  for (std::size_t i = 0; i < capitals; ++i) any = any || IsCapitals(words[i]);
  return any && capitals > 0 && capitals < words.size();
}

std::string SurnameFirstAsLastFirst(std::string_view name) {
  std::vector<std::string_view> words = Words(name);
  if (words.size() < 2) return std::string(name);
  std::size_t split = 0;
  if (StartsWithCapitalSurname(name)) {
    while (split < words.size() && (IsCapitals(words[split]) || IsParticle(words[split]))) ++split;
  } else {
    while (split + 1 < words.size() && IsParticle(words[split])) ++split;
    ++split;
  }
  if (split >= words.size()) return std::string(name);
  return Joined(words, 0, split) + ", " + Joined(words, split, words.size());
}

std::string_view WithoutRowNumber(std::string_view line) {
  std::size_t at = 0;
  while (at < line.size() && line[at] == ' ') ++at;
  const std::size_t digits = at;
  while (at < line.size() && line[at] >= '0' && line[at] <= '9') ++at;
  if (at == digits || at - digits > 5) return line;
  while (at < line.size() && line[at] == ' ') ++at;
  if (at >= line.size() || (line[at] != '.' && line[at] != ')' && line[at] != '-' && line[at] != ':'))
    return line;
  ++at;
  // "1.5" and "3-4" are no row numbers.
  if (at < line.size() && line[at] != ' ') return line;
  while (at < line.size() && line[at] == ' ') ++at;
  return at < line.size() ? line.substr(at) : line;
}
