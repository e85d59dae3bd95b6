// Opening and saving rosters: the free-space check, and the New, Open and Save commands on a memory terminal.

#include "roster/open_save.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "roster/model/roster_file.h"
#include "roster/roster_fixture.h"
#include "roster/roster_window.h"
#include "tv/history.h"
#include "tv/input_line.h"
#include "tv/stream/memory_stream.h"

namespace {

// The bytes of a roster file in the current layout.
std::string RosterBytes(std::initializer_list<const char*> names, int limit = 45, int delta = 15) {
  TStringCollection list(limit, delta);
  for (const char* name : names) list.Insert(name);
  TMemoryStream stream;
  WriteRosterFile(stream, list);
  auto bytes = stream.Bytes();
  return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> NamesOf(const RosterDocument* roster) {
  if (roster == nullptr) return {};
  return std::vector<std::string>(roster->StudentList().begin(), roster->StudentList().end());
}

using OpenSaveTest = RosterCommandTest;

TEST_F(OpenSaveTest, NewGivesAnUntitledEmptyRosterAndAsksForTheFirstNameAtOnce) {
  NewOrOpenRoster(app, RosterSource::New);
  RosterDocument* roster = app.Roster();
  ASSERT_NE(roster, nullptr);
  EXPECT_EQ(roster->Count(), 0);
  EXPECT_EQ(roster->StudentList().Limit(), 45);
  EXPECT_EQ(roster->StudentList().Delta(), 15);
  EXPECT_FALSE(roster->StudentList().Duplicates());
  EXPECT_EQ(roster->FileName, "");
  EXPECT_TRUE(roster->IsNew);
  EXPECT_EQ(app.Window()->ListBox->List(), &roster->StudentList());
  EXPECT_GE(app.command_updates, 1);
  EXPECT_EQ(app.Window()->title, "Untitled.RST");
  EXPECT_EQ(app.Window()->GetBounds(), TRect(1, 1, 79, 24));
  // While a roster is open, New and Open make no second one.
  NewOrOpenRoster(app, RosterSource::New);
  EXPECT_EQ(app.Roster(), roster);

  std::string screen;
  Snap(screen);
  terminal.PushKey(kbEsc);
  RunLoop();
  EXPECT_TRUE(Shows(screen, "Student Name")) << screen;  // the posted cmAddStudent opened the name box
  EXPECT_TRUE(Shows(screen, "Untitled.RST"));
}

// The window is built while no roster is open, when Save is still greyed
// out: Enter in it must press Save all the same, not Cancel, which would
// close the window.
TEST_F(OpenSaveTest, EnterInANewlyOpenedWindowPressesSave) {
  WriteFile(dir.File("PERIOD1.RST"), RosterBytes({"Able, Ann"}));
  for (const char* name : {"PERIOD1.RST", "NEWONE.RST"}) {
    SCOPED_TRACE(name);
    app.UpdateCommands();  // no roster: the commands as at the program's start
    app.scripted_save = SaveOutcome::Saved;
    app.save_commands = 0;
    OpenRosterPath(app, dir.File(name));
    ASSERT_NE(app.Window(), nullptr);
    if (app.Roster()->IsNew) terminal.PushKey(kbEsc);  // the first name's box
    terminal.PushKey(kbEnter);
    RunLoop();
    EXPECT_EQ(app.save_commands, 1);
    ASSERT_NE(app.Window(), nullptr);
    Desktop->Delete(app.Window());
  }
}

TEST_F(OpenSaveTest, TheSaveDialogsNameIsRebuiltIntoTheShownDirectory) {
  std::filesystem::create_directory(dir.File("other"));
  struct Case {
    std::string typed;
    const char* saved_as;
  };
  const Case cases[] = {
      {"VERYLONGNAME", "VERYLONG.RST"},
      {"CLASS.DAT", "CLASS.RST"},
      {dir.File("other") + "/THIRD", "THIRD.RST"},  // another directory typed: the shown one is used
      {"other/FOURTH.RST", "FOURTH.RST"},
  };
  for (const Case& c : cases) {
    RosterDocument document;
    document.AddName("Able, Ann");
    std::string screen;
    Snap(screen);
    TypeName(c.typed);
    EXPECT_EQ(SaveRoster(document, app.free_space), SaveOutcome::Saved) << c.typed;
    EXPECT_TRUE(Shows(screen, "Save Roster")) << screen;
    EXPECT_TRUE(Shows(screen, "Roster Name ( 8 char max )"));
    const std::string expected = dir.File(c.saved_as);
    EXPECT_EQ(document.FileName, expected);
    EXPECT_FALSE(document.IsNew);
    EXPECT_FALSE(document.Modified);
    EXPECT_EQ(ReadFile(expected), RosterBytes({"Able, Ann"})) << c.typed;
    EXPECT_EQ(HistoryStr(kRosterFileHistory, 0), c.typed);  // the name field's history list is 100
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.File("other")));
}

TEST_F(OpenSaveTest, CancellingTheSaveDialogChangesNothing) {
  RosterDocument document;
  document.AddName("Able, Ann");
  terminal.PushKey(kbEsc);
  EXPECT_EQ(SaveRoster(document, app.free_space), SaveOutcome::Cancelled);
  EXPECT_TRUE(document.IsNew);
  EXPECT_TRUE(document.Modified);
  EXPECT_EQ(document.FileName, "");
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST_F(OpenSaveTest, AnOpenedRosterIsSavedInPlaceOfItsFileAndReadsBack) {
  const std::string path = dir.File("PERIOD1.RST");
  WriteFile(path, RosterBytes({"Able, Ann", "Baker, Bo", "Cole, Cy"}, 60, 15));
  std::string screen;
  Snap(screen);
  TypeName("period1");  // the extension comes from the wildcard; the case of a typed name stays
  std::filesystem::rename(path, dir.File("period1.RST"));
  NewOrOpenRoster(app, RosterSource::File);
  for (const char* text : {"Open a Roster File ( .RST)", "Select a .RST file", "Open", "Cancel", "*.RST"})
    EXPECT_TRUE(Shows(screen, text)) << text << "\n" << screen;
  RosterDocument* roster = app.Roster();
  ASSERT_NE(roster, nullptr);
  EXPECT_EQ(roster->FileName, dir.File("period1.RST"));
  EXPECT_FALSE(roster->IsNew);
  EXPECT_EQ(app.Window()->title, "period1.RST");
  EXPECT_EQ(NamesOf(roster), (std::vector<std::string>{"Able, Ann", "Baker, Bo", "Cole, Cy"}));

  roster->StudentList().AtFree(1);
  roster->StudentList().AtFree(1);
  EXPECT_EQ(SaveRoster(*roster, app.free_space), SaveOutcome::Saved);
  // The file is replaced whole: the shorter roster leaves no old bytes behind.
  EXPECT_EQ(ReadFile(dir.File("period1.RST")), RosterBytes({"Able, Ann"}, 60, 15));
  EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"period1.RST"});
}

