// Feeds arbitrary bytes to the class list reader, the way the import
// command reads a file: decoded by the encoding the bytes tell (and, as with
// --dos, as code page 437), split into rows and columns, its header and
// columns found, and added to a roster by the Add rules. Beyond not
// crashing, leaking or hanging, the result must be a roster the program can
// hold: at most 100 names, each of 1 to 30 characters without a control
// byte, sorted and without equal names, and a tally that counts every name
// read, the same as adding every name one by one counts it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "roster/model/add_name.h"
#include "roster/model/class_list.h"
#include "roster/model/class_list_reader.h"
#include "text/cp437.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

bool ValidUtf8(std::string_view text) {
  while (!text.empty()) {
    const text::Utf8Step step = text::DecodeUtf8(text);
    if (step.status != text::Utf8Step::Status::Ok) return false;
    text.remove_prefix(step.length);
  }
  return true;
}

void Import(const DecodedClassList& decoded) {
  if (!decoded.Ok()) {
    Check(decoded.utf8.empty());
    return;
  }
  Check(ValidUtf8(decoded.utf8));
  const SplitClassList split = SplitClassListText(decoded.utf8);
  if (!split.Ok()) return;
  const ClassListReading reading = ReadClassListLayout(split.table, {}, split.plain_list);
  if (!reading.Ok()) return;
  // Every cell is valid UTF-8 without control characters, and so is every
  // name built from them.
  for (int r = 0; r < split.table.RowCount(); ++r) {
    for (int c = 0; c < split.table.CellCount(r); ++c) {
      const std::string_view cell = split.table.Cell(r, c);
      Check(ValidUtf8(cell));
      for (char ch : cell) Check(static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7F);
    }
  }
  const std::vector<std::string> names = ClassListNames(split.table, reading);
  for (const std::string& name : names) Check(ValidUtf8(name));
  RosterDocument document;
  const ClassListImport imported = AddClassListNames(document, split.table, reading);
  const AddNameTally& tally = imported.tally;
  const TStringCollection& list = document.StudentList();
  Check(list.Count() == tally.added && list.Count() <= kMaxStudents);
  Check(tally.added + tally.Skipped() <= static_cast<int>(names.size()));
  Check(static_cast<int>(imported.added.size()) == tally.added);
  // Rows past the limit counted without their names are counted as the
  // Add rules would count them: the same roster, the same added.
  RosterDocument again;
  const AddNameTally by_names = AddStudentNames(again, names);
  Check(by_names.added == tally.added && by_names.already_on_roster == tally.already_on_roster);
  for (int i = 0; i < list.Count(); ++i) {
    const std::string& name = list.At(i);
    Check(!name.empty() && name.size() <= static_cast<std::size_t>(kMaxNameLength));
    for (char c : name) Check(static_cast<unsigned char>(c) >= 0x20);
    if (i > 0) Check(list.At(i - 1) < name);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  Import(DecodeClassListBytes(bytes));
  Import(DecodeCp437ClassList(bytes));
  return 0;
}
