#include "roster/model/add_name.h"

#include <algorithm>

#include "text/cp437.h"
#include "text/normalize.h"
#include "text/transliterate.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The name in normalisation form C (an accent written after its letter is
// the letter), with a space for each control character and each no-break
// space. A control character has no place in a name: printed, it would act
// on the printer; shown, it would be a stray glyph. A no-break space is a
// space, so that it is trimmed, and a name holding one is the name with a
// plain space.
std::string Spaced(std::string_view utf8) {
  // Most names are printable ASCII, which is in that form and holds neither.
  if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return c >= 0x20 && c < 0x7F; }))
    return std::string(utf8);
  std::string spaced(utf8);
  text::ToNfcInPlace(spaced);
  // Rewritten in place: a no-break space is two or three bytes, its space one.
  std::size_t kept = 0;
  std::size_t at = 0;
  while (at < spaced.size()) {
    const auto byte = static_cast<unsigned char>(spaced[at]);
    if (byte < 0x80) {
      spaced[kept++] = byte < 0x20 || byte == 0x7F ? ' ' : spaced[at];
      ++at;
      continue;
    }
    const text::Utf8Step step = text::DecodeUtf8(std::string_view(spaced).substr(at));
    const std::size_t length = std::min(step.length, spaced.size() - at);
    if (step.status == text::Utf8Step::Status::Ok && text::IsNoBreakSpace(step.ch)) {
      spaced[kept++] = ' ';
    } else {
      std::copy(spaced.begin() + static_cast<std::ptrdiff_t>(at),
                spaced.begin() + static_cast<std::ptrdiff_t>(at + length),
                spaced.begin() + static_cast<std::ptrdiff_t>(kept));
      kept += length;
    }
    at += length;
  }
  spaced.resize(kept);
  return spaced;
}

// The stored form of a name already Spaced.
std::string FormOfSpaced(std::string_view spaced, int& refused, bool& shortened) {
  text::Cp437Conversion converted = text::ToCp437(Trimmed(spaced));
  refused = converted.refused;
  std::string name(Trimmed(converted.text));
  shortened = name.size() > static_cast<std::size_t>(kMaxNameLength);
  if (shortened) name = std::string(Trimmed(std::string_view(name).substr(0, kMaxNameLength)));
  return name;
}

}  // namespace

std::string StudentNameForm(std::string_view utf8, int& refused, bool& shortened) {
  return FormOfSpaced(Spaced(utf8), refused, shortened);
}

std::string TypedNameForm(std::string_view cp437) {
  // Byte 255 is code page 437's no-break space.
  std::string spaced(cp437);
  std::replace(spaced.begin(), spaced.end(), '\xFF', ' ');
  return std::string(Trimmed(spaced));
}

AddNameOutcome AddStudentName(RosterDocument& document, std::string_view utf8, std::string* stored) {
  if (stored != nullptr) stored->clear();
  const std::string spaced = Spaced(utf8);
  if (Trimmed(spaced).empty()) return AddNameOutcome::Empty;
  int refused = 0;
  bool shortened = false;
  std::string name = FormOfSpaced(spaced, refused, shortened);
  // A transliteration can leave nothing (a name of zero-width characters):
  // such a name has no form in the code page either.
  if (refused > 0 || name.empty()) return AddNameOutcome::Unconvertible;
  if (stored != nullptr) *stored = name;
  // A name the roster holds already is that, also on a full roster: a list
  // imported again tells what is new, not how far it is past the limit.
  if (document.Count() >= kMaxStudents) {
    const TStringCollection& names = document.StudentList();
    int at = 0;
    return !names.Duplicates() && names.Search(name, at) ? AddNameOutcome::AlreadyOnRoster
                                                         : AddNameOutcome::RosterFull;
  }
  switch (document.AddName(name)) {
    case AddNameResult::Added:
      return shortened ? AddNameOutcome::AddedShortened : AddNameOutcome::Added;
    case AddNameResult::Duplicate:
      return AddNameOutcome::AlreadyOnRoster;
    case AddNameResult::Full:
      return AddNameOutcome::RosterFull;
    case AddNameResult::Empty:
    case AddNameResult::TooLong:
    case AddNameResult::Unprintable:
      break;
  }
  // The form above is never empty, too long or a control character.
  return AddNameOutcome::Unconvertible;
}

void AddNameTally::Count(AddNameOutcome outcome) {
  switch (outcome) {
    case AddNameOutcome::AddedShortened:
      ++shortened;
      ++added;
      break;
    case AddNameOutcome::Added:
      ++added;
      break;
    case AddNameOutcome::Empty:
      break;
    case AddNameOutcome::Unconvertible:
      ++unconvertible;
      break;
    case AddNameOutcome::AlreadyOnRoster:
      ++already_on_roster;
      break;
    case AddNameOutcome::RosterFull:
      ++roster_full;
      break;
  }
}

AddNameTally AddStudentNames(RosterDocument& document, const std::vector<std::string>& names) {
  AddNameTally tally;
  for (const std::string& name : names) tally.Count(AddStudentName(document, name));
  return tally;
}

namespace {

std::string Names(int count) { return std::to_string(count) + (count == 1 ? " name" : " names"); }

}  // namespace

std::string DescribeTally(const AddNameTally& tally) {
  std::string line = Names(tally.added) + " added";
  if (tally.Skipped() > 0) {
    line += ", " + std::to_string(tally.Skipped()) + " skipped (";
    std::string reasons;
    auto reason = [&reasons](int count, std::string_view why) {
      if (count == 0) return;
      if (!reasons.empty()) reasons += ", ";
      reasons += std::to_string(count);
      reasons += ' ';
      reasons += why;
    };
    reason(tally.already_on_roster, "already on the roster");
    reason(tally.roster_full, "past the 100-name limit");
    reason(tally.unconvertible, "with characters a roster cannot hold");
    line += reasons + ")";
  }
  if (tally.shortened > 0) line += ", " + std::to_string(tally.shortened) + " cut to 30 characters";
  return line;
}
