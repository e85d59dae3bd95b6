/*
 * Decides by word tables what the header cells, rows and role values of a class list mean.
 * FoldedKey reduces text to lower-case letters and digits, and the tables hold their keys in that
 * form. MeaningOfHeader sets qualifiers and prefixes apart, then looks up what is left, going from
 * the exact key to looser matches. IsNonStudentText folds into a small stack buffer, for ASCII
 * alone, and hands the result to IsNonStudentKey, while NamesAStudent searches a folded value for
 * parts of words. The only state kept between calls is the index that Lookup builds on first use.
 */
#include "roster/model/name_vocabulary.h"

#include <array>
#include <unordered_map>

#include "text/cp437.h"

namespace {

// The header words, folded (FoldedKey): lower case, letters and digits only.
struct HeaderWord {
  // Must be written as FoldedKey would give it: with a capital, a space or a dot in it, the entry
  // could not be found.
  std::string_view key;
  ColumnRole role;
  // An order found in brackets in the cell itself takes precedence over this one.
  HeaderOrder order = HeaderOrder::Unknown;
};

constexpr HeaderWord kHeaderWords[] = {
    // The last name.
    {"last", ColumnRole::Last},
    {"lastname", ColumnRole::Last},
    {"surname", ColumnRole::Last},
    {"surnames", ColumnRole::Last},
    {"familyname", ColumnRole::Last},
    {"family", ColumnRole::Last},
    {"lname", ColumnRole::Last},
    {"ln", ColumnRole::Last},
    {"nachname", ColumnRole::Last},
    {"familienname", ColumnRole::Last},
    {"nom", ColumnRole::Last},
    {"nomdefamille", ColumnRole::Last},
    {"apellido", ColumnRole::Last},
    {"apellidos", ColumnRole::Last},
    {"primerapellido", ColumnRole::Last},
    {"apellido1", ColumnRole::Last},
    {"apellidopaterno", ColumnRole::Last},
    {"firstsurname", ColumnRole::Last},
    {"achternaam", ColumnRole::Last},
    {"cognome", ColumnRole::Last},
    {"nazwisko", ColumnRole::Last},
    {"soyadı", ColumnRole::Last},
    {"soyadi", ColumnRole::Last},
    {"soyad", ColumnRole::Last},
    {"efternamn", ColumnRole::Last},
    {"etternavn", ColumnRole::Last},
    {"efternavn", ColumnRole::Last},
    {"sukunimi", ColumnRole::Last},
    {"příjmení", ColumnRole::Last},
    {"prijmeni", ColumnRole::Last},
    {"vezetéknév", ColumnRole::Last},
    {"vezeteknev", ColumnRole::Last},
    {"姓", ColumnRole::Last},
    {"苗字", ColumnRole::Last},
    {"성", ColumnRole::Last},
    // The first name.
    {"first", ColumnRole::First},
    {"firstname", ColumnRole::First},
    {"firstnames", ColumnRole::First},
    {"forename", ColumnRole::First},
    {"forenames", ColumnRole::First},
    {"givenname", ColumnRole::First},
    {"givennames", ColumnRole::First},
    {"given", ColumnRole::First},
    {"fname", ColumnRole::First},
    {"fn", ColumnRole::First},
    {"vorname", ColumnRole::First},
    {"vornamen", ColumnRole::First},
    {"prénom", ColumnRole::First},
    {"prénoms", ColumnRole::First},
    {"prenom", ColumnRole::First},
    {"prenoms", ColumnRole::First},
    {"nombre", ColumnRole::First},
    {"nombres", ColumnRole::First},
    {"voornaam", ColumnRole::First},
    {"voornamen", ColumnRole::First},
    {"nome", ColumnRole::First},
    {"imię", ColumnRole::First},
    {"imie", ColumnRole::First},
    {"imiona", ColumnRole::First},
    {"adı", ColumnRole::First},
    {"adi", ColumnRole::First},
    {"ad", ColumnRole::First},
    {"förnamn", ColumnRole::First},
    {"fornamn", ColumnRole::First},
    {"fornavn", ColumnRole::First},
    {"etunimi", ColumnRole::First},
    {"etunimet", ColumnRole::First},
    {"jméno", ColumnRole::First},
    {"jmeno", ColumnRole::First},
    {"keresztnév", ColumnRole::First},
    {"keresztnev", ColumnRole::First},
    {"名", ColumnRole::First},
    {"이름", ColumnRole::First},
    // The whole name in one cell.
    {"name", ColumnRole::Whole},
    {"names", ColumnRole::Whole},
    {"student", ColumnRole::Whole},
    {"students", ColumnRole::Whole},
    {"studentname", ColumnRole::Whole},
    {"studentsname", ColumnRole::Whole},
    {"nameofstudent", ColumnRole::Whole},
    {"fullname", ColumnRole::Whole},
    {"displayname", ColumnRole::Whole},
    {"sortablename", ColumnRole::Whole, HeaderOrder::LastFirst},
    {"lastfirst", ColumnRole::Whole, HeaderOrder::LastFirst},
    {"lastnamefirstname", ColumnRole::Whole, HeaderOrder::LastFirst},
    {"firstlast", ColumnRole::Whole, HeaderOrder::FirstLast},
    {"firstnamelastname", ColumnRole::Whole, HeaderOrder::FirstLast},
    {"yourname", ColumnRole::Whole},
    {"yourfullname", ColumnRole::Whole},
    {"pupil", ColumnRole::Whole},
    {"pupilname", ColumnRole::Whole},
    {"learner", ColumnRole::Whole},
    {"learnername", ColumnRole::Whole},
    {"schüler", ColumnRole::Whole},
    {"schülerin", ColumnRole::Whole},
    {"schuler", ColumnRole::Whole},
    {"schueler", ColumnRole::Whole},
    {"élève", ColumnRole::Whole},
    {"eleve", ColumnRole::Whole},
    {"alumno", ColumnRole::Whole},
    {"alumna", ColumnRole::Whole},
    {"leerling", ColumnRole::Whole},
    {"uczeń", ColumnRole::Whole},
    {"öğrenci", ColumnRole::Whole},
    {"nometprénom", ColumnRole::Whole},
    {"nomprénom", ColumnRole::Whole},
    {"nometprenom", ColumnRole::Whole},
    {"prénometnom", ColumnRole::Whole, HeaderOrder::FirstLast},
    {"nachnamevorname", ColumnRole::Whole, HeaderOrder::LastFirst},
    {"vornamenachname", ColumnRole::Whole, HeaderOrder::FirstLast},
    {"nazwiskoiimię", ColumnRole::Whole, HeaderOrder::LastFirst},
    {"nazwiskoimię", ColumnRole::Whole, HeaderOrder::LastFirst},
    {"nazwiskoiimie", ColumnRole::Whole, HeaderOrder::LastFirst},
    {"imięinazwisko", ColumnRole::Whole, HeaderOrder::FirstLast},
    {"imieinazwisko", ColumnRole::Whole, HeaderOrder::FirstLast},
    {"adısoyadı", ColumnRole::Whole, HeaderOrder::FirstLast},
    {"adisoyadi", ColumnRole::Whole, HeaderOrder::FirstLast},
    {"adsoyad", ColumnRole::Whole, HeaderOrder::FirstLast},
    {"soyadıadı", ColumnRole::Whole, HeaderOrder::LastFirst},
    {"apellidosynombre", ColumnRole::Whole, HeaderOrder::LastFirst},
    {"apellidosnombre", ColumnRole::Whole, HeaderOrder::LastFirst},
    {"nombreyapellidos", ColumnRole::Whole, HeaderOrder::FirstLast},
    {"nombrecompleto", ColumnRole::Whole},
    {"nomecompleto", ColumnRole::Whole},
    {"naamleerling", ColumnRole::Whole},
    {"氏名", ColumnRole::Whole, HeaderOrder::LastFirst},
    {"名前", ColumnRole::Whole, HeaderOrder::LastFirst},
    {"姓名", ColumnRole::Whole, HeaderOrder::LastFirst},
    {"성명", ColumnRole::Whole, HeaderOrder::LastFirst},
    // Parts of the name in columns of their own.
    {"tussenvoegsel", ColumnRole::Prefix},
    {"tussenvoegsels", ColumnRole::Prefix},
    {"voorvoegsel", ColumnRole::Prefix},
    {"voorvoegsels", ColumnRole::Prefix},
    {"namenszusatz", ColumnRole::Prefix},
    {"prefix", ColumnRole::Prefix},
    {"surnameprefix", ColumnRole::Prefix},
    {"lastnameprefix", ColumnRole::Prefix},
    {"segundoapellido", ColumnRole::SecondLast},
    {"apellido2", ColumnRole::SecondLast},
    {"apellidomaterno", ColumnRole::SecondLast},
    {"secondsurname", ColumnRole::SecondLast},
    {"secondlastname", ColumnRole::SecondLast},
    {"suffix", ColumnRole::Suffix},
    {"namesuffix", ColumnRole::Suffix},
    {"generationcodesuffix", ColumnRole::Suffix},
    {"generationsuffix", ColumnRole::Suffix},
    {"roepnaam", ColumnRole::CallName},
    {"rufname", ColumnRole::CallName},
    {"kutsumanimi", ColumnRole::CallName},
    {"callname", ColumnRole::CallName},
    // The row's number.
    {"no", ColumnRole::RowNumber},
    {"nr", ColumnRole::RowNumber},
    {"lp", ColumnRole::RowNumber},
    {"sno", ColumnRole::RowNumber},
    {"slno", ColumnRole::RowNumber},
    {"srno", ColumnRole::RowNumber},
    {"rowno", ColumnRole::RowNumber},
    {"sırano", ColumnRole::RowNumber},
    {"sirano", ColumnRole::RowNumber},
    {"sıra", ColumnRole::RowNumber},
    // The person's role.
    {"role", ColumnRole::Role},
    {"roles", ColumnRole::Role},
    {"usertype", ColumnRole::Role},
    {"persontype", ColumnRole::Role},
    {"participanttype", ColumnRole::Role},
    {"enrollmenttype", ColumnRole::Role},
    {"rolle", ColumnRole::Role},
    {"rôle", ColumnRole::Role},
    {"rol", ColumnRole::Role},
    {"rola", ColumnRole::Role},
    // Never a name, whatever stands beside it.
    {"timestamp", ColumnRole::NotName},
    {"email", ColumnRole::NotName},
    {"emailaddress", ColumnRole::NotName},
    {"username", ColumnRole::NotName},
    {"userid", ColumnRole::NotName},
    {"login", ColumnRole::NotName},
    {"loginid", ColumnRole::NotName},
    {"sisloginid", ColumnRole::NotName},
    {"sisuserid", ColumnRole::NotName},
    {"shortname", ColumnRole::NotName},
    {"id", ColumnRole::NotName},
    {"score", ColumnRole::NotName},
    {"totalscore", ColumnRole::NotName},
    {"points", ColumnRole::NotName},
};

// The qualifiers set apart before the lookup: as a word at either end
// ("Legal Surname", "Forename Preferred") or in parentheses.
struct Qualifier {
  // Folded like the header keys; compared with both ends of the header's key and searched for
  // anywhere in the text from brackets.
  std::string_view key;
  NameRank rank;
};
// Tried in this order, and a later match overwrites the rank of an earlier one: "Legal Preferred
// Name" loses both words, is looked up as "name" and gets the rank Preferred.
constexpr Qualifier kRankWords[] = {
    {"legal", NameRank::Legal}, {"official", NameRank::Legal}, {"preferred", NameRank::Preferred}};

// Words in parentheses that say the column holds Latin letters.
constexpr std::string_view kRomanisedWords[] = {"latin",     "romanized", "romanised",     "roman",
                                                "english",   "romaji",    "pinyin",        "latinized",
                                                "latinised", "ascii",     "transliterated"};

// Words before a name word that add nothing ("Student First Name").
constexpr std::string_view kLeadingWords[] = {"students", "student", "pupils", "pupil", "learner", "child"};

// The folded text of a row that is no student.
constexpr std::string_view kNonStudentKeys[] = {
    "pointspossible", "classaverage", "overallaverage",   "average",         "classmean",
    "mean",           "total",        "totals",           "teststudent",     "studenttest",
    "testtest",       "anonymous",    "anonymousstudent", "studentanonymous"};

// The words of a role that name a student, contained in the folded value.
constexpr std::string_view kStudentRoleWords[] = {
    "student", "learner",    "pupil",    "schüler", "schuler", "schueler", "élève",    "eleve",
    "alumn",   "estudiante", "leerling", "uczeń",   "uczen",   "öğrenci",  "ogrenci",  "elev",
    "oppilas", "žák",        "zak",      "diák",    "diak",    "aluno",    "attendee", "participant"};

// Works by arithmetic on the Latin-1 and Latin Extended-A blocks; other characters, Greek and
// Cyrillic capitals included, come back unchanged.
char32_t LowerCase(char32_t ch) {
  if (ch >= 'A' && ch <= 'Z') return ch + 0x20;
  // These capitals lie 0x20 below their small letters, as É (0xC9) does below é (0xE9). The
  // multiplication sign, 0xD7, stands among them and has no case.
  if (ch >= 0xC0 && ch <= 0xDE && ch != 0xD7) return ch + 0x20;
  // Has to come before the pair rule below, which would turn U+0130 into U+0131, the dotless ı,
  // instead of a plain i.
  if (ch == 0x130) return 'i';   // İ
  if (ch == 0x178) return 0xFF;  // Ÿ
  // Latin Extended-A pairs its letters upper then lower, shifted by one
  // between U+0138 and U+0149 and again from U+0179.
  if ((ch >= 0x100 && ch <= 0x137) || (ch >= 0x14A && ch <= 0x177)) return ch | 1;
  // Here the capital is the odd one of each pair: Ł (U+0141) becomes ł (U+0142), and ł, being
  // even, stays. In the ranges above the capital is even, so setting the lowest bit is enough: Ę
  // (U+0118) becomes ę (U+0119).
  if ((ch >= 0x139 && ch <= 0x148) || (ch >= 0x179 && ch <= 0x17E)) return (ch & 1) ? ch + 1 : ch;
  return ch;
}

bool IsLetterOrDigit(char32_t ch) {
  if (ch < 0x80) return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
  // Above ASCII, everything but punctuation, symbols and spaces of the
  // Latin-1 block counts: letters of every alphabet stay in the key.
  if (ch < 0xC0) return ch == 0xAA || ch == 0xB5 || ch == 0xBA;
  // Leaves out × and ÷, the general punctuation block with its dashes and curly quotes, and the
  // ideographic space. So "Student’s Name" with a curly apostrophe still gives "studentsname",
  // which the table lists.
  return ch != 0xD7 && ch != 0xF7 && !(ch >= 0x2000 && ch <= 0x206F) && ch != 0x3000;
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// The index is built once, on the first call. Its views and pointers refer to kHeaderWords, which
// lasts as long as the program, so a result stays valid. Null means that the key is not listed.
const HeaderWord* Lookup(std::string_view key) {
  static const std::unordered_map<std::string_view, const HeaderWord*> words = [] {
    std::unordered_map<std::string_view, const HeaderWord*> map;
    for (const HeaderWord& word : kHeaderWords) map.emplace(word.key, &word);
    return map;
  }();
  auto found = words.find(key);
  return found == words.end() ? nullptr : found->second;
}

// Takes off ASCII spaces only. This matters for the marks that MeaningOfHeader compares byte for
// byte, since FoldedKey drops blanks by itself.
std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

std::string FoldedKey(std::string_view text) {
  std::string key;
  key.reserve(text.size());
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text[0]);
    if (byte < 0x80) {
      if (IsLetterOrDigit(byte)) key += static_cast<char>(LowerCase(byte));
      text.remove_prefix(1);
      continue;
    }
    const text::Utf8Step step = text::DecodeUtf8(text);
    // Bytes that do not decode are dropped one at a time, so that folding picks up again at the
    // next valid character.
    if (step.status != text::Utf8Step::Status::Ok) {
      text.remove_prefix(1);
      continue;
    }
    if (IsLetterOrDigit(step.ch)) text::AppendUtf8(key, LowerCase(step.ch));
    text.remove_prefix(step.length);
  }
  return key;
}