TEST_F(OpenSaveTest, ARescueFileOpensUnderItsWholeName) {
  // A name longer than eight characters opens whole when such a file is
  // there; otherwise the eight-character rule applies.
  WriteFile(dir.File("Untitled.RST.save"), RosterBytes({"Able, Ann", "Baker, Bo"}, 45, 15));
  TypeName("Untitled.RST.save");
  NewOrOpenRoster(app, RosterSource::File);
  ASSERT_NE(app.Roster(), nullptr);
  EXPECT_EQ(app.Roster()->FileName, dir.File("Untitled.RST.save"));
  EXPECT_EQ(NamesOf(app.Roster()), (std::vector<std::string>{"Able, Ann", "Baker, Bo"}));
}

// Two names that look the same on the screen: the roster opened is the one
// picked from the list, or for a typed name the UTF-8 one first.
TEST_F(OpenSaveTest, OfTwoLookAlikeNamesTheOneChosenOpens) {
  const std::string dos = dir.File("\x81.RST");       // code page 437, listed first
  const std::string utf8 = dir.File("\xC3\xBC.RST");  // UTF-8
  struct Case {
    const char* what;
    int downs;  // in the list, or -1 to type the name
    bool utf8_there;
    std::string opened;
    const char* first_name;
  };
  const Case cases[] = {
      {"the first entry", 0, true, dos, "Dos, Dora"},
      {"the second entry", 1, true, utf8, "Utf, Ulla"},
      {"typed, both there", -1, true, utf8, "Utf, Ulla"},
      {"typed, only the DOS file there", -1, false, dos, "Dos, Dora"},
  };
  for (const Case& c : cases) {
    WriteFile(dos, RosterBytes({"Dos, Dora"}));
    std::filesystem::remove(utf8);
    if (c.utf8_there) WriteFile(utf8, RosterBytes({"Utf, Ulla"}));
    if (c.downs < 0) {
      TypeName("\xC3\xBC");
    } else {
      terminal.PushKey(kbTab);
      terminal.PushKey(kbDown);
      terminal.PushKey(kbUp);
      for (int i = 0; i < c.downs; ++i) terminal.PushKey(kbDown);
      terminal.PushKey(kbEnter);
    }
    NewOrOpenRoster(app, RosterSource::File);
    ASSERT_NE(app.Roster(), nullptr) << c.what;
    EXPECT_EQ(app.Roster()->FileName, c.opened) << c.what;
    EXPECT_EQ(NamesOf(app.Roster()), std::vector<std::string>{c.first_name}) << c.what;
    Desktop->Delete(app.Window());
  }
}

