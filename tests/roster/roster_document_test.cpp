/*
 * Checks the roster document in memory first, then through files in a temporary directory. The
 * in-memory tests add names through AddName and look at its result, the count, the order and the
 * Modified flag. The file tests save a document, read the bytes or load them back into a second
 * document, and compare names, flags and message. Damaged inputs are cut from a file that was
 * saved just before, so they follow whatever layout the writer produces.
 */
#include "roster/model/roster_document.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "roster/model/setting_record.h"
#include "roster/open_save.h"
#include "roster/roster_fixture.h"
#include "support/temp_dir.h"

namespace {

using Names = std::vector<std::string>;

// Copies the names in the order the list holds them, so a comparison with the result checks order
// as well as content.
Names NamesOf(const RosterDocument& document) {
  return Names(document.StudentList().begin(), document.StudentList().end());
}

// A roster with `count` names "Student, 000" and up.
std::unique_ptr<RosterDocument> WithNames(int count) {
  auto document = std::make_unique<RosterDocument>();
  for (int i = 0; i < count; ++i) {
    // Adding 1000 and dropping the first digit pads with zeros: i = 7 gives "1007", then "007".
    // The width holds for i up to 999.
    std::string name = "Student, " + std::to_string(1000 + i).substr(1);
    EXPECT_EQ(document->AddName(name), AddNameResult::Added) << name;
  }
  // AddName has set the flag while filling; clearing it lets a later check see only the effect of
  // the name under test.
  document->Modified = false;
  return document;
}

TEST(RosterDocumentTest, ANewRosterIsEmptyNewAndUnnamed) {
  RosterDocument document;
  EXPECT_EQ(document.Count(), 0);
  EXPECT_EQ(document.StudentList().Limit(), 45);
  EXPECT_EQ(document.StudentList().Delta(), 15);
  EXPECT_FALSE(document.StudentList().Duplicates());
  EXPECT_TRUE(document.IsNew);
  EXPECT_FALSE(document.Modified);
  EXPECT_EQ(document.FileName, "");
}

TEST(RosterDocumentTest, AddNameKeepsTheRosterRules) {
  struct Case {
    const char* what;
    int names_held;
    std::string name;
    AddNameResult expected;
  };
  using R = AddNameResult;
  // With 3 names held, the list has "Student, 000" to "Student, 002", which is why "Student, 001"
  // is a duplicate. The last row fixes the order of the checks: an empty name is reported as Empty
  // even when the roster is full.
  const Case cases[] = {
      {"a plain name", 3, "Able, Ann", R::Added},
      {"30 characters", 3, std::string(30, 'x'), R::Added},
      {"31 characters", 3, std::string(31, 'x'), R::TooLong},
      {"empty", 3, "", R::Empty},
      {"a single blank is a name", 3, " ", R::Added},
      {"a line feed inside", 3, "Able,\nAnn", R::Unprintable},
      {"a tab", 3, "Able,\tAnn", R::Unprintable},
      {"code page 437 letters", 3, "M\x81ller, J\x81rgen", R::Added},
      {"equal to a held name", 3, "Student, 001", R::Duplicate},
      {"differs only in case", 3, "student, 001", R::Added},
      {"the 100th name", 99, "Zimmer, Zoe", R::Added},
      {"the 101st name", 100, "Zimmer, Zoe", R::Full},
      {"an empty name at 100 is still empty", 100, "", R::Empty},
  };
  for (const Case& c : cases) {
    std::unique_ptr<RosterDocument> held = WithNames(c.names_held);
    RosterDocument& document = *held;
    EXPECT_EQ(document.AddName(c.name), c.expected) << c.what;
    const bool added = c.expected == R::Added;
    EXPECT_EQ(document.Count(), c.names_held + (added ? 1 : 0)) << c.what;
    // A refused name must leave the flag clear, and only Added has an empty message.
    EXPECT_EQ(document.Modified, added) << c.what;
    EXPECT_EQ(AddNameMessage(c.expected).empty(), added) << c.what;
  }
}

TEST(RosterDocumentTest, NamesAreKeptInCharacterCodeOrder) {
  RosterDocument document;
  for (const char* name : {"de Vries, Dirk", "Zimmer, Zoe", "Able, Ann", "Able, Al"}) document.AddName(name);
  // Upper-case letters have lower codes than lower-case ones, so "de Vries" comes after "Zimmer";
  // "Able, Al" precedes "Able, Ann" because l is below n.
  EXPECT_EQ(NamesOf(document), (Names{"Able, Al", "Able, Ann", "Zimmer, Zoe", "de Vries, Dirk"}));
}

class RosterFileIoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetUp runs before each test of the fixture, so both registrations must bear being repeated
    // in one process.
    RegisterObjects();
    RegisterSettingRecord();
  }
  TempDir dir;
};

