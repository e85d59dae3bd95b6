// Two programs on one roster: the lock an open roster holds, the read-only
// window of a roster held elsewhere, the check before a save that the file
// is still the one read, and the three-way merge of the names.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "host/file_lock.h"
#include "roster/model/roster_document.h"
#include "roster/model/roster_file.h"
#include "roster/open_save.h"
#include "roster/roster_fixture.h"
#include "roster/roster_window.h"
#include "roster/text_export.h"
#include "tv/stream/memory_stream.h"

namespace {

using Names = std::vector<std::string>;

std::string RosterBytes(const Names& names) {
  TStringCollection list(45, 15);
  for (const std::string& name : names) list.Insert(name);
  TMemoryStream stream;
  WriteRosterFile(stream, list);
  return std::string(stream.Bytes().begin(), stream.Bytes().end());
}

Names NamesOf(const RosterDocument& document) {
  return Names(document.StudentList().begin(), document.StudentList().end());
}

Names FileNames(const std::string& path) {
  RosterLoadResult read = LoadRosterFile(path);
  return read.document ? NamesOf(*read.document) : Names{"(not a roster)"};
}

// "Student, 000" and on: `count` names from `first`.
Names Students(int first, int count) {
  Names names;
  for (int i = first; i < first + count; ++i)
    names.push_back("Student, " + std::to_string(1000 + i).substr(1));
  return names;
}

struct MergeCase {
  const char* label;
  Names base, disk, screen, merged;
  int added_elsewhere, removed_elsewhere;
};

TEST(MergeNamesTest, KeepsEveryAdditionAndEveryRemovalOfBothSides) {
  const Names abc = {"Able, Ann", "Baker, Bo", "Cole, Cy"};
  const MergeCase cases[] = {
      {"nothing changed", abc, abc, abc, abc, 0, 0},
      {"added here",
       abc,
       abc,
       {"Able, Ann", "Baker, Bo", "Cole, Cy", "Dunn, Dee"},
       {"Able, Ann", "Baker, Bo", "Cole, Cy", "Dunn, Dee"},
       0,
       0},
      {"added elsewhere",
       abc,
       {"Able, Ann", "Baker, Bo", "Cole, Cy", "Eck, Eva"},
       abc,
       {"Able, Ann", "Baker, Bo", "Cole, Cy", "Eck, Eva"},
       1,
       0},
      {"added on both sides",
       abc,
       {"Able, Ann", "Baker, Bo", "Cole, Cy", "Eck, Eva"},
       {"Able, Ann", "Baker, Bo", "Cole, Cy", "Dunn, Dee"},
       {"Able, Ann", "Baker, Bo", "Cole, Cy", "Dunn, Dee", "Eck, Eva"},
       1,
       0},
      {"the same name added on both sides",
       abc,
       {"Able, Ann", "Baker, Bo", "Cole, Cy", "Dunn, Dee"},
       {"Able, Ann", "Baker, Bo", "Cole, Cy", "Dunn, Dee"},
       {"Able, Ann", "Baker, Bo", "Cole, Cy", "Dunn, Dee"},
       0,
       0},
      {"removed here", abc, abc, {"Able, Ann", "Cole, Cy"}, {"Able, Ann", "Cole, Cy"}, 0, 0},
      {"removed elsewhere", abc, {"Able, Ann", "Cole, Cy"}, abc, {"Able, Ann", "Cole, Cy"}, 0, 1},
      {"removed on both sides, other names",
       abc,
       {"Able, Ann", "Cole, Cy"},
       {"Baker, Bo", "Cole, Cy"},
       {"Cole, Cy"},
       0,
       1},
      {"edited here",
       abc,
       abc,
       {"Able, Ann", "Baker, Bob", "Cole, Cy"},
       {"Able, Ann", "Baker, Bob", "Cole, Cy"},
       0,
       0},
      {"edited elsewhere",
       abc,
       {"Able, Anne", "Baker, Bo", "Cole, Cy"},
       abc,
       {"Able, Anne", "Baker, Bo", "Cole, Cy"},
       1,
       1},
      {"the same name edited differently",
       abc,
       {"Able, Anne", "Baker, Bo", "Cole, Cy"},
       {"Able, Ann-Marie", "Baker, Bo", "Cole, Cy"},
       {"Able, Ann-Marie", "Able, Anne", "Baker, Bo", "Cole, Cy"},
       1,
       0},
      {"everything removed elsewhere",
       abc,
       {},
       {"Able, Ann", "Baker, Bo", "Cole, Cy", "Dunn, Dee"},
       {"Dunn, Dee"},
       0,
       3},
      {"a list with equal names keeps the second one added",
       {"Lee, Al"},
       {"Lee, Al"},
       {"Lee, Al", "Lee, Al"},
       {"Lee, Al", "Lee, Al"},
       0,
       0},
  };
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.label);
    const NameMerge merge = MergeNames(c.base, c.disk, c.screen);
    EXPECT_EQ(merge.names, c.merged);
    EXPECT_EQ(merge.added_elsewhere, c.added_elsewhere);
    EXPECT_EQ(merge.removed_elsewhere, c.removed_elsewhere);
  }
}