HeaderMeaning MeaningOfHeader(std::string_view cell) {
  HeaderMeaning meaning;
  cell = Trimmed(cell);
  // Row numbers whose sign is all there is of them.
  for (std::string_view mark : {"#", "n°", "nº", "N°", "Nº", "L.p.", "l.p.", "Lp.", "No.", "Nr."}) {
    // Compared before folding, which would lose these marks: "#" folds to nothing, and "n°" to a
    // mere "n". "L.p." would be taken for a table prefix "L" before "p.", and the key "p" is not
    // listed.
    if (cell == mark) {
      meaning.role = ColumnRole::RowNumber;
      return meaning;
    }
  }
  // Qualifiers in parentheses: "Family Name (Latin)", "Student (Last, First)".
  std::string outside;
  std::string inside;
  int depth = 0;
  for (char c : cell) {
    // Round and square brackets share one depth, so either kind closes the other. After a bracket
    // that is never closed, the rest of the cell counts as qualifier: "Surname (Latin" is still
    // read as "Surname" with "Latin" set apart. A closing bracket without an opening one goes to
    // the outside text, where folding drops it.
    if (c == '(' || c == '[') {
      ++depth;
      inside += ' ';
    } else if ((c == ')' || c == ']') && depth > 0) {
      --depth;
    } else {
      (depth > 0 ? inside : outside) += c;
    }
  }
  std::string_view main = outside;
  // A table prefix: "student.lastName", "Student.Last Name".
  for (std::size_t at = main.size(); at-- > 0;) {
    // The search runs from the right, so everything up to the last such dot goes. A dot at the end
    // ("Nr.") or before a space is taken for an abbreviation and cuts nothing.
    if (main[at] == '.' && at + 1 < main.size() && main[at + 1] != ' ') {
      main.remove_prefix(at + 1);
      break;
    }
  }
  std::string key = FoldedKey(main);
  const std::string qualifier = FoldedKey(inside);
  for (std::string_view word : kRomanisedWords)
    if (qualifier.find(word) != std::string::npos) meaning.romanised = true;
  // The order is taken only when the brackets hold nothing else: "Student (Last, First)" gives the
  // qualifier "lastfirst" and matches. The romanised and rank words, by contrast, may stand
  // anywhere among other words.
  if (qualifier == "lastfirst" || qualifier == "lastnamefirstname" || qualifier == "surnameforename")
    meaning.order = HeaderOrder::LastFirst;
  if (qualifier == "firstlast" || qualifier == "firstnamelastname") meaning.order = HeaderOrder::FirstLast;
  for (const Qualifier& q : kRankWords) {
    if (qualifier.find(q.key) != std::string::npos) meaning.rank = q.rank;
    // The key must be longer than the word, so that something is left to look up. A header of just
    // "Legal" keeps its key, which is not listed, and so ends with the role None.
    if (StartsWith(key, q.key) && key.size() > q.key.size()) {
      meaning.rank = q.rank;
      key.erase(0, q.key.size());
    } else if (EndsWith(key, q.key) && key.size() > q.key.size()) {
      meaning.rank = q.rank;
      key.erase(key.size() - q.key.size());
    }
  }
  const HeaderWord* word = Lookup(key);
  if (word == nullptr) {
    for (std::string_view lead : kLeadingWords) {
      // Reached only when the whole key is not listed. "Student First Name" gives
      // "studentfirstname"; without "student" it is "firstname", a First column. One leading word
      // is taken off, not several.
      if (StartsWith(key, lead) && key.size() > lead.size()) {
        word = Lookup(std::string_view(key).substr(lead.size()));
        // "Student Name" is listed whole; a leading word before any other
        // whole-name word ("Student Display Name") counts too.
        if (word != nullptr) break;
      }
    }
  }
  if (word == nullptr) {
    // A form's question for the name: "What is your name?", "Your full name".
    for (std::string_view ending : {"yourname", "yourfullname", "fullname"}) {
      // Only the end of the key is compared, so any wording may come before it: "What is your
      // name?" folds to "whatisyourname".
      if (EndsWith(key, ending)) {
        meaning.role = ColumnRole::Whole;
        return meaning;
      }
    }
    // The role is None here, but the rank, the order and romanised may already be set from the
    // qualifiers, so they mean nothing without a look at the role.
    return meaning;
  }
  meaning.role = word->role;
  // The cell's own brackets win over the table: "Sortable Name (First Last)" is FirstLast,
  // although "sortablename" is listed as LastFirst.
  if (meaning.order == HeaderOrder::Unknown) meaning.order = word->order;
  // Tests the entry that was found, not the cell: "Legal Name" and "Child Name" both come down to
  // "name" and count as bare, while "Student Name" is found whole as "studentname" and does not.
  meaning.bare_name = word->key == "name";
  return meaning;
}

