// The application with its real forms: the greeting, the help screen, the
// menus and the status line, the commands greyed at start, the key bindings,
// and the quit sequence.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resources/commands.h"
#include "support/app_fixture.h"
#include "tv/desktop.h"
#include "tv/menu.h"
#include "tv/status_line.h"

namespace {

std::string Repeat(const std::string& text, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += text;
  return out;
}

// The rows of a screen dump.
std::vector<std::string> Lines(const std::string& dump) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < dump.size();) {
    const std::size_t end = dump.find('\n', at);
    lines.push_back(dump.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// Each (row, text) of a form dialog whose row 0 is screen row `top`: the text
// padded to its 60 columns, between the frame's sides.
void ExpectFormRows(const std::vector<std::string>& lines, int top,
                    const std::vector<std::pair<int, std::string>>& rows) {
  for (const auto& [row, text] : rows) {
    SCOPED_TRACE(row);
    const std::string& line = lines.at(static_cast<std::size_t>(top + row));
    EXPECT_NE(line.find("║ " + Padded(text, 60) + "  ║"), std::string::npos) << line;
  }
}

TEST(RosterApp, TheGreetingShowsItsRowsCentredWithOkFocused) {
  AppFixture f;
  std::string shown;
  f.term.PushCall([&] { shown = f.term.Dump(); });
  f.Start();
  // 65 x 20 centred on the desktop (rows 1 to 23): columns 7 to 71, rows 2 to 21.
  const std::vector<std::pair<int, std::string>> rows = {
      {1, ""},
      {2, "                WELCOME TO THE CLASSROLLKIT!"},
      {4, " The CLASSROLLKIT program will create roster files which"},
      {5, " can be used to print Class Lists, Data Entry & Attendance/"},
      {6, " Tardy Sheets. CLASSROLLKIT will also save your rosters as a"},
      {7, " plain Text file for use with other programs."},
      {9, " CLASSROLLKIT' Files are designed to be used directly with"},
      {10, " SEATPLANNER seating charts program and FLASHQUIZ program. "},
      {11, " For further information please call or write:"},
      {13, " Lakeside Classware"},
      {14, "      12 Orchard Lane"},
      {15, "      Millbrook, VT 05999"},
      {16, "      (802) 555-0142"},
      {17, ""},
  };
  // The greeting is gone once closed; look at what it showed.
  const std::vector<std::string> lines = Lines(shown);
  ASSERT_EQ(lines.size(), 25u);
  ExpectFormRows(lines, 2, rows);
  EXPECT_NE(lines[20].find("Ok"), std::string::npos);
}

TEST(RosterApp, TheGreetingClosesAlikeByOkEnterEscOrItsCloseIcon) {
  struct Case {
    const char* name;
    std::function<void(MemoryTerminal&)> close;
  };
  const std::vector<Case> cases = {
      {"Enter", [](MemoryTerminal& t) { t.PushKey(kbEnter); }},
      {"Esc", [](MemoryTerminal& t) { t.PushKey(kbEsc); }},
      {"O", [](MemoryTerminal& t) { t.PushKey('o'); }},
      {"click on Ok", [](MemoryTerminal& t) { t.Click(7 + 28, 2 + 18); }},
      {"close icon", [](MemoryTerminal& t) { t.Click(7 + 3, 2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppFixture f;
    c.close(f.term);
    f.Start(Greeting::Leave);
    f.Run();
    // Back on the bare desktop, between the menu bar and the status line.
    EXPECT_EQ(f.term.Row(0).substr(0, 12), "  File  Help");
    EXPECT_EQ(f.term.Row(12), Repeat("░", 80));
  }
}

TEST(RosterApp, F1ShowsTheHelpScreenLoadedAfresh) {
  AppFixture f;
  f.Start();
  std::string first, second;
  f.term.PushKey(kbF1);
  f.term.PushCall([&] { first = f.term.Dump(); });
  f.term.PushKey(kbEnter);
  f.term.PushKey(kbF1);
  f.term.PushCall([&] { second = f.term.Dump(); });
  f.term.PushKey(kbEsc);
  f.Run();
  EXPECT_EQ(first, second);
  // 65 x 16 centred: columns 7 to 71, rows 4 to 19.
  const std::vector<std::pair<int, std::string>> rows = {
      {1, "                  HOW TO USE CLASSROLLKIT"},
      {2, " "},
      {3, " To start, go to the File Menu and select \"New\"."},
      {4, " Then select \"Add\" and type in the students' names in "},
      {5, " the form \"Last, First\".  The list is automatically"},
      {6, " alphabetized.  Maximum number of students per list is 100."},
      {8, " Periodically and when done, Save your roster. The roster's "},
      {9, " file name is limited to eight characters and must have no "},
      {10, " spaces.  The extension '.RST' will automatically be added."},
      {12, "                          HAVE FUN!"},
  };
  const std::vector<std::string> lines = Lines(first);
  ASSERT_EQ(lines.size(), 25u);
  ExpectFormRows(lines, 4, rows);
}

TEST(RosterApp, TheMenusAndStatusLineCarryTheirTextsKeysAndCommands) {
  AppFixture f;
  f.Start();
  auto* bar = dynamic_cast<TMenuBar*>(MenuBar);
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->Menu()->items.size(), 2u);
  EXPECT_EQ(bar->Menu()->items[0].name, "~F~ile");
  EXPECT_EQ(bar->Menu()->items[1].name, "~H~elp");
  struct Entry {
    std::string name;
    TCommand command;
    TKeyCode key;
    std::string param;
  };
  const std::vector<Entry> file = {
      {"~N~ew", cmNewRoster, kbAltN, "Alt+N"},
      {"~O~pen", cmOpenRoster, kbF3, "F3"},
      {"Close ~W~indow", cmClose, kbAltW, "Alt+W"},
      {"~S~ave", cmSaveRoster, kbF2, "F2"},
      {"Save as ~T~ext File", cmSaveAsText, kbNoKey, ""},
      {"", 0, kbNoKey, ""},
      {"~D~elete a File", cmDeleteFile, kbNoKey, ""},
      {"", 0, kbNoKey, ""},
      {"~P~rint", cmPrintRoster, kbF5, "F5"},
      {"Print Order ~F~orm", cmOrderForm, kbNoKey, ""},
      {"", 0, kbNoKey, ""},
      {"E~x~it", cmQuit, kbAltX, "Alt-X"},
  };
  const auto& items = bar->Menu()->items[0].subMenu->items;
  ASSERT_EQ(items.size(), file.size());
  for (std::size_t i = 0; i < file.size(); ++i) {
    SCOPED_TRACE(file[i].name);
    EXPECT_EQ(items[i].name, file[i].name);
    EXPECT_EQ(items[i].command, file[i].command);
    EXPECT_EQ(items[i].keyCode, file[i].key);
    EXPECT_EQ(items[i].param, file[i].param);
  }
  const auto& help = bar->Menu()->items[1].subMenu->items;
  ASSERT_EQ(help.size(), 1u);
  EXPECT_EQ(help[0].name, "~H~elp");
  EXPECT_EQ(help[0].keyCode, kbF1);
  EXPECT_EQ(help[0].param, "F1");

  auto* status = dynamic_cast<TStatusLine*>(StatusLine);
  ASSERT_NE(status, nullptr);
  const std::vector<TStatusItem> expected = {
      {"~F10~ Menu", kbF10, cmMenu},     {"~F1~ Help", kbF1, cmHelpScreen},
      {"~Alt-X~ Exit", kbAltX, cmQuit},  {"~Alt-N~ New", kbAltN, cmNewRoster},
      {"~F3~ Open", kbF3, cmOpenRoster}, {"~Alt-W~ Close", kbAltW, cmClose},
  };
  ASSERT_EQ(status->Items().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(status->Items()[i].text, expected[i].text);
    EXPECT_EQ(status->Items()[i].keyCode, expected[i].keyCode);
    EXPECT_EQ(status->Items()[i].command, expected[i].command);
  }
  // The bars sit on the first and the last row, full width.
  EXPECT_EQ(MenuBar->GetBounds(), TRect(0, 0, 80, 1));
  EXPECT_EQ(StatusLine->GetBounds(), TRect(0, 24, 80, 25));
  f.Run();
  EXPECT_EQ(f.term.Row(24),
            " F10 Menu  F1 Help  Alt-X Exit  Alt-N New  F3 Open  Alt-W Close                 ");
}

TEST(RosterApp, AtStartTheRosterCommandsAndCloseWindowAreGreyed) {
  AppFixture f;
  f.Start();
  for (TCommand c : {cmSaveRoster, cmPrintRoster, cmSaveAsText, cmClose})
    EXPECT_FALSE(TView::CommandEnabled(c)) << c;
  for (TCommand c : {cmNewRoster, cmOpenRoster, cmDeleteFile, cmOrderForm, cmHelpScreen, cmQuit})
    EXPECT_TRUE(TView::CommandEnabled(c)) << c;
  // And they show so in the File menu.
  std::vector<std::string> rows;
  std::vector<std::uint8_t> colours;
  f.term.PushKey(kbAltF);
  f.term.PushCall([&] {
    for (int y = 2; y <= 14; ++y) {
      rows.push_back(f.term.Row(y));
      colours.push_back(f.term.AttrAt(6, y));  // never a hot letter
    }
  });
  f.term.PushKey(kbEsc);
  f.Run();
  // The box under "File": entries from row 2, the first one selected.
  ASSERT_EQ(rows.size(), 13u);
  const std::uint8_t normal = colours[1];  // Open
  for (int greyed_row : {2, 3, 4, 8}) {    // Close Window, Save, Save as Text File, Print
    SCOPED_TRACE(rows[static_cast<std::size_t>(greyed_row)]);
    EXPECT_NE(colours[static_cast<std::size_t>(greyed_row)], normal);
  }
  for (int available_row : {6, 9, 11}) {  // Delete a File, Print Order Form, Exit
    SCOPED_TRACE(rows[static_cast<std::size_t>(available_row)]);
    EXPECT_EQ(colours[static_cast<std::size_t>(available_row)], normal);
  }
}

// Records which of the application's operations a key reaches, without
// running them.
class LoggingApp : public RosterApp {
 public:
  using RosterApp::RosterApp;
  void NewOrOpenRoster(RosterSource source) override {
    log.push_back(source == RosterSource::New ? "new" : "open");
  }
  SaveOutcome SaveRoster(RosterDocument&) override {
    log.push_back("save");
    return SaveOutcome::Cancelled;
  }
  void SaveRosterAsText() override { log.push_back("text"); }
  void PrintRoster() override { log.push_back("print"); }
  void PrintOrderForm() override { log.push_back("order"); }
  void ShowHelp() override { log.push_back("help"); }
  void DeleteFileCommand() override { log.push_back("delete"); }
  std::vector<std::string> log;
};

TEST(RosterApp, KeysReachTheirCommands) {
  struct Case {
    TKeyCode key;
    const char* operation;  // empty: nothing happens
    bool roster_open = false;
  };
  const Case cases[] = {
      {kbAltN, "new"}, {kbF3, "open"}, {kbF2, "save", true},
      {kbF5, "print"}, {kbF1, "help"}, {kbAltW, ""},  // no window: Close Window is greyed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    AppFixtureFor<LoggingApp> f;
    f.Start();
    // With a roster the save and print keys work; so enable them.
    if (c.roster_open) f.OpenRoster({"Able, Ann"}, "/tmp/PERIOD1.RST");
    TCommandSet roster;
    roster += cmSaveRoster;
    roster += cmPrintRoster;
    TView::EnableCommands(roster);
    f.term.PushKey(c.key);
    f.Run();
    const std::vector<std::string> expected =
        *c.operation ? std::vector<std::string>{c.operation} : std::vector<std::string>{};
    EXPECT_EQ(f.app->log, expected);
  }
}

TEST(RosterApp, TheFileMenuReachesEveryCommand) {
  const std::vector<std::pair<char, std::string>> entries = {
      {'n', "new"}, {'o', "open"}, {'d', "delete"}, {'f', "order"}};
  for (const auto& [letter, operation] : entries) {
    SCOPED_TRACE(operation);
    AppFixtureFor<LoggingApp> f;
    f.Start();
    f.term.PushKey(kbF10);    // the status line's Menu opens the bar
    f.term.PushKey(kbEnter);  // drops the File menu
    f.term.PushKey(static_cast<TKeyCode>(letter));
    f.Run();
    EXPECT_EQ(f.app->log, std::vector<std::string>{operation});
  }
}

// A view that will not let the program close.
class Stubborn : public TView {
 public:
  Stubborn() : TView(TRect(0, 0, 1, 1)) {}
  bool Valid(TCommand command) override { return command != cmClose || !refuse; }
  bool refuse = true;
};

TEST(RosterApp, ARefusedValidKeepsTheProgramRunning) {
  AppFixture f;
  f.Start();
  auto* stubborn = Desktop->Insert(std::make_unique<Stubborn>());
  bool ran_on = false;
  f.term.PushKey(kbAltX);
  f.term.PushCall([&] {
    ran_on = true;
    stubborn->refuse = false;
  });
  f.Run();  // the second Alt+X ends it
  EXPECT_TRUE(ran_on);
}

}  // namespace

namespace {

TEST(RosterApp, AResizeKeepsTheBarsOnTheFirstAndLastRows) {
  AppFixture f;
  f.Start();
  f.term.PushKey(kbAltN);
  f.term.PushKey(kbEsc);  // an empty roster window stays open
  f.term.PushResize(100, 40);
  std::string wide_top, wide_bottom;
  f.term.PushCall([&] {
    wide_top = f.term.Row(0);
    wide_bottom = f.term.Row(39);
  });
  f.term.PushResize(30, 10);
  f.term.PushResize(80, 25);
  f.Run();  // nothing was changed: Alt+X quits at once
  EXPECT_EQ(MenuBar->GetBounds(), TRect(0, 0, 80, 1));
  EXPECT_EQ(StatusLine->GetBounds(), TRect(0, 24, 80, 25));
  EXPECT_EQ(Desktop->GetBounds(), TRect(0, 1, 80, 24));
  EXPECT_EQ(wide_top, "  File  Help" + std::string(88, ' '));
  EXPECT_EQ(wide_bottom.rfind(" F10 Menu  F1 Help", 0), 0u);
  EXPECT_EQ(wide_bottom.size(), 100u);
  // The roster window is whole again at the old size.
  EXPECT_EQ(f.term.Row(2).rfind("░╔═[■]", 0), 0u) << f.term.Row(2);
}

}  // namespace
