// The print command: the printing options dialog and its remembered choice,
// the printer question, and what reaches the printer.

#include <gtest/gtest.h>

#include <string>

#include "app_fixture.h"
#include "resources/commands.h"

namespace {

struct PrintFixture : AppFixture {
  PrintFixture() {
    Start();
    app->StudentList = std::make_unique<TStringCollection>(45, 15);
    for (const char* n : {"Able, Ann", "Baker, Bo", "Cole, Cy"}) app->StudentList->Insert(n);
    app->FileName = "/tmp/PERIOD1.RST";
    app->UpdateCommands();
  }
  // The option marked in the dialog while it shows: the row holding "(•)".
  void NoteMarkedOption() {
    term.PushCall([this] {
      for (int y = 0; y < 25; ++y)
        if (term.Row(y).find("(•)") != std::string::npos) marked = term.Row(y);
    });
  }
  std::string marked;
};

TEST(PrintCommand, TheFirstPrintOffersTheDataEntrySheetAndPrintsIt) {
  PrintFixture f;
  f.term.PushKey(kbF5);
  f.NoteMarkedOption();
  f.term.PushKey(kbEnter);  // OK in the options
  f.term.PushKey(kbEnter);  // OK in "Make sure the Printer is on."
  f.Run();
  EXPECT_NE(f.marked.find("Data Entry Sheet"), std::string::npos) << f.marked;
  const std::string out = f.printer.Output();
  // The test line, then the heading with the file's name part.
  EXPECT_EQ(out.rfind("\r\n     PERIOD1", 0), 0u) << out;
  EXPECT_NE(out.find(" 1  Able, Ann            |___|"), std::string::npos) << out;
  EXPECT_EQ(out.substr(out.size() - 3), "\f\r\n");
}

TEST(PrintCommand, TheChoiceIsKeptOnOkOnly) {
  struct Case {
    const char* name;
    std::vector<TKeyCode> in_dialog;  // after F5
    const char* marked_next;          // what the next print offers
    bool printed;
  };
  const std::vector<Case> cases = {
      {"OK keeps the choice", {'a', kbEnter, kbEnter}, "Attendance Sheet", true},
      {"Cancel keeps the earlier one", {'a', kbEsc}, "Data Entry Sheet", false},
      {"OK, then Cancel at the printer", {'p', kbEnter, kbEsc}, "Plain Roster", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrintFixture f;
    f.term.PushKey(kbF5);
    for (TKeyCode k : c.in_dialog) f.term.PushKey(k);
    f.term.PushKey(kbF5);
    f.NoteMarkedOption();
    f.term.PushKey(kbEsc);
    f.Run();
    EXPECT_NE(f.marked.find(c.marked_next), std::string::npos) << f.marked;
    EXPECT_EQ(!f.printer.Output().empty(), c.printed);
  }
}

TEST(PrintCommand, ATestLineThatFailsTwiceStillGivesOneEmptyLineOnTop) {
  PrintFixture f;
  f.printer.RefuseNextJobs(2);
  f.term.PushKey(kbF5);
  f.term.PushKey(kbEnter);  // options
  f.term.PushKey(kbEnter);  // printer on: refused
  f.term.PushKey(kbEnter);  // again: refused
  f.term.PushKey(kbEnter);  // again: taken
  f.Run();
  const std::string out = f.printer.Output();
  EXPECT_EQ(out.rfind("\r\n     PERIOD1", 0), 0u) << out;
}

TEST(PrintCommand, TheOrderFormPrintsWithNoRosterOpen) {
  AppFixture f;
  f.Start();
  f.term.PushKey(kbAltF);
  f.term.PushKey('f');      // Print Order Form
  f.term.PushKey(kbEnter);  // printer on
  f.Run();
  const std::string out = f.printer.Output();
  EXPECT_EQ(out.rfind("\r\n" + std::string(35, ' ') + "ORDER FORM\r\n", 0), 0u) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 58);
}

}  // namespace
