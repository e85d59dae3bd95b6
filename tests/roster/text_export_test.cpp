// The text export: the file byte for byte, a replaced file, the failures
// and their messages, and the command on a memory terminal.

#include "roster/text_export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "host/error_code.h"
#include "roster/roster_fixture.h"

namespace {

// Two layers are tested here. WriteNamesAsText is given a list and a path directly, and its file
// is compared byte for byte. SaveRosterAsText runs the whole command, so each test first queues
// typed names, keys and screen snapshots on the terminal, in the order the command will use them,
// and only then makes the call. A snapshot's string is filled during that call and can be checked
// only afterwards. An empty script at the end shows that the command asked for as many answers as
// the test expected.
std::unique_ptr<TStringCollection> ListOf(std::initializer_list<const char*> names) {
  auto list = std::make_unique<TStringCollection>(45, 15);
  for (const char* name : names) list->Insert(name);
  return list;
}

// An opened roster of `names`, read from "/somewhere/CLASS.RST".
std::unique_ptr<RosterDocument> RosterOf(std::initializer_list<const char*> names) {
  return std::make_unique<RosterDocument>(ListOf(names), "/somewhere/CLASS.RST");
}

TEST(WriteNamesAsText, OneLinePerNameEndedByCrLfNothingElse) {
  TempDir dir;
  const std::string path = dir.File("OUT.TXT");
  EXPECT_TRUE(WriteNamesAsText(path, *ListOf({})).Ok());
  EXPECT_EQ(ReadFile(path), "");

  // The names go in unsorted and come out sorted, because the collection orders them as they are
  // inserted.
  EXPECT_TRUE(WriteNamesAsText(path, *ListOf({"Cole, Cy", "Able, Ann", "Baker, Bo"})).Ok());
  EXPECT_EQ(ReadFile(path), "Able, Ann\r\nBaker, Bo\r\nCole, Cy\r\n");
  // Names of 9, 9 and 8 characters plus three CR LF pairs make 26 + 6 = 32, so no end mark or
  // padding follows the last line.
  EXPECT_EQ(ReadFile(path).size(), 32u);

  // An existing, longer file is replaced whole; bytes go out as stored.
  WriteFile(path, std::string(5000, 'x'));
  // A hex escape runs on through every hex digit after it. These two end where they should only
  // because l and n are not hex digits.
  EXPECT_TRUE(WriteNamesAsText(path, *ListOf({"M\x81ller, \xC4nne"})).Ok());
  EXPECT_EQ(ReadFile(path), "M\x81ller, \xC4nne\r\n");
}

TEST(WriteNamesAsText, TheMessageOfEachCode) {
  EXPECT_EQ(ExportFailureMessage(host::kHostDiskFull), "Sorry, this disk is full.");
  EXPECT_EQ(ExportFailureMessage(host::kHostWriteProtected), "Sorry, this disk is write-protected.");
  EXPECT_EQ(ExportFailureMessage(host::kHostDriveNotReady), "Sorry, drive not ready.");
  // An error without a message of its own is the base plus its errno value, and gets the general
  // message.
  EXPECT_EQ(ExportFailureMessage(host::kHostOtherErrorBase + EACCES), "Sorry, unable to save file.");
}

using TextExportTest = RosterCommandTest;

TEST_F(TextExportTest, TheDialogsNameBecomesEightCharactersAndTxtInTheShownDirectory) {
  std::filesystem::create_directory(dir.File("other"));
  struct Case {
    std::string typed;
    const char* written;
  };
  const Case cases[] = {
      {"VERYLONGNAME", "VERYLONG.TXT"},
      {"CLASS.RST", "CLASS.TXT"},  // a typed extension is replaced
      {"other/THIRD.DOC", "THIRD.TXT"},
  };
  app.OpenWindow(RosterOf({"Able, Ann", "Baker, Bo", "Cole, Cy"}));
  for (const Case& c : cases) {
    std::string screen;
    // Queued ahead of the typing, so the picture shows the dialog before the name is entered.
    Snap(screen);
    TypeName(c.typed);
    SaveRosterAsText(app);
    EXPECT_TRUE(Shows(screen, "Save Roster as Text File")) << screen;
    EXPECT_TRUE(Shows(screen, "Roster Name ( 8 char max )"));
    EXPECT_EQ(ReadFile(dir.File(c.written)), "Able, Ann\r\nBaker, Bo\r\nCole, Cy\r\n") << c.typed;
  }
  // Only the name part of other/THIRD.DOC is used: THIRD.TXT lands in the shown directory and this
  // one stays empty.
  EXPECT_TRUE(std::filesystem::is_empty(dir.File("other")));
  EXPECT_EQ(app.Roster()->FileName, "/somewhere/CLASS.RST");  // the roster's own file is left alone
  EXPECT_FALSE(app.Roster()->IsNew);
}

TEST_F(TextExportTest, CancelInTheWarningOrTheDialogWritesNothing) {
  app.OpenWindow(RosterOf({"Able, Ann"}));
  terminal.PushKey(kbEsc);  // the dialog
  SaveRosterAsText(app);
  // So little free space brings up the warning ahead of the dialog; the first export went straight
  // to the dialog.
  app.free_space.SetBytes(3 * 1024);
  terminal.PushKey(kbEsc);  // the warning: no dialog follows
  SaveRosterAsText(app);
  EXPECT_EQ(terminal.ScriptLeft(), 0u);
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST_F(TextExportTest, AnExistingTextFileIsReplacedOnlyAfterYes) {
  const std::string path = dir.File("CLASS.TXT");
  WriteFile(path, "earlier text\r\n");
  app.OpenWindow(RosterOf({"Able, Ann"}));
  std::string question;
  TypeName("CLASS");
  Snap(question);
  // Answering no does not end the command, so the Esc after it is needed to leave the dialog.
  terminal.PushText("n");  // back to the dialog
  terminal.PushKey(kbEsc);
  SaveRosterAsText(app);
  EXPECT_TRUE(Shows(question, "CLASS.TXT already exists. Replace it?")) << question;
  EXPECT_EQ(ReadFile(path), "earlier text\r\n");

  TypeName("CLASS");
  terminal.PushText("y");
  SaveRosterAsText(app);
  EXPECT_EQ(terminal.ScriptLeft(), 0u);
  EXPECT_EQ(ReadFile(path), "Able, Ann\r\n");
}

// The export refuses what the save refuses: a read-only file (also for the
// superuser), and a named pipe, which it must not wait on.
TEST_F(TextExportTest, AReadOnlyFileOrAPipeIsRefusedWithTheReason) {
  app.OpenWindow(RosterOf({"Able, Ann"}));
  WriteFile(dir.File("LOCKED.TXT"), "kept");
  ::chmod(dir.File("LOCKED.TXT").c_str(), 0444);
  // Without the pipe, the second case would simply create an ordinary file, so a failure here
  // stops the test.
  ASSERT_EQ(::mkfifo(dir.File("PIPE.TXT").c_str(), 0666), 0);
  struct Case {
    const char* typed;
    const char* shown;
  };
  const Case cases[] = {
      {"LOCKED", "Sorry, unable to save file."},
      {"PIPE", "Sorry, unable to save file.\rIt is not a regular file."},
  };
  for (const Case& c : cases) {
    std::string screen;
    TypeName(c.typed);  // no question: it could not be replaced
    Snap(screen);
    terminal.PushKey(kbEnter);
    SaveRosterAsText(app);
    EXPECT_TRUE(Shows(screen, c.shown)) << screen;
  }
  EXPECT_EQ(terminal.ScriptLeft(), 0u);
  EXPECT_EQ(ReadFile(dir.File("LOCKED.TXT")), "kept");
  // The exact listing also shows that a refused export leaves no extra file behind.
  EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"LOCKED.TXT", "PIPE.TXT"}));
}