namespace {

// The longest of kNonStudentKeys.
constexpr std::size_t kLongestNonStudentKey = 16;

// Folds `text` onto `folded` (of `size` bytes so far) as FoldedKey would,
// for the ASCII words of kNonStudentKeys: false as soon as it can be no
// such key (a letter beyond ASCII, more letters than the longest key).
bool FoldOnto(std::string_view text, char (&folded)[kLongestNonStudentKey], std::size_t& size) {
  for (char c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      // Checked before the write, so a key of exactly 16 characters still fits and the next letter
      // or digit ends the folding instead of running past the buffer.
      if (size == kLongestNonStudentKey) return false;
      folded[size++] = c;
    } else if (static_cast<unsigned char>(c) >= 0x80) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool IsNonStudentText(std::initializer_list<std::string_view> texts) {
  // Most names begin with a letter no such key begins with.
  for (std::string_view text : texts) {
    // The first text that is not empty decides, so an empty first cell does not hide the initial
    // of the next one.
    if (text.empty()) continue;
    char c = text[0];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // These are the first letters of all the entries in kNonStudentKeys. A new entry that begins
    // with another letter needs it added here, or this test turns its rows away before the
    // comparison. A text that begins with something other than an ASCII letter, such as a quote,
    // goes on to the full folding.
    if (c >= 'a' && c <= 'z' && std::string_view("acmopst").find(c) == std::string_view::npos) return false;
    break;
  }
  char folded[kLongestNonStudentKey];
  std::size_t size = 0;
  for (std::string_view text : texts)
    if (!FoldOnto(text, folded, size)) return false;
  // The shortest key, "mean", has four letters. The size runs on across the texts, so "Student"
  // and "Test" are compared as the one key "studenttest".
  return size >= 4 && IsNonStudentKey(std::string_view(folded, size));
}

bool IsNonStudentKey(std::string_view key) {
  if (key.empty()) return false;
  for (std::string_view word : kNonStudentKeys) {
    // The size and the first letter rule out most entries cheaply; reading key[0] relies on the
    // test for an empty key above. The whole key has to match, so a student whose name merely
    // begins with "Total" is kept.
    if (word.size() == key.size() && word[0] == key[0] && word == key) return true;
  }
  return false;
}

bool NamesAStudent(std::string_view value) {
  const std::string key = FoldedKey(value);
  // Tested on the folded value, so a cell with nothing but punctuation, such as "-", counts as
  // empty and therefore as a student.
  if (key.empty()) return true;
  for (std::string_view word : kStudentRoleWords)
    if (key.find(word) != std::string::npos) return true;
  // A value that holds none of the word parts is no student: "StudentEnrollment" matches by
  // "student" and "Alumni" by "alumn", but "Teacher" ends here.
  return false;
}
