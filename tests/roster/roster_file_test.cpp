/*
 * Checks how a roster file is written and read back, using byte images built by hand so that the
 * writer and the reader are each held to the format on its own. The Append helpers build a header
 * record and a string list, operator+ joins them, and the result is compared with what
 * WriteRosterFile produced or passed through Read to ReadRosterFile. The tests cover the exact
 * bytes, the list's capacity and growth step, the ignored header fields, odd names, and a table of
 * broken files with the outcome and counts expected of each.
 */
#include "roster/model/roster_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "roster/model/setting_record.h"
#include "support/temp_dir.h"
#include "tv/stream/buf_stream.h"
#include "tv/stream/memory_stream.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Names = std::vector<std::string>;

void Append(Bytes& b, std::initializer_list<int> bytes) {
  for (int x : bytes) b.push_back(static_cast<std::uint8_t>(x));
}
// One length byte precedes the text, so 255 characters is the longest text it can describe; 256
// would wrap to a length of 0.
void AppendText(Bytes& b, const std::string& text) {
  b.push_back(static_cast<std::uint8_t>(text.size()));
  b.insert(b.end(), text.begin(), text.end());
}
// Low byte first: 16381 (0x3FFD) becomes FD 3F. Negative 16-bit values are passed as their bit
// pattern, 0xFFFF for -1.
void Append16(Bytes& b, int v) { Append(b, {v & 0xFF, (v >> 8) & 0xFF}); }

// Type number (2 bytes), flag (1), length byte and text, value (2). With the 12-character current
// text that is 18 bytes, which the offsets used in the tests rely on.
Bytes Header(const std::string& text = kRosterHeaderText, int flag = 1, int value = 0) {
  Bytes b;
  Append(b, {0xF6, 0x01, flag});
  AppendText(b, text);
  Append16(b, value);
  return b;
}

// The list's stream form: type 51, Count, Limit, Delta, the names, Duplicates.
Bytes List(const Names& names, int limit = 45, int delta = 15, int count = -1) {
  Bytes b;
  Append(b, {0x33, 0x00});
  // A negative count means the real number of names, so a stored Count of -1 has to be requested
  // as 0xFFFF.
  Append16(b, count < 0 ? static_cast<int>(names.size()) : count);
  Append16(b, limit);
  Append16(b, delta);
  for (const std::string& name : names) AppendText(b, name);
  b.push_back(0);
  return b;
}

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Names NamesOf(const TStringCollection& list) { return Names(list.begin(), list.end()); }

class RosterFileTest : public ::testing::Test {
 protected:
  // Runs before each test, so both registrations are repeated within one process.
  void SetUp() override {
    RegisterObjects();
    RegisterSettingRecord();
  }

  static RosterReadResult Read(const Bytes& bytes) {
    TMemoryStream s{std::span<const std::uint8_t>(bytes)};
    return ReadRosterFile(s);
  }
};

TEST_F(RosterFileTest, TheExampleFilesAreWrittenByteForByteAndReadBack) {
  const Names three = {"Able, Ann", "Baker, Bo", "Cole, Cy"};
  Bytes empty = Header() + List({});
  Bytes one = Header() + List({"Able, Ann"});
  Bytes all = Header() + List(three);
  // 18 header bytes plus 9 for a list without names: type, Count, Limit and Delta at 2 bytes each,
  // and Duplicates. Each name then adds its length plus one: 27 + 10 = 37, and 37 + 10 + 9 = 56.
  ASSERT_EQ(empty.size(), 27u);
  ASSERT_EQ(one.size(), 37u);
  ASSERT_EQ(all.size(), 56u);
  // The length bytes of the three names, then the closing Duplicates byte. The first name starts
  // at 18 + 8 = 26.
  EXPECT_EQ(all[26], 9);
  EXPECT_EQ(all[36], 9);
  EXPECT_EQ(all[46], 8);
  EXPECT_EQ(all[55], 0);

  TempDir dir;
  struct Case {
    Names names;
    Bytes bytes;
  };
  // The last case inserts its names out of order, while the expected bytes hold them sorted.
  for (const Case& c :
       {Case{{}, empty}, Case{{"Able, Ann"}, one}, Case{{"Cole, Cy", "Able, Ann", "Baker, Bo"}, all}}) {
    TStringCollection list(45, 15);
    for (const std::string& name : c.names) list.Insert(name);
    std::string path = dir.File("roster.rst");
    {
      TBufStream out(path, stCreate);
      WriteRosterFile(out, list);
      // The output is closed before the file is opened again below, so the comparison sees
      // everything that was written.
      ASSERT_TRUE(out.Close());
    }
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(in), {}), c.bytes);

    TBufStream back(path, stOpenRead);
    RosterReadResult result = ReadRosterFile(back);
    ASSERT_EQ(result.outcome, RosterReadOutcome::Ok);
    EXPECT_EQ(NamesOf(*result.list), NamesOf(list));
    EXPECT_EQ(result.list->Limit(), 45);
    EXPECT_EQ(result.list->Delta(), 15);
    EXPECT_FALSE(result.list->Duplicates());
    EXPECT_EQ(result.stored_count, list.Count());
    EXPECT_EQ(result.read_count, list.Count());
  }
}