TEST_F(TextExportTest, AFailureShowsTheMessageForItsCode) {
  app.OpenWindow(RosterOf({"Able, Ann"}));
  struct Case {
    int error;
    const char* message;
  };
  const Case cases[] = {
      {ENOSPC, "Sorry, this disk is full."},
      {EROFS, "Sorry, this disk is write-protected."},
      {EIO, "Sorry, drive not ready."},
      {EACCES, "Sorry, unable to save file."},
  };
  for (const Case& c : cases) {
    // Creation itself fails, so no OUT.TXT appears and the next case can type the same name
    // without meeting the replace question.
    FailingFileCalls calls(host::WriteStep::Create, c.error);
    std::string screen;
    TypeName("OUT");
    Snap(screen);
    terminal.PushKey(kbEnter);
    SaveRosterAsText(app, calls);
    EXPECT_TRUE(Shows(screen, c.message)) << c.message << "\n" << screen;
    EXPECT_TRUE(Shows(screen, "Error"));
  }
}

TEST_F(TextExportTest, AFullFilesystemShowsDiskFull) {
  SmallTmpfs fs(64);
  if (!fs.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  // The typed name has no directory, so the current one must be on the small filesystem. Declared
  // after fs, the guard is destroyed first, and the process leaves the mount before fs goes.
  CurrentDirectoryGuard into(fs.Path());
  fs.Fill();
  app.OpenWindow(RosterOf({"Able, Ann"}));
  std::string screen;
  TypeName("OUT");
  Snap(screen);
  terminal.PushKey(kbEnter);
  SaveRosterAsText(app);
  EXPECT_TRUE(Shows(screen, "Sorry, this disk is full.")) << screen;
}

}  // namespace
