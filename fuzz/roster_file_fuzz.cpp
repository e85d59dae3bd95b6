// Feeds arbitrary bytes to the roster file reader. Beyond not crashing,
// leaking or hanging, the reader must keep its promises: a list only for Ok
// and Damaged, counts that agree with it, and a list that the writer stores
// and the reader reads back unchanged.

#include <cstddef>
#include <cstdint>
#include <span>

#include "resources/setting_record.h"
#include "roster/roster_file.h"
#include "tv/stream/memory_stream.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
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
  if (!has_list) return 0;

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