// A new roster saved under the name of another file asks first; No goes
// back to the dialog. A roster saved to its own file asks nothing.
TEST_F(OpenSaveTest, SavingOverAnotherFileAsksAndNoGoesBackToTheDialog) {
  const std::string other = dir.File("SCIENCE2.RST");
  WriteFile(other, RosterBytes({"Old, Otto"}));
  RosterDocument document;
  document.AddName("Able, Ann");
  std::string question, dialog_again;
  TypeName("SCIENCE2");
  Snap(question);
  terminal.PushText("n");
  Snap(dialog_again);
  terminal.PushKey(kbEsc);
  EXPECT_EQ(SaveRoster(document, app.free_space), SaveOutcome::Cancelled);
  EXPECT_TRUE(Shows(question, "SCIENCE2.RST already exists. Replace it?")) << question;
  EXPECT_TRUE(Shows(dialog_again, "Save Roster")) << dialog_again;
  EXPECT_FALSE(Shows(dialog_again, "already exists"));
  EXPECT_EQ(ReadFile(other), RosterBytes({"Old, Otto"}));
  EXPECT_TRUE(document.IsNew);

  TypeName("SCIENCE2");
  terminal.PushText("y");
  EXPECT_EQ(SaveRoster(document, app.free_space), SaveOutcome::Saved);
  EXPECT_EQ(terminal.ScriptLeft(), 0u);
  EXPECT_EQ(ReadFile(other), RosterBytes({"Able, Ann"}));

  // Now the roster's own file: saved again through the dialog or with F2,
  // nothing is asked.
  document.AddName("Baker, Bo");
  document.IsNew = true;  // as if still new: the dialog comes, naming the roster's own file
  TypeName("SCIENCE2");
  EXPECT_EQ(SaveRoster(document, app.free_space), SaveOutcome::Saved);
  EXPECT_FALSE(document.IsNew);
  EXPECT_EQ(SaveRoster(document, app.free_space), SaveOutcome::Saved);
  EXPECT_EQ(terminal.ScriptLeft(), 0u);
  EXPECT_EQ(ReadFile(other), RosterBytes({"Able, Ann", "Baker, Bo"}));
}

TEST_F(OpenSaveTest, AnOlderLayoutFileIsSavedAgainInTheCurrentLayout) {
  std::string older;
  older += "\xF6\x01\x01\x0D";
  older += "TALLYSHEETPRO";
  older.resize(261, '\x7E');
  std::string current = RosterBytes({"Able, Ann", "Baker, Bo"});
  older += current.substr(18);  // the list, from its type number on
  WriteFile(dir.File("OLD.RST"), older);
  TypeName("OLD.RST");
  NewOrOpenRoster(app, RosterSource::File);
  ASSERT_NE(app.Roster(), nullptr);
  EXPECT_EQ(SaveRoster(*app.Roster(), app.free_space), SaveOutcome::Saved);
  EXPECT_EQ(ReadFile(dir.File("OLD.RST")), current);
}

TEST_F(OpenSaveTest, FilesThatAreNotRostersAreRejectedWithTheMessage) {
  const std::pair<const char*, std::string> files[] = {
      {"TEXT.RST", "Able, Ann\r\nBaker, Bo\r\n"},
      {"EMPTY.RST", ""},
      {"CASE.RST", std::string("\xF6\x01\x01\x0C") + "ClassRollKit" + std::string("\0\0", 2) +
                       RosterBytes({}).substr(18)},
  };
  for (const auto& [name, bytes] : files) {
    WriteFile(dir.File(name), bytes);
    std::string screen;
    TypeName(name);
    Snap(screen);
    terminal.PushKey(kbEnter);
    NewOrOpenRoster(app, RosterSource::File);
    EXPECT_TRUE(Shows(screen, kWrongFileTypeMessage)) << name << "\n" << screen;
    EXPECT_TRUE(Shows(screen, "Error"));
    EXPECT_EQ(app.Roster(), nullptr) << name;
  }
}