TEST_F(RosterFileIoTest, ASavedRosterLoadsBackAndTheDocumentCountsAsSaved) {
  RosterDocument document;
  document.AddName("Baker, Bo");
  document.AddName("Able, Ann");
  const std::string path = dir.File("PERIOD1.RST");
  const RosterSaveResult saved = SaveRosterFile(document, path);
  ASSERT_TRUE(saved.Ok()) << saved.Error().reason;
  EXPECT_EQ(document.FileName, path);
  EXPECT_FALSE(document.IsNew);
  EXPECT_FALSE(document.Modified);

  // A separate document is filled from the file, so the names compared here cannot be left over
  // from the one saved.
  RosterLoadResult loaded = LoadRosterFile(path);
  ASSERT_EQ(loaded.outcome, RosterLoadOutcome::Opened);
  ASSERT_NE(loaded.document, nullptr);
  EXPECT_EQ(NamesOf(*loaded.document), (Names{"Able, Ann", "Baker, Bo"}));
  EXPECT_EQ(loaded.document->FileName, path);
  EXPECT_FALSE(loaded.document->IsNew);
  EXPECT_FALSE(loaded.document->Modified);
  EXPECT_EQ(loaded.Message(path), "");
  // An empty roster is the 27-byte file.
  RosterDocument empty;
  ASSERT_TRUE(SaveRosterFile(empty, dir.File("EMPTY.RST")).Ok());
  EXPECT_EQ(ReadFile(dir.File("EMPTY.RST")).size(), 27u);
}

TEST_F(RosterFileIoTest, AFailedSaveLeavesTheFileAndTheDocumentAsTheyWere) {
  const std::string path = dir.File("CLASS.RST");
  RosterDocument first;
  first.AddName("Able, Ann");
  ASSERT_TRUE(SaveRosterFile(first, path).Ok());
  const std::string before = ReadFile(path);

  RosterLoadResult loaded = LoadRosterFile(path);
  ASSERT_NE(loaded.document, nullptr);
  RosterDocument& document = *loaded.document;
  document.AddName("Baker, Bo");
  FailingFileCalls full(host::WriteStep::Write, ENOSPC);
  // The save aims at another name than the document's own, so a FileName changed too early would
  // show. The directory listing below also proves that neither OTHER.RST nor a partial file stays
  // behind.
  const RosterSaveResult result = SaveRosterFile(document, dir.File("OTHER.RST"), full);
  EXPECT_FALSE(result.Ok());
  EXPECT_EQ(result.Errno(), ENOSPC);
  EXPECT_EQ(result.Code(), 101);
  EXPECT_EQ(result.Error().reason, "No space left on device");
  EXPECT_EQ(document.FileName, path);
  EXPECT_TRUE(document.Modified);
  EXPECT_EQ(ReadFile(path), before);
  EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"CLASS.RST"}));
}

TEST_F(RosterFileIoTest, FilesThatAreNotWholeRostersSayWhy) {
  RosterDocument three;
  for (const char* name : {"Able, Ann", "Baker, Bo", "Cole, Cy"}) three.AddName(name);
  ASSERT_TRUE(SaveRosterFile(three, dir.File("GOOD.RST")).Ok());
  const std::string good = ReadFile(dir.File("GOOD.RST"));
  // The last name alone has 8 characters, so losing 12 bytes removes it and the tail of "Baker,
  // Bo"; one whole name remains.
  WriteFile(dir.File("CUT.RST"), good.substr(0, good.size() - 12));
  // The first 18 bytes end just before the list, leaving a valid header with nothing after it.
  WriteFile(dir.File("HEAD.RST"), good.substr(0, 18));
  WriteFile(dir.File("NOTES.TXT"), "Able, Ann\r\nBaker, Bo\r\n");
  ASSERT_EQ(::mkdir(dir.File("FOLDER.RST").c_str(), 0755), 0);
  // Nothing ever writes to this pipe, so a load that opened it in the ordinary blocking way would
  // hang the test.
  ASSERT_EQ(::mkfifo(dir.File("PIPE.RST").c_str(), 0644), 0);

  struct Case {
    const char* file;
    RosterLoadOutcome outcome;
    std::string message;
    Names names;
  };
  using O = RosterLoadOutcome;
  const Case cases[] = {
      {"CUT.RST", O::Damaged, "This roster file is damaged: 1 of its 3 names could be read.", {"Able, Ann"}},
      {"HEAD.RST", O::NoList, "This roster file holds no list of names.", {}},
      {"NOTES.TXT", O::WrongType, kWrongFileTypeMessage, {}},
      {"MISSING.RST", O::Unreadable, "Cannot open MISSING.RST.\rNo such file or directory.", {}},
      {"FOLDER.RST", O::Unreadable, "Cannot open FOLDER.RST.\rIs a directory.", {}},
      {"PIPE.RST", O::Unreadable, "Cannot open PIPE.RST.\rIt is not a regular file.", {}},
  };
  for (const Case& c : cases) {
    RosterLoadResult result = LoadRosterFile(dir.File(c.file));
    EXPECT_EQ(result.outcome, c.outcome) << c.file;
    // The message names the file as passed to Message, here the bare name, not the full path given
    // to the load.
    EXPECT_EQ(result.Message(c.file), c.message) << c.file;
    const bool has_document = c.outcome == O::Damaged;
    // Stops the test on a mismatch, since the names are read through this pointer next.
    ASSERT_EQ(result.document != nullptr, has_document) << c.file;
    if (has_document) {
      EXPECT_EQ(NamesOf(*result.document), c.names) << c.file;
    }
  }
}

}  // namespace