TEST_F(RosterFileTest, CapacityAndStepTravelWithTheFile) {
  TStringCollection list(45, 15);
  // The 46th name exceeds the capacity of 45 and raises it by one step to 60. Removing names
  // afterwards does not lower it, so 60 is what gets stored.
  for (int i = 0; i < 50; ++i) list.Insert("Name " + std::to_string(100 + i));
  while (list.Count() > 3) list.AtFree(list.Count() - 1);
  TMemoryStream s;
  WriteRosterFile(s, list);
  Bytes bytes(s.Bytes().begin(), s.Bytes().end());
  // Offset 20 is just past the header and the list's type number: Count 3, Limit 60, Delta 15.
  EXPECT_EQ(Bytes(bytes.begin() + 20, bytes.begin() + 26), (Bytes{3, 0, 60, 0, 15, 0}));

  RosterReadResult stored_step = Read(Header() + List({"a", "b"}, 2, 7));
  ASSERT_EQ(stored_step.outcome, RosterReadOutcome::Ok);
  // The list is full at 2, so the third name forces growth: 2 + 7 = 9.
  stored_step.list->Insert("c");
  EXPECT_EQ(stored_step.list->Limit(), 9) << "later additions grow by the stored step";

  RosterReadResult no_step = Read(Header() + List({"a"}, 1, 0));
  ASSERT_EQ(no_step.outcome, RosterReadOutcome::Ok);
  EXPECT_EQ(no_step.list->Delta(), 0);
  EXPECT_GE(no_step.list->Insert("b"), 0) << "a stored step of 0 never stops a name from being added";
  EXPECT_EQ(no_step.list->Limit(), 2);

  RosterReadResult huge = Read(Header() + List({"a"}, 0x7FFF));
  ASSERT_EQ(huge.outcome, RosterReadOutcome::Ok);
  EXPECT_EQ(huge.list->Limit(), kMaxCollectionSize);

  RosterReadResult small = Read(Header() + List({"a", "b", "c"}, 1));
  ASSERT_EQ(small.outcome, RosterReadOutcome::Ok);
  EXPECT_EQ(small.list->Limit(), 3) << "the capacity is never below the count";
}

TEST_F(RosterFileTest, HeaderFieldsOtherThanTheTextAreNotExamined) {
  std::mt19937 random(7);
  // The older header text has 13 characters, making that header 19 bytes; the filler puts the list
  // at offset 261. Its random content shows that the gap is skipped unread, and the fixed seed
  // keeps runs identical.
  Bytes filler(261 - 19);
  for (auto& b : filler) b = static_cast<std::uint8_t>(random());
  RosterReadResult older =
      Read(Header(kOlderRosterHeaderText, 0x5A, 0xFFFF) + filler + List({"Old, Al"}, 20, 5));
  ASSERT_EQ(older.outcome, RosterReadOutcome::Ok);
  EXPECT_EQ(NamesOf(*older.list), Names{"Old, Al"});
  EXPECT_EQ(older.list->Limit(), 20);

  for (int flag : {0, 1, 0xFF})
    for (int value : {0, 1, 0xFFFF})
      EXPECT_EQ(Read(Header(kRosterHeaderText, flag, value) + List({"a"})).outcome, RosterReadOutcome::Ok);
}

TEST_F(RosterFileTest, NamesAreKeptAsStored) {
  Names names;
  // Counting down puts the names out of sorted order, so a reader that inserted them by sorting
  // would fail the comparison.
  for (int i = 120; i > 0; --i) names.push_back("Student " + std::to_string(i));
  names.push_back(std::string(255, 'L'));
  names.push_back("");
  names.push_back("Student 7");  // an equal name is not dropped
  // Bytes after the list must not affect the result, even when they begin like further objects.
  Bytes trailing = {0xF6, 0x01, 0x33, 0x00, 0xFF};
  RosterReadResult result = Read(Header() + List(names, 200, 3) + trailing);
  ASSERT_EQ(result.outcome, RosterReadOutcome::Ok);
  EXPECT_EQ(NamesOf(*result.list), names);
  EXPECT_EQ(result.read_count, 123);
}

