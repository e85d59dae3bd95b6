#include "roster/model/roster_file.h"

#include <typeinfo>

#include "roster/model/setting_record.h"
#include "tv/stream/stream.h"

void WriteRosterFile(TStream& s, const TStringCollection& list) {
  const SettingRecord header(1, kRosterHeaderText, 0);
  if (s.Status() == stOk) s.Put(header);
  if (s.Status() == stOk) s.Put(list);
}

RosterReadResult ReadRosterFile(TStream& s) {
  RosterReadResult result;
  std::unique_ptr<TStreamable> first = s.Get();
  const auto* header = dynamic_cast<const SettingRecord*>(first.get());
  if (header == nullptr || s.Status() != stOk) return result;
  if (header->Text == kOlderRosterHeaderText)
    s.Seek(kOlderRosterListOffset);
  else if (header->Text != kRosterHeaderText)
    return result;

  // The stored Count is read ahead, so that a list cut short can be reported
  // against it; the list's own load then reads it again.
  std::int64_t list_start = s.GetPos();
  std::int64_t size = s.GetSize();
  int stored_count = 0;
  if (list_start >= 0 && size - list_start >= 4) {
    s.Read16();
    stored_count = s.ReadInt16();
    s.Seek(list_start);
  }

  std::unique_ptr<TStreamable> second = s.Get();
  if (second == nullptr) {
    // Type 0, or the data ends before a whole type number: there is no list.
    bool ended = s.Status() == stOk || (s.Status() == stReadError && s.ErrorInfo() == 0);
    result.outcome = ended ? RosterReadOutcome::NoList : RosterReadOutcome::Rejected;
    return result;
  }
  const TStreamable& object = *second;
  if (typeid(object) != typeid(TStringCollection)) return result;
  result.list.reset(static_cast<TStringCollection*>(second.release()));
  result.read_count = result.list->Count();
  if (s.Status() == stOk) {
    result.outcome = RosterReadOutcome::Ok;
    result.stored_count = result.read_count;
  } else {
    result.outcome = RosterReadOutcome::Damaged;
    result.stored_count = stored_count;
  }
  return result;
}
