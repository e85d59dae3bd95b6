#include "roster/add_name.h"

#include <algorithm>

#include "text/transliterate.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string StudentNameForm(std::string_view utf8, int& refused, bool& shortened) {
  std::string spaced(utf8);
  // A control character has no place in a name: printed, it would act on the
  // printer; shown, it would be a stray glyph.
  for (char& c : spaced) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = ' ';
  }
  text::Cp437Conversion converted = text::ToCp437(Trimmed(spaced));
  refused = converted.refused;
  std::string name(Trimmed(converted.text));
  shortened = name.size() > static_cast<std::size_t>(kMaxNameLength);
  if (shortened) name = std::string(Trimmed(std::string_view(name).substr(0, kMaxNameLength)));
  return name;
}

AddNameOutcome AddStudentName(RosterDocument& document, std::string_view utf8, std::string* stored) {
  if (stored != nullptr) stored->clear();
  if (Trimmed(utf8).empty()) return AddNameOutcome::Empty;
  int refused = 0;
  bool shortened = false;
  std::string name = StudentNameForm(utf8, refused, shortened);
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