TEST_F(RosterFileTest, DamagedAndForeignFiles) {
  const Names three = {"Able, Ann", "Baker, Bo", "Cole, Cy"};
  const Bytes good = Header() + List(three);
  // Offsets into the 56-byte file: 10 falls inside the header text, 17 leaves one of the value's
  // two bytes, 24 stops before Delta, 40 falls inside the second name, and 55 drops just
  // Duplicates.
  auto cut = [](const Bytes& b, std::size_t n) { return Bytes(b.begin(), b.begin() + static_cast<long>(n)); };
  Bytes strings = Header();
  Append(strings, {0x45, 0x00, 0, 0, 1, 0, 1, 0, 0});  // a TStrCollection, type 69
  Bytes other = Header() + Header();
  Bytes far = Header() + List(three, 45, 15, 16380);
  // Without this, the reader would take the Duplicates byte 0 as the length of a fourth, empty
  // name, and read_count would be 4.
  far.pop_back();

  struct Case {
    const char* what;
    Bytes bytes;
    RosterReadOutcome outcome;
    int stored;
    int read;
  };
  using O = RosterReadOutcome;
  // Rejected covers a wrong header, a wrong second object or impossible counts; NoList, a good
  // header with no list to be had; Damaged, a list that breaks off, whose complete names are kept.
  // A Count of 16380 is still accepted and 16381 is not.
  const Case cases[] = {
      {"empty file", {}, O::Rejected, 0, 0},
      {"first number 0", Bytes{0, 0} + List({}), O::Rejected, 0, 0},
      {"first number unregistered", Bytes{0x39, 0x05} + List({}), O::Rejected, 0, 0},
      {"first object a list", List({"a"}) + List({"a"}), O::Rejected, 0, 0},
      {"header cut inside its text", cut(good, 10), O::Rejected, 0, 0},
      {"header cut before its value", cut(good, 17), O::Rejected, 0, 0},
      {"header text in lower case", Header("classrollkit") + List({}), O::Rejected, 0, 0},
      {"header text in mixed case", Header("ClassRollKit") + List({}), O::Rejected, 0, 0},
      {"older header in mixed case", Header("TallySheetPro") + List({}), O::Rejected, 0, 0},
      {"header text one short", Header("CLASSROLLKI") + List({}), O::Rejected, 0, 0},
      {"header text one long", Header("CLASSROLLKITS") + List({}), O::Rejected, 0, 0},
      {"empty header text", Header("") + List({}), O::Rejected, 0, 0},
      {"second object unregistered", Header() + Bytes{0x39, 0x05, 0, 0, 0, 0, 0, 0, 0}, O::Rejected, 0, 0},
      {"second object a record", other, O::Rejected, 0, 0},
      {"second object another string list", strings, O::Rejected, 0, 0},
      {"negative Count", Header() + List({}, 45, 15, 0xFFFF), O::Rejected, 0, 0},
      {"negative Limit", Header() + List({}, 0x8000, 15), O::Rejected, 0, 0},
      {"negative Delta", Header() + List({}, 45, 0xFFFF), O::Rejected, 0, 0},
      {"Count above 16380", Header() + List({}, 45, 15, 16381), O::Rejected, 0, 0},
      {"ends right after the header", Header(), O::NoList, 0, 0},
      {"ends inside the list's number", Header() + Bytes{0x33}, O::NoList, 0, 0},
      {"list number 0", Header() + Bytes{0, 0} + List(three), O::NoList, 0, 0},
      {"older file too short for its list", Header(kOlderRosterHeaderText) + List({"a"}), O::NoList, 0, 0},
      {"ends inside the counts", cut(good, 24), O::Damaged, 3, 0},
      {"ends inside the second name", cut(good, 40), O::Damaged, 3, 1},
      {"ends before Duplicates", cut(good, 55), O::Damaged, 3, 3},
      {"Count far beyond the data", far, O::Damaged, 16380, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RosterReadResult result = Read(c.bytes);
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(result.stored_count, c.stored);
    EXPECT_EQ(result.read_count, c.read);
    bool has_list = c.outcome == O::Ok || c.outcome == O::Damaged;
    // Asserted rather than expected, because the checks below dereference the list.
    ASSERT_EQ(result.list != nullptr, has_list);
    if (has_list) {
      EXPECT_EQ(result.list->Count(), c.read);
      EXPECT_EQ(NamesOf(*result.list), Names(three.begin(), three.begin() + std::min(c.read, 3)));
    }
  }
}

}  // namespace
