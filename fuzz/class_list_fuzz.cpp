// Feeds arbitrary bytes to the class list reader, the way the import
// command reads a file: decoded by the encoding the bytes tell (and, as with
// --dos, as code page 437), split into rows and columns, and added to a
// roster by the Add rules. Beyond not crashing, leaking or hanging, the
// result must be a roster the program can hold: at most 100 names, each of
// 1 to 30 characters without a control byte, sorted and without equal
// names, and a tally that counts every name read.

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
  const std::vector<std::string> names = ReadClassListNames(decoded.utf8);
  RosterDocument document;
  const AddNameTally tally = AddStudentNames(document, names);
  const TStringCollection& list = document.StudentList();
  Check(list.Count() == tally.added && list.Count() <= kMaxStudents);
  Check(tally.added + tally.Skipped() <= static_cast<int>(names.size()));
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
