// Feeds arbitrary bytes to the roster file reader. Beyond not crashing,
// leaking or hanging, the reader must keep its promises: a list only for Ok
// and Damaged, counts that agree with it, and a list that the writer stores
// and the reader reads back unchanged. The same bytes are read again as a
// file, the way the program opens a roster (LoadRosterFile, through the
// buffered file stream and its 1,024-byte buffer), which must come to the
// same outcome and the same names as the memory stream.

#include <cstddef>
#include <cstdint>
#include <span>

#include "input_file.h"
#include "roster/model/roster_document.h"
#include "roster/model/roster_file.h"
#include "roster/model/setting_record.h"
#include "tv/stream/memory_stream.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

RosterLoadOutcome LoadOutcomeOf(RosterReadOutcome outcome) {
  switch (outcome) {
    case RosterReadOutcome::Ok:
      return RosterLoadOutcome::Opened;
    case RosterReadOutcome::Damaged:
      return RosterLoadOutcome::Damaged;
    case RosterReadOutcome::NoList:
      return RosterLoadOutcome::NoList;
    case RosterReadOutcome::Rejected:
      break;
  }
  return RosterLoadOutcome::WrongType;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = [] {
    RegisterObjects();
    RegisterSettingRecord();
    return true;
  }();
  (void)registered;

  TMemoryStream file{std::span<const std::uint8_t>(data, size)};
  RosterReadResult result = ReadRosterFile(file);
  bool has_list = result.outcome == RosterReadOutcome::Ok || result.outcome == RosterReadOutcome::Damaged;
  Check(has_list == (result.list != nullptr));

  RosterLoadResult loaded = LoadRosterFile(FuzzInputFile::Get().Write(data, size));
  Check(loaded.outcome == LoadOutcomeOf(result.outcome));
  Check(has_list == (loaded.document != nullptr));
  if (!has_list) return 0;
  Check(loaded.read_count == result.read_count && loaded.stored_count == result.stored_count);
  const TStringCollection& file_list = loaded.document->StudentList();
  Check(file_list.Count() == result.list->Count() && file_list.Limit() == result.list->Limit());
  for (int i = 0; i < file_list.Count(); ++i) Check(file_list.At(i) == result.list->At(i));

  const TStringCollection& list = *result.list;
  Check(result.read_count == list.Count());
  Check(list.Count() <= list.Limit() && list.Limit() <= kMaxCollectionSize);
  if (result.outcome == RosterReadOutcome::Ok) Check(result.stored_count == result.read_count);

  TMemoryStream copy;
  WriteRosterFile(copy, list);
  Check(copy.Status() == stOk);
  copy.Seek(0);
  RosterReadResult again = ReadRosterFile(copy);
  Check(again.outcome == RosterReadOutcome::Ok);
  Check(again.list->Count() == list.Count() && again.list->Limit() == list.Limit() &&
        again.list->Delta() == list.Delta() && again.list->Duplicates() == list.Duplicates());
  for (int i = 0; i < list.Count(); ++i) Check(again.list->At(i) == list.At(i));
  return 0;
}
