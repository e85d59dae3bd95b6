// A roster file named on the command line: opened once the greeting is
// closed, or started as a new roster whose first Save writes that file; and
// the command line's printout, the same bytes as the program's own.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "cli/command_line.h"
#include "host/file_printer.h"
#include "roster/model/roster_document.h"
#include "support/app_fixture.h"
#include "support/temp_dir.h"
#include "tv/desktop.h"

namespace {

struct OpenAtStart : AppFixture {
  TempDir dir;

  std::string Write(const std::string& name, const std::vector<std::string>& names) {
    RegisterProgramTypes();
    auto list = std::make_unique<TStringCollection>(45, 15);
    for (const std::string& n : names) list->Insert(n);
    const std::string path = dir.File(name);
    EXPECT_TRUE(WriteRosterFileAt(path, *list).Ok());
    return path;
  }
  // The screen at this point of the script.
  void Snap(std::string& into) {
    term.PushCall([this, &into] { into = term.Dump(); });
  }
};

bool Shows(const std::string& screen, const std::string& text) {
  return screen.find(text) != std::string::npos;
}

TEST(OpenAtStartTest, AnExistingRosterOpensInItsWindow) {
  OpenAtStart f;
  const std::string path = f.Write("PERIOD1.RST", {"Cole, Cy", "Able, Ann"});
  f.Start();
  f.app->OpenRosterAtStart(path);
  std::string screen;
  f.Snap(screen);
  f.Run();
  EXPECT_TRUE(Shows(screen, "PERIOD1.RST")) << screen;
  EXPECT_TRUE(Shows(screen, "Able, Ann")) << screen;
  EXPECT_FALSE(Shows(screen, "Student Name")) << screen;
}

TEST(OpenAtStartTest, AMissingRosterStartsNewAndItsFirstSaveWritesThatFile) {
  OpenAtStart f;
  const std::string path = f.dir.File("NEW1.RST");
  f.Start();
  f.app->OpenRosterAtStart(path);
  std::string asked, after;
  f.Snap(asked);
  f.term.PushText("Able, Ann");
  f.term.PushKey(kbEnter);
  f.term.PushKey(kbEsc);  // the box opens again for the next name: no more
  f.term.PushKey(kbF2);   // Save: no dialog
  f.Snap(after);
  f.Run();
  EXPECT_TRUE(Shows(asked, "Student Name")) << asked;
  EXPECT_TRUE(Shows(asked, "NEW1.RST")) << asked;
  EXPECT_FALSE(Shows(after, "Save Roster")) << after;
  EXPECT_EQ(f.term.ScriptLeft(), 0u);
  RosterLoadResult saved = LoadRosterFile(path);
  ASSERT_EQ(saved.outcome, RosterLoadOutcome::Opened);
  EXPECT_EQ(saved.document->StudentList().At(0), "Able, Ann");
}

TEST(OpenAtStartTest, AChosenFileThatCannotBeWrittenLetsTheNextSaveAskForAName) {
  OpenAtStart f;
  f.Start();
  f.app->OpenRosterAtStart(f.dir.File("nowhere/NEW1.RST"));
  std::string failed, asked;
  f.term.PushText("Able, Ann");
  f.term.PushKey(kbEnter);
  f.term.PushKey(kbEsc);
  f.term.PushKey(kbF2);
  f.Snap(failed);
  f.term.PushKey(kbEnter);  // OK in the failure message
  f.term.PushKey(kbF2);
  f.Snap(asked);
  f.term.PushKey(kbEsc);  // no name after all
  f.term.PushKey(kbAltX);
  f.term.PushText("n");  // do not save
  f.app->Run();
  EXPECT_TRUE(Shows(failed, "The Save has failed")) << failed;
  EXPECT_TRUE(Shows(asked, "Save Roster")) << asked;
  EXPECT_EQ(f.term.ScriptLeft(), 0u);
}

TEST(OpenAtStartTest, AFileThatIsNoRosterIsNamedAndNothingOpens) {
  OpenAtStart f;
  const std::string path = f.dir.File("NOTES.RST");
  std::ofstream(path) << "just some notes\n";
  f.Start();
  std::string message;
  f.Snap(message);
  f.term.PushKey(kbEnter);
  f.app->OpenRosterAtStart(path);
  EXPECT_EQ(f.app->Roster(), nullptr);
  f.Run();
  EXPECT_TRUE(Shows(message, "right file type forCLASSROLLKIT.")) << message;
  std::ifstream in(path);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "just some notes\n");
}

TEST(OpenAtStartTest, TheCommandLinePrintsTheProgramsOwnSheet) {
  OpenAtStart f;
  const std::string path = f.Write("PERIOD1.RST", {"Able, Ann", "Baker, Bo", "Cole, Cy"});
  f.Start();
  f.app->OpenRosterAtStart(path);
  f.term.PushKey(kbF5);
  f.term.PushText("a");     // the attendance sheet
  f.term.PushKey(kbEnter);  // OK in the options
  f.term.PushKey(kbEnter);  // OK in "Make sure the Printer is on."
  f.Run();
  const std::string on_screen = f.printer.Output();
  ASSERT_NE(on_screen.find("Cole, Cy"), std::string::npos) << on_screen;

  // The command line's printout, on a file printer.
  host::FilePrinter printer(f.dir.File("sheet.prn"));
  CommandLine line = ParseCommandLine({"print", path, "--sheet", "attendance"});
  CommandContext context{printer, f.clock, nullptr};
  EXPECT_EQ(RunCommand(line, context), 0);
  std::ifstream in(f.dir.File("sheet.prn"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), on_screen);
}

}  // namespace