TEST(MergeNamesTest, TheMessageCountsWhatCameFromTheOtherSide) {
  const auto message = [](int added, int removed) {
    NameMerge merge;
    merge.added_elsewhere = added;
    merge.removed_elsewhere = removed;
    return MergeMessage(merge);
  };
  EXPECT_EQ(message(2, 1), "2 names added elsewhere were kept, 1 removed elsewhere stays removed.");
  EXPECT_EQ(message(1, 0), "1 name added elsewhere was kept.");
  EXPECT_EQ(message(0, 2), "2 names removed elsewhere stay removed.");
  EXPECT_EQ(message(0, 0), "No names were added or removed elsewhere.");
}

class TwoProgramsTest : public RosterCommandTest {
 protected:
  TwoProgramsTest() { WriteFile(path, RosterBytes({"Able, Ann", "Baker, Bo", "Cole, Cy"})); }

  // The roster opened in the window as Open does.
  RosterDocument& OpenIt() {
    OpenRosterPath(app, path);
    EXPECT_NE(app.Roster(), nullptr);
    return *app.Roster();
  }
  // Another program writes `names` to the roster file the way `cp` does:
  // in place, through the same file.
  void CopyOver(const Names& names) {
    const std::string copy = dir.File("copy.RST");
    WriteFile(copy, RosterBytes(names));
    std::filesystem::copy_file(copy, path, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(copy);
  }

  const std::string path = dir.File("P1.RST");
};

TEST_F(TwoProgramsTest, AnOpenRosterHoldsItsFilesLockAndMovesItToEveryFileItSaves) {
  RosterDocument& roster = OpenIt();
  EXPECT_TRUE(roster.Lock.Held());
  EXPECT_TRUE(host::LockedElsewhere(path));
  EXPECT_FALSE(roster.ReadOnly);
  // The save replaces the file by a new one: the lock goes with it.
  ASSERT_EQ(roster.AddName("Dunn, Dee"), AddNameResult::Added);
  ASSERT_EQ(SaveRoster(roster, app.free_space), SaveOutcome::Saved);
  EXPECT_EQ(host::LockFile(path).outcome, host::LockOutcome::HeldElsewhere);
  Desktop->Delete(app.Window());
  EXPECT_FALSE(host::LockedElsewhere(path));
}

TEST_F(TwoProgramsTest, ARosterHeldElsewhereOpensReadOnlyAfterTheQuestionAndSavesUnderANewName) {
  host::LockResult elsewhere = host::LockFile(path);
  ASSERT_EQ(elsewhere.outcome, host::LockOutcome::Held);
  // No: nothing opens.
  std::string question;
  Snap(question);
  terminal.PushText("n");
  OpenRosterPath(app, path);
  EXPECT_TRUE(Shows(question, "P1.RST is open in another rollkit. Open it read-only?")) << question;
  EXPECT_EQ(app.Roster(), nullptr);

  // Yes, the default: the window says so in its title.
  terminal.PushKey(kbEnter);
  RosterDocument& roster = OpenIt();
  EXPECT_TRUE(roster.ReadOnly);
  EXPECT_FALSE(roster.Lock.Held());
  EXPECT_EQ(app.Window()->title, "P1.RST (read-only)");
  EXPECT_EQ(NamesOf(roster), (Names{"Able, Ann", "Baker, Bo", "Cole, Cy"}));
  ASSERT_EQ(roster.AddName("Dunn, Dee"), AddNameResult::Added);

  // Save asks for a name; the held file is refused, another one taken.
  std::string refused;
  TypeName("P1");
  Snap(refused);
  terminal.PushKey(kbEnter);
  TypeName("P2");
  ASSERT_EQ(SaveRoster(roster, app.free_space), SaveOutcome::Saved);
  EXPECT_TRUE(Shows(refused, "P1.RST is open in another rollkit.")) << refused;
  EXPECT_EQ(terminal.ScriptLeft(), 0u);
  EXPECT_EQ(FileNames(path), (Names{"Able, Ann", "Baker, Bo", "Cole, Cy"}));
  EXPECT_EQ(FileNames(dir.File("P2.RST")), (Names{"Able, Ann", "Baker, Bo", "Cole, Cy", "Dunn, Dee"}));
  EXPECT_EQ(roster.FileName, dir.File("P2.RST"));
  EXPECT_FALSE(roster.ReadOnly);
  EXPECT_TRUE(roster.Lock.Held());
  app.Window()->HandleEvent(*std::make_unique<TEvent>(TEvent::Command(cmRosterSaved)));
  EXPECT_EQ(app.Window()->title, "P2.RST");
}

// The file copied over while the roster is open (cp writes through the same
// file, so the lock does not keep it out): Save asks, and each answer does
// what it says.
TEST_F(TwoProgramsTest, ASaveOverAFileChangedElsewhereAsksMergeReplaceOrCancel) {
  struct Case {
    const char* label;
    TKeyCode key;
    SaveOutcome outcome;
    Names file;
    Names window;
  };
  const Case cases[] = {
      {"Enter merges",
       kbEnter,
       SaveOutcome::Saved,
       {"Able, Ann", "Cole, Cy", "Dunn, Dee", "Eck, Eva"},
       {"Able, Ann", "Cole, Cy", "Dunn, Dee", "Eck, Eva"}},
      {"Alt+M merges",
       kbAltM,
       SaveOutcome::Saved,
       {"Able, Ann", "Cole, Cy", "Dunn, Dee", "Eck, Eva"},
       {"Able, Ann", "Cole, Cy", "Dunn, Dee", "Eck, Eva"}},
      {"Alt+R replaces",
       kbAltR,
       SaveOutcome::Saved,
       {"Able, Ann", "Baker, Bo", "Cole, Cy", "Dunn, Dee"},
       {"Able, Ann", "Baker, Bo", "Cole, Cy", "Dunn, Dee"}},
      {"Esc cancels",
       kbEsc,
       SaveOutcome::Cancelled,
       {"Able, Ann", "Cole, Cy", "Eck, Eva"},
       {"Able, Ann", "Baker, Bo", "Cole, Cy", "Dunn, Dee"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WriteFile(path, RosterBytes({"Able, Ann", "Baker, Bo", "Cole, Cy"}));
    RosterDocument& roster = OpenIt();
    ASSERT_EQ(roster.AddName("Dunn, Dee"), AddNameResult::Added);
    CopyOver({"Able, Ann", "Cole, Cy", "Eck, Eva"});  // Baker removed, Eck added elsewhere

    std::string question;
    std::string told;
    Snap(question);
    terminal.PushKey(c.key);
    if (c.key != kbAltR && c.key != kbEsc) {
      Snap(told);
      terminal.PushKey(kbEnter);
    }
    EXPECT_EQ(SaveRoster(roster, app.free_space), c.outcome);
    EXPECT_EQ(terminal.ScriptLeft(), 0u);
    EXPECT_TRUE(Shows(question, "P1.RST was changed by another program since it was opened.")) << question;
    for (const char* button : {"Merge", "Replace", "Cancel"}) EXPECT_TRUE(Shows(question, button)) << button;
    if (!told.empty()) {
      EXPECT_TRUE(Shows(told, "1 name added elsewhere was kept, 1 removed elsewhere stays removed.")) << told;
    }
    EXPECT_EQ(FileNames(path), c.file);
    EXPECT_EQ(NamesOf(roster), c.window);
    EXPECT_EQ(roster.Modified, c.outcome != SaveOutcome::Saved);
    // Once saved, the file is the roster's again: the next save asks nothing.
    if (c.outcome == SaveOutcome::Saved) {
      ASSERT_EQ(roster.AddName("Fox, Flo"), AddNameResult::Added);
      EXPECT_EQ(SaveRoster(roster, app.free_space), SaveOutcome::Saved);
      EXPECT_EQ(terminal.ScriptLeft(), 0u);
    }
    roster.Modified = false;
    Desktop->Delete(app.Window());
  }
}

TEST_F(TwoProgramsTest, AFileRenamedIntoPlaceOrRemovedCountsAsChanged) {
  RosterDocument& roster = OpenIt();
  EXPECT_FALSE(RosterFileChanged(roster));
  const std::string other = dir.File("other");
  WriteFile(other, RosterBytes({"Able, Ann", "Baker, Bo", "Cole, Cy"}));
  std::filesystem::rename(other, path);
  EXPECT_TRUE(RosterFileChanged(roster));
  std::filesystem::remove(path);
  EXPECT_TRUE(RosterFileChanged(roster));
  // A file gone cannot be merged: nothing is written, the window keeps its names.
  const RosterMergeResult merge = MergeRosterFile(roster);
  EXPECT_EQ(merge.outcome, MergeOutcome::Unreadable);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(NamesOf(roster), (Names{"Able, Ann", "Baker, Bo", "Cole, Cy"}));
}

// The names the merge read are the file's now, not those of the last save:
// after a merge whose save failed, an undo back to the names as opened
// leaves the roster modified, since the file no longer holds them.
TEST_F(TwoProgramsTest, AfterAMergeWhoseSaveFailedNoUndoCountsAsSaved) {
  RosterDocument& roster = OpenIt();
  CopyOver({"Able, Ann", "Baker, Bo", "Cole, Cy", "Eck, Eva"});
  FailingFileCalls calls(host::WriteStep::Rename, EIO);
  ASSERT_EQ(MergeRosterFile(roster, calls).outcome, MergeOutcome::SaveFailed);
  EXPECT_EQ(roster.Undo(), std::optional<std::string>("names merged with the file"));
  EXPECT_EQ(NamesOf(roster), (Names{"Able, Ann", "Baker, Bo", "Cole, Cy"}));
  EXPECT_TRUE(roster.Modified);
  roster.Modified = false;
  Desktop->Delete(app.Window());
}

TEST_F(TwoProgramsTest, AMergePastAHundredNamesSavesNothingAndSaysSo) {
  WriteFile(path, RosterBytes(Students(0, 60)));
  RosterDocument& roster = OpenIt();
  for (const std::string& name : Students(60, 30)) ASSERT_EQ(roster.AddName(name), AddNameResult::Added);
  Names elsewhere = Students(0, 60);
  const Names more = Students(90, 20);
  elsewhere.insert(elsewhere.end(), more.begin(), more.end());
  CopyOver(elsewhere);

  const RosterMergeResult merge = MergeRosterFile(roster);
  EXPECT_EQ(merge.outcome, MergeOutcome::TooMany);
  EXPECT_EQ(merge.count, 110);
  EXPECT_EQ(roster.Count(), 90);
  EXPECT_EQ(FileNames(path), elsewhere);

  // Through Save: the question, Merge, and the word that nothing was saved.
  std::string told;
  terminal.PushKey(kbEnter);
  Snap(told);
  terminal.PushKey(kbEnter);
  EXPECT_EQ(SaveRoster(roster, app.free_space), SaveOutcome::Failed);
  // The box stands over the list: its lines are looked for one by one.
  for (const char* line : {"Merged, the roster would hold 110", "names, more than 100. Nothing was"})
    EXPECT_TRUE(Shows(told, line)) << told;
  EXPECT_EQ(FileNames(path), elsewhere);
  EXPECT_TRUE(roster.Modified);

  // Exactly a hundred is a roster Add could make: merged and saved.
  for (int i = 0; i < 10; ++i) roster.StudentList().AtFree(roster.Count() - 1);
  const RosterMergeResult hundred = MergeRosterFile(roster);
  EXPECT_EQ(hundred.outcome, MergeOutcome::Saved);
  EXPECT_EQ(FileNames(path).size(), 100u);
  EXPECT_FALSE(roster.Modified);

  // The merge is one step for Undo: back to the screen's 80 names, which
  // the file no longer holds, and forward to the saved hundred again.
  EXPECT_EQ(roster.Undo(), std::optional<std::string>("names merged with the file"));
  EXPECT_EQ(roster.Count(), 80);
  EXPECT_TRUE(roster.Modified);
  EXPECT_EQ(roster.Redo(), std::optional<std::string>("names merged with the file"));
  EXPECT_EQ(roster.Count(), 100);
  EXPECT_FALSE(roster.Modified);
}

TEST_F(TwoProgramsTest, AMergeWhoseSaveFailsKeepsTheMergedNamesAndTheFileAsItWas) {
  RosterDocument& roster = OpenIt();
  ASSERT_EQ(roster.AddName("Dunn, Dee"), AddNameResult::Added);
  CopyOver({"Able, Ann", "Baker, Bo", "Cole, Cy", "Eck, Eva"});
  FailingFileCalls calls(host::WriteStep::Rename, EIO);
  const RosterMergeResult merge = MergeRosterFile(roster, calls);
  EXPECT_EQ(merge.outcome, MergeOutcome::SaveFailed);
  EXPECT_EQ(NamesOf(roster), (Names{"Able, Ann", "Baker, Bo", "Cole, Cy", "Dunn, Dee", "Eck, Eva"}));
  EXPECT_TRUE(roster.Modified);
  EXPECT_EQ(FileNames(path), (Names{"Able, Ann", "Baker, Bo", "Cole, Cy", "Eck, Eva"}));
  // The file merged in is the known one now: the next save writes at once.
  EXPECT_FALSE(RosterFileChanged(roster));
  EXPECT_EQ(SaveRoster(roster, app.free_space), SaveOutcome::Saved);
  EXPECT_EQ(FileNames(path), (Names{"Able, Ann", "Baker, Bo", "Cole, Cy", "Dunn, Dee", "Eck, Eva"}));
}

// The text export's replace question is answered while another program
// writes the file: the export asks again before it writes over that.
TEST_F(TwoProgramsTest, AnExportOverATextFileChangedAfterTheQuestionAsksAgain) {
  OpenIt();
  const std::string text = dir.File("P1.TXT");
  struct Case {
    const char* label;
    TKeyCode key;
    std::string file;
  };
  const Case cases[] = {
      {"Enter keeps the other program's file", kbEnter, "written elsewhere\r\n"},
      {"Alt+R replaces it", kbAltR, "Able, Ann\r\nBaker, Bo\r\nCole, Cy\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WriteFile(text, "an earlier export\r\n");
    TypeName("P1");
    terminal.PushCall([&] { WriteFile(text, "written elsewhere\r\n"); });
    terminal.PushText("y");  // replace the earlier export
    std::string asked;
    Snap(asked);
    terminal.PushKey(c.key);
    SaveRosterAsText(app);
    EXPECT_EQ(terminal.ScriptLeft(), 0u);
    EXPECT_TRUE(Shows(asked, "P1.TXT was changed by another program meanwhile.")) << asked;
    EXPECT_EQ(ReadFile(text), c.file);
  }
  // Unchanged since the question: no second one.
  WriteFile(text, "an earlier export\r\n");
  TypeName("P1");
  terminal.PushText("y");
  SaveRosterAsText(app);
  EXPECT_EQ(terminal.ScriptLeft(), 0u);
  EXPECT_EQ(ReadFile(text), "Able, Ann\r\nBaker, Bo\r\nCole, Cy\r\n");
}

// A roster started for a file that did not exist: should another rollkit
// make that file and hold it meanwhile, the first save asks for a name.
TEST_F(TwoProgramsTest, AFileChosenAtTheStartThatAnotherRollkitHoldsSinceIsNotWritten) {
  const std::string chosen = dir.File("NEW.RST");
  RosterDocument roster;  // as OpenRosterPath starts it
  roster.FileName = chosen;
  roster.FileChosen = true;
  ASSERT_EQ(roster.AddName("Able, Ann"), AddNameResult::Added);
  WriteFile(chosen, RosterBytes({"Zorn, Zoe"}));
  host::LockResult elsewhere = host::LockFile(chosen);
  ASSERT_EQ(elsewhere.outcome, host::LockOutcome::Held);
  std::string asked;
  Snap(asked);
  TypeName("OTHER");
  EXPECT_EQ(SaveRoster(roster, app.free_space), SaveOutcome::Saved);
  EXPECT_TRUE(Shows(asked, "Save Roster")) << asked;
  EXPECT_EQ(FileNames(chosen), (Names{"Zorn, Zoe"}));
  EXPECT_EQ(FileNames(dir.File("OTHER.RST")), (Names{"Able, Ann"}));
}

}  // namespace