TEST_F(OpenSaveTest, AReadOnlyFileOpensAndAMissingOneIsNamedWithTheReason) {
  WriteFile(dir.File("LOCKED.RST"), RosterBytes({"Able, Ann"}));
  ::chmod(dir.File("LOCKED.RST").c_str(), 0444);
  TypeName("LOCKED.RST");
  NewOrOpenRoster(app, RosterSource::File);
  ASSERT_NE(app.Roster(), nullptr);
  EXPECT_EQ(NamesOf(app.Roster()), std::vector<std::string>{"Able, Ann"});
  EXPECT_EQ(app.Roster()->FileName, dir.File("LOCKED.RST"));
  // Saving it later fails and leaves it as it was.
  terminal.PushKey(kbEnter);
  EXPECT_EQ(SaveRoster(*app.Roster(), app.free_space), SaveOutcome::Failed);
  EXPECT_EQ(ReadFile(dir.File("LOCKED.RST")), RosterBytes({"Able, Ann"}));
  Desktop->Delete(app.Window());

  std::string screen;
  TypeName("NOSUCH");
  Snap(screen);
  terminal.PushKey(kbEnter);
  NewOrOpenRoster(app, RosterSource::File);
  EXPECT_EQ(app.Roster(), nullptr);
  EXPECT_TRUE(Shows(screen, "Cannot open " + dir.File("NOSUCH.RST") + ".\rNo such file or directory"))
      << screen;

  // A named pipe is not waited on.
  ::mkfifo(dir.File("PIPE.RST").c_str(), 0644);
  TypeName("PIPE.RST");
  Snap(screen);
  terminal.PushKey(kbEnter);
  NewOrOpenRoster(app, RosterSource::File);
  EXPECT_EQ(app.Roster(), nullptr);
  EXPECT_TRUE(Shows(screen, "Cannot open " + dir.File("PIPE.RST") + ".\rIt is not a regular file."))
      << screen;
}

TEST_F(OpenSaveTest, ADamagedFileOpensWithTheNamesReadWholeAfterAMessage) {
  const std::string bytes = RosterBytes({"Able, Ann", "Baker, Bo", "Cole, Cy"});
  struct Case {
    const char* what;
    std::size_t length;
    std::string message;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"ends inside the second name",
       40,
       "This roster file is damaged: 1 of its 3 names could be read.",
       {"Able, Ann"}},
      {"lacks only its last byte",
       bytes.size() - 1,
       "This roster file is damaged: its end is missing, but all of its 3 names were read.",
       {"Able, Ann", "Baker, Bo", "Cole, Cy"}},
  };
  for (const Case& c : cases) {
    WriteFile(dir.File("CUT.RST"), bytes.substr(0, c.length));
    std::string screen;
    TypeName("CUT.RST");
    Snap(screen);
    terminal.PushKey(kbEnter);
    NewOrOpenRoster(app, RosterSource::File);
    EXPECT_TRUE(Shows(screen, c.message)) << c.what << "\n" << screen;
    ASSERT_NE(app.Roster(), nullptr) << c.what;
    EXPECT_EQ(NamesOf(app.Roster()), c.names) << c.what;
    Desktop->Delete(app.Window());
  }
  EXPECT_EQ(DamagedFileMessage(0, 0), "This roster file is damaged: none of its names could be read.");
  EXPECT_EQ(DamagedFileMessage(0, 1), "This roster file is damaged: 0 of its 1 name could be read.");
  EXPECT_EQ(DamagedFileMessage(1, 1),
            "This roster file is damaged: its end is missing, but its one name was read.");
}

TEST_F(OpenSaveTest, AHeaderWithoutAListOpensNoWindowAndSaysNothing) {
  WriteFile(dir.File("HEAD.RST"), RosterBytes({}).substr(0, 18));
  TypeName("HEAD.RST");
  NewOrOpenRoster(app, RosterSource::File);
  EXPECT_EQ(app.Roster(), nullptr);
  EXPECT_EQ(terminal.ScriptLeft(), 0u);  // no message waited for an answer
}

