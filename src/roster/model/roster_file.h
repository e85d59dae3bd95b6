#pragma once

// The roster file: two stream objects, a SettingRecord header naming the kind
// of file and the student list as a TStringCollection.
//
// Current layout: the header (type 502, Flag 1, Text "CLASSROLLKIT", Value 0;
// 18 bytes), then the list (type 51, Count, Limit, Delta, the names, the
// Duplicates byte). An empty roster is 27 bytes. The older layout, only ever
// read, has the header text "TALLYSHEETPRO" and its list at byte 261; the
// bytes between are not read. Bytes behind the list are ignored.
//
// Both functions work on any stream and need the types 502 (RegisterSettingRecord)
// and 51 (RegisterObjects) registered; the application registers them at start.

#include <cstdint>
#include <memory>

#include "tv/stream/string_collection.h"

class TStream;

inline constexpr char kRosterHeaderText[] = "CLASSROLLKIT";
inline constexpr char kOlderRosterHeaderText[] = "TALLYSHEETPRO";
inline constexpr std::int64_t kOlderRosterListOffset = 261;

enum class RosterReadOutcome {
  Ok,        // the whole list was read
  Damaged,   // the file ends (or fails) inside the list: `list` holds the names read whole
  NoList,    // the header is right but no list follows: the file ends after the header
             // (or inside the list's type number), or the list's type number is 0
  Rejected,  // not a roster file: a wrong or cut header, a second object that is not a
             // string list, or list counts no list can have (a negative Count, Limit
             // or Delta, a Count above the most a collection holds)
};

struct RosterReadResult {
  RosterReadOutcome outcome = RosterReadOutcome::Rejected;
  // The student list, for Ok and Damaged; nullptr otherwise.
  std::unique_ptr<TStringCollection> list;
  // The number of names the file says it holds (0 when the file ends before
  // saying), and the number read whole. Equal for Ok.
  int stored_count = 0;
  int read_count = 0;
};

// Writes the header and then the list, each only while the stream's status is
// stOk. The caller judges the result by the stream's status.
void WriteRosterFile(TStream& s, const TStringCollection& list);

// Reads a roster file from the stream's current position (the start of the
// file). The list keeps the stored order, Limit (at most the most a
// collection holds), Delta and Duplicates; nothing is sorted or dropped.
// Nothing in the bytes can make the reader allocate more than they describe.
RosterReadResult ReadRosterFile(TStream& s);