TEST_F(OpenSaveTest, TheFreeSpaceWarningsComeBeforeAnyDialog) {
  struct Case {
    std::uint64_t kb;
    bool warned;
    bool third_line;
    TKeyCode answer;  // kbNoKey when there is no warning to answer
    SaveOutcome outcome;
  };
  const Case cases[] = {
      {9, false, false, kbNoKey, SaveOutcome::Saved},
      {8, true, false, kbEnter, SaveOutcome::Saved},  // OK goes on
      {4, true, false, kbEsc, SaveOutcome::Cancelled},
      {3, true, true, kbEnter, SaveOutcome::Saved},
      {3, true, true, kbEsc, SaveOutcome::Cancelled},  // Cancel stops before the dialog
  };
  for (const Case& c : cases) {
    RosterDocument document;
    std::filesystem::remove(dir.File("SAVED.RST"));
    app.free_space.SetBytes(c.kb * 1024 + 1023);
    std::string warning;
    if (c.warned) {
      Snap(warning);
      terminal.PushKey(c.answer);
    }
    if (c.outcome == SaveOutcome::Saved) TypeName("SAVED");
    EXPECT_EQ(SaveRoster(document, app.free_space), c.outcome) << c.kb;
    EXPECT_EQ(terminal.ScriptLeft(), 0u);
    EXPECT_EQ(app.free_space.LastDirectory(), dir.Path().string());
    if (c.warned) {
      std::string expected = "Disk space is very low.\r" + std::to_string(c.kb) + " KBytes free.";
      EXPECT_TRUE(Shows(warning, expected)) << warning;
      EXPECT_EQ(Shows(warning, "Saving to THIS disk may fail."), c.third_line) << c.kb;
      EXPECT_TRUE(Shows(warning, "Warning"));
    }
    EXPECT_EQ(std::filesystem::exists(dir.File("SAVED.RST")), c.outcome == SaveOutcome::Saved);
  }
}

// A failed save through the roster window's Save button: the earlier file
// stays, the roster stays modified, IsNew stays as it was.
TEST_F(OpenSaveTest, AFailedSaveLeavesTheFileTheModifiedMarkAndIsNew) {
  const std::string path = dir.File("CLASS.RST");
  WriteFile(path, RosterBytes({"Able, Ann"}));
  TypeName("CLASS.RST");
  NewOrOpenRoster(app, RosterSource::File);
  RosterWindow* window = app.Window();
  ASSERT_NE(window, nullptr);
  RosterDocument& roster = window->Document();
  ASSERT_EQ(roster.AddName("Baker, Bo"), AddNameResult::Added);
  FailingFileCalls full(host::WriteStep::Write, EIO);
  app.calls = &full;
  std::string screen;
  terminal.PushKey(kbAltS);  // the window's Save button
  Snap(screen);
  terminal.PushKey(kbEnter);
  RunLoop();
  EXPECT_EQ(app.last_outcome, SaveOutcome::Failed);
  EXPECT_TRUE(Shows(screen, kSaveFailedMessage)) << screen;
  EXPECT_TRUE(roster.Modified);
  EXPECT_EQ(ReadFile(path), RosterBytes({"Able, Ann"}));
  EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"CLASS.RST"});

  // The same save that succeeds clears the mark through cmRosterSaved.
  app.calls = &host::SystemFileCalls();
  terminal.PushKey(kbAltS);
  RunLoop();
  EXPECT_EQ(app.last_outcome, SaveOutcome::Saved);
  EXPECT_FALSE(roster.Modified);
  EXPECT_EQ(ReadFile(path), RosterBytes({"Able, Ann", "Baker, Bo"}));
}

TEST_F(OpenSaveTest, AFailedFirstSaveAsksForANameAgain) {
  SmallTmpfs fs(64);
  if (!fs.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  CurrentDirectoryGuard into(fs.Path());
  fs.Fill();
  RosterDocument document;
  for (int i = 0; i < 100; ++i) document.AddName("Student, Number " + std::to_string(i));
  TypeName("FIRST");
  terminal.PushKey(kbEnter);  // the save-failed message
  EXPECT_EQ(SaveRoster(document, app.free_space), SaveOutcome::Failed);
  EXPECT_TRUE(document.IsNew);
  EXPECT_EQ(document.FileName, "");
  EXPECT_EQ(FilesIn(fs.Path()), std::vector<std::string>{".filler"});

  // The next save asks again and may go elsewhere.
  std::string screen;
  Snap(screen);
  terminal.PushKey(kbEsc);
  EXPECT_EQ(SaveRoster(document, app.free_space), SaveOutcome::Cancelled);
  EXPECT_TRUE(Shows(screen, "Save Roster"));
}

}  // namespace
