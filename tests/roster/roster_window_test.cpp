// The roster window on the memory terminal: its look, the name entry and its
// automatic series, deletion, greying, and the close question.

#include "roster/roster_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "resources/commands.h"
#include "roster/model/add_name.h"
#include "support/stand_in_shell.h"
#include "tv/desktop.h"
#include "tv/program.h"
#include "tv/terminal/memory_terminal.h"

namespace {

struct Fixture {
  MemoryTerminal term{80, 25};
  StandInShell app{term};
  RosterWindow* window = nullptr;

  // Opens the window as the New and Open commands do, on a roster of
  // `names`; the save question's save gives Saved without writing.
  void Open(const std::vector<std::string>& names, bool is_new) {
    app.scripted_save = SaveOutcome::Saved;
    auto list = std::make_unique<TStringCollection>(45, 15);
    for (const auto& n : names) list->Insert(n);
    auto document = std::make_unique<RosterDocument>(std::move(list), is_new ? "" : "/r/PERIOD1.RST");
    document->IsNew = is_new;
    window = app.OpenWindow(std::move(document), is_new ? "Untitled.RST" : "PERIOD1.RST");
  }
  // Runs the loop over what the test scripted, then quits.
  void Run() {
    term.PushEvent(TEvent::Command(cmQuit));
    app.Run();
  }
  std::vector<std::string> Names() {
    std::vector<std::string> out;
    if (const RosterDocument* roster = app.Roster())
      out.assign(roster->StudentList().begin(), roster->StudentList().end());
    return out;
  }
  void Type(const std::string& text) {
    term.PushText(text);
    term.PushKey(kbEnter);
  }
  bool WindowOpen() const { return Desktop->IndexOf(window) >= 0; }
  // At this point of the script: the text of the message box centred on
  // the screen, its lines joined by single spaces, in `into`; then its OK.
  void AnswerMessage(std::string& into) {
    term.PushCall([this, &into] {
      into.clear();
      for (int y = 0; y < 25; ++y) {
        for (int x = 21; x < 59; ++x) {
          const std::uint8_t ch = term.CellAt(x, y).ch;
          const bool letter = ch >= 0x20 && ch < 0x7F;
          if (letter && !(ch == ' ' && (into.empty() || into.back() == ' '))) into += static_cast<char>(ch);
          if (!letter && !into.empty() && into.back() != ' ') into += ' ';
        }
        if (!into.empty() && into.back() != ' ') into += ' ';
      }
    });
    term.PushKey(kbEnter);
  }
};

std::vector<std::string> Numbered(int n) {
  std::vector<std::string> names;
  for (int i = 0; i < n; ++i)
    names.push_back("Name" + std::string(i < 10 ? "00" : i < 100 ? "0" : "") + std::to_string(i));
  return names;
}

TEST(RosterWindow, LookWithNoNamesAndWithANameInEachColumn) {
  Fixture f;
  f.Open({}, false);
  f.app.Flush();
  // The frame, the five buttons with their shadows, the three-column list
  // and its scroll bar on the right edge.
  EXPECT_EQ(f.term.Dump(),
            R"(░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░
░╔═[■]═══════════════════════════ PERIOD1.RST ══════════════════════ 0 names ═╗░
░║     Add   ▄        Edit  ▄       Delete ▄       Cancel ▄        Save  ▄    ▲░
░║   ▀▀▀▀▀▀▀▀▀      ▀▀▀▀▀▀▀▀▀      ▀▀▀▀▀▀▀▀▀      ▀▀▀▀▀▀▀▀▀      ▀▀▀▀▀▀▀▀▀    ■░
░║ <empty>                │                        │                          ▒░
░║                        │                        │                          ▒░
░║                        │                        │                          ▒░
░║                        │                        │                          ▒░
░║                        │                        │                          ▒░
░║                        │                        │                          ▒░
░║                        │                        │                          ▒░
░║                        │                        │                          ▒░
░║                        │                        │                          ▒░
░║                        │                        │                          ▒░
░║                        │                        │                          ▒░
░║                        │                        │                          ▒░
░║                        │                        │                          ▒░
░║                        │                        │                          ▒░
░║                        │                        │                          ▒░
░║                        │                        │                          ▒░
░║                        │                        │                          ▒░
░║                        │                        │                          ▒░
░║                        │                        │                          ▼░
░╚════════════════════════════════════════════════════════════════════════════╝░
░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░
)");
  Fixture g;
  g.Open(Numbered(58), false);
  g.app.Flush();
  // Filled top to bottom, then left to right: 57 names show, the 58th is
  // below the fold.
  EXPECT_EQ(g.term.Row(4),
            "░║ Name000                │ Name019                │ Name038                  ▒░");
  EXPECT_EQ(g.term.Row(22),
            "░║ Name018                │ Name037                │ Name056                  ▼░");
  EXPECT_EQ(g.term.Dump().find("Name057"), std::string::npos);
}

TEST(RosterWindow, ANewRosterAsksForNamesUntilCancelled) {
  Fixture f;
  f.Open({}, true);
  f.Type("Zimmer, Zoe");
  f.Type("de Vries, Dirk");
  f.Type("Able, Ann");
  f.Type("Able, Ann");      // a duplicate: refused with a message
  f.term.PushKey(kbEnter);  // its OK; the series goes on
  f.term.PushKey(kbEsc);    // ends the series
  f.Run();
  // Sorted by character codes: upper case before lower case.
  EXPECT_EQ(f.Names(), (std::vector<std::string>{"Able, Ann", "Zimmer, Zoe", "de Vries, Dirk"}));
  EXPECT_TRUE(f.window->Document().Modified);
  EXPECT_TRUE(TView::CommandEnabled(cmEditStudent));
}

TEST(RosterWindow, TheSeriesStopsAtOneHundredNamesAndAddGreys) {
  Fixture f;
  f.Open(Numbered(98), true);
  f.Type("Zed, One");
  EXPECT_TRUE(TView::CommandEnabled(cmAddStudent));
  f.Type("Zed, Two");  // the 100th: no box after it
  f.Run();
  EXPECT_EQ(f.Names().size(), 100u);
  EXPECT_FALSE(TView::CommandEnabled(cmAddStudent));
}

TEST(RosterWindow, EditsAndDeletions) {
  struct Case {
    const char* name;
    std::vector<TKeyCode> keys;  // after the focus is on the first name
    std::string typed;           // typed into the input box, if any
    std::vector<std::string> expected;
  };
  const std::vector<std::string> start{"Able, Ann", "Baker, Bo", "Cole, Cy"};
  const std::vector<Case> cases = {
      {"edit renames", {kbAltE}, "Adams, Al", {"Adams, Al", "Baker, Bo", "Cole, Cy"}},
      {"edit to empty removes", {kbAltE, kbBack}, "", {"Baker, Bo", "Cole, Cy"}},
      {"edit to blanks alone removes", {kbAltE}, "    ", {"Baker, Bo", "Cole, Cy"}},
      {"edit trims", {kbAltE}, "  Adams, Al  ", {"Adams, Al", "Baker, Bo", "Cole, Cy"}},
      {"add trims, and a no-break space is a space",
       {kbAltA},
       "\u00a0 Dunn,\u00a0Di ",
       {"Able, Ann", "Baker, Bo", "Cole, Cy", "Dunn, Di"}},
      {"edit cancelled", {kbAltE, kbEsc}, "", start},
      {"delete with Yes", {kbAltD, kbEnter}, "", {"Baker, Bo", "Cole, Cy"}},
      {"delete cancelled", {kbAltD, kbEsc}, "", start},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.Open(start, false);
    for (TKeyCode k : c.keys) f.term.PushKey(k);
    if (!c.typed.empty())
      f.Type(c.typed);
    else if (c.keys.back() == kbBack)
      f.term.PushKey(kbEnter);
    f.Run();
    EXPECT_EQ(f.Names(), c.expected);
    EXPECT_EQ(f.window->Document().Modified, c.expected != start);
  }
}

// A name equal to another student's never takes a student away: Add and Edit
// refuse it with a message, after which the box comes back holding the name
// typed; its Cancel changes nothing, and a corrected name goes in (in a new
// roster, the series goes on after it).
TEST(RosterWindow, ANameAlreadyOnTheRosterIsRefusedWithAMessage) {
  struct Case {
    const char* name;
    bool is_new;
    TKeyCode command;
    std::string typed;
    std::vector<std::string> expected;
    bool modified;
  };
  const std::vector<std::string> start{"Able, Ann", "Baker, Bo", "Cole, Cy"};
  const Case cases[] = {
      {"edit to another's name, then Cancel", false, kbAltE, "Cole, Cy", start, false},
      {"add of a name held, then Cancel", false, kbAltA, "Baker, Bo", start, false},
      {"add of a name held with blanks around it", false, kbAltA, "  Baker, Bo  ", start, false},
      {"edit keeping its own name", false, kbAltE, "Able, Ann", start, true},
      {"add in a new roster, corrected: the series goes on",
       true,
       kbAltA,
       "Baker, Bo",
       {"Able, Ann", "Baker, Bo", "Baker, Bob", "Cole, Cy", "Dunn, Di"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.Open(start, c.is_new);
    if (c.is_new) f.term.PushKey(kbEsc);  // the series' first box
    f.term.PushKey(c.command);
    f.Type(c.typed);
    const bool refused = c.typed != "Able, Ann";
    std::string shown;
    std::string box_again;
    if (refused) {
      f.term.PushCall([&] { shown = f.term.Dump(); });
      f.term.PushKey(kbEnter);  // the message's OK
      f.term.PushCall([&] { box_again = f.term.Dump(); });
      if (c.is_new) {
        // The name is corrected where it stands.
        f.term.PushKey(kbEnd);
        f.Type("b");
      } else {
        f.term.PushKey(kbEsc);
      }
    }
    if (c.is_new) {
      f.Type("Dunn, Di");  // the series' next box
      f.term.PushKey(kbEsc);
    }
    f.Run();
    EXPECT_EQ(f.Names(), c.expected);
    EXPECT_EQ(f.window->Document().Modified, c.modified);
    if (refused) {
      // The name trimmed; the box wraps the line before "roster.".
      const std::string trimmed = TypedNameForm(c.typed);
      EXPECT_NE(shown.find(trimmed + " is already on the"), std::string::npos) << shown;
      EXPECT_NE(box_again.find("Last, First  " + trimmed + "  "), std::string::npos) << box_again;
    }
  }
}

// A pasted list goes in as names wherever the window has the focus, or into
// the Add box, never as keys: one message then tells what became of it.
TEST(RosterWindow, APastedListAddsItsNames) {
  const std::vector<std::string> start{"Able, Ann", "Baker, Bo", "Cole, Cy"};
  struct Case {
    const char* name;
    bool is_new;
    std::vector<TKeyCode> keys;  // before the paste
    std::string pasted;
    std::vector<std::string> expected;
    std::string message;  // empty: no message box
  };
  const Case cases[] = {
      {"on the Save button",
       false,
       {},
       "Young, Amy\nDavis, Dan\n",
       {"Able, Ann", "Baker, Bo", "Cole, Cy", "Davis, Dan", "Young, Amy"},
       "2 names added."},
      {"in the list, with spreadsheet columns, blank lines and CR LF",
       false,
       {kbTab},
       "  Young\t Amy \r\n\r\n\t\t\r\nDavis\tDan\tB.\n",
       {"Able, Ann", "Baker, Bo", "Cole, Cy", "Davis, Dan", "Young, Amy"},
       "2 names added."},
      {"every reason to skip",
       false,
       {},
       "Baker, Bo\nLi \u674e\nYilmaz, Ay\u015fe\nWa\u0142\u0119sa, Lech\nBartholomew-Featherstonehaugh, "
       "Maximilian\n",
       {"Able, Ann", "Baker, Bo", "Bartholomew-Featherstonehaugh,", "Cole, Cy", "Walesa, Lech",
        "Yilmaz, Ayse"},
       "3 names added, 2 skipped (1 already on the roster, 1 with characters a roster cannot hold), 1 cut "
       "to 30 characters."},
      {"a gradebook's cells copied with their header, read as an import reads them",
       false,
       {},
       "Student\tID\tQuiz 1\n    Points Possible\t\t10\nYoung, Amy\t17\t9\nDan Davis\t18\t7\nStudent, "
       "Test\t19\t0\n",
       {"Able, Ann", "Baker, Bo", "Cole, Cy", "Davis, Dan", "Young, Amy"},
       "2 names added; 1 name read as First Last: check it; 2 rows left out (no student)."},
      {"a header of two name columns is named",
       false,
       {},
       "Surname\tForename\nYoung\tAmy\n",
       {"Able, Ann", "Baker, Bo", "Cole, Cy", "Young, Amy"},
       "1 name added. Columns 'Surname' + 'Forename' (1, 2)."},
      {"into the Add box, which it ends",
       false,
       {kbAltA},
       "Young, Amy\n",
       {"Able, Ann", "Baker, Bo", "Cole, Cy", "Young, Amy"},
       "1 name added."},
      {"into the first Add box of a new roster: no box follows",
       true,
       {},
       "Young, Amy\nDavis, Dan",
       {"Able, Ann", "Baker, Bo", "Cole, Cy", "Davis, Dan", "Young, Amy"},
       "2 names added."},
      {"into the Edit box: its first line only",
       false,
       {kbAltE},
       "Young, Amy\nDavis, Dan\n",
       {"Baker, Bo", "Cole, Cy", "Young, Amy"},
       ""},
      {"a single line outside an input line is ignored", false, {}, "Young, Amy", start, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.Open(start, c.is_new);
    for (TKeyCode k : c.keys) f.term.PushKey(k);
    f.term.PushEvent(TEvent::Paste(c.pasted));
    std::string shown;
    if (!c.message.empty()) f.AnswerMessage(shown);
    if (c.keys == std::vector<TKeyCode>{kbAltE}) f.term.PushKey(kbEnter);  // the Edit box's OK
    f.Run();
    EXPECT_EQ(f.Names(), c.expected);
    EXPECT_EQ(f.window->Document().Modified, c.expected != start);
    if (!c.message.empty()) {
      EXPECT_NE(shown.find(c.message), std::string::npos) << shown;
    }
  }
}

// Past the 100th name the rest of a list is counted, not read as keys: the
// roster is never emptied and nothing is saved.
TEST(RosterWindow, APasteStopsAtOneHundredNames) {
  Fixture f;
  f.Open(Numbered(3), false);
  std::string list;
  for (int i = 0; i < 120; ++i) list += "Pasted " + std::to_string(i) + "\nd\n \n";
  f.term.PushEvent(TEvent::Paste(list));
  std::string shown;
  f.AnswerMessage(shown);
  f.Run();
  EXPECT_EQ(f.Names().size(), 100u);
  EXPECT_EQ(f.app.saves, 0);
  EXPECT_NE(
      shown.find("97 names added, 143 skipped (119 already on the roster, 24 past the 100-name limit)."),
      std::string::npos)
      << shown;
  EXPECT_FALSE(TView::CommandEnabled(cmAddStudent));

  // Into a full roster nothing goes in, and nothing is marked modified.
  Fixture full;
  full.Open(Numbered(100), false);
  full.term.PushEvent(TEvent::Paste("Young, Amy\nDavis, Dan\n"));
  full.AnswerMessage(shown);
  full.Run();
  EXPECT_EQ(full.Names(), Numbered(100));
  EXPECT_FALSE(full.window->Document().Modified);
  EXPECT_NE(shown.find("0 names added, 2 skipped (2 past the 100-name limit)."), std::string::npos) << shown;
}

TEST(RosterWindow, DeletingTheLastNameFocusesTheNewLast) {
  Fixture f;
  f.Open(Numbered(70), false);
  f.term.PushKey(kbCtrlPgDn);  // handled by the scroll bar: the focus follows
  f.term.PushKey(kbAltD);
  f.term.PushKey(kbEnter);
  f.Run();
  EXPECT_EQ(f.Names().size(), 69u);
  EXPECT_EQ(f.window->ListBox->focused, 68);
}

TEST(RosterWindow, EditAndDeleteGreyOnAnEmptyList) {
  Fixture f;
  f.Open({"Only, One"}, false);
  EXPECT_TRUE(TView::CommandEnabled(cmDeleteStudent));
  f.term.PushKey(kbAltD);
  f.term.PushKey(kbEnter);
  f.Run();
  EXPECT_TRUE(f.Names().empty());
  EXPECT_FALSE(TView::CommandEnabled(cmEditStudent));
  EXPECT_FALSE(TView::CommandEnabled(cmDeleteStudent));
  EXPECT_TRUE(TView::CommandEnabled(cmSaveRoster));
}

TEST(RosterWindow, TheCloseQuestion) {
  struct Case {
    const char* name;
    TKeyCode answer;
    SaveOutcome save;
    bool closes;
    int saves;
  };
  const Case cases[] = {
      {"yes, saved", 'y', SaveOutcome::Saved, true, 1},
      {"yes, save cancelled", 'y', SaveOutcome::Cancelled, false, 1},
      {"yes, save failed", 'y', SaveOutcome::Failed, false, 1},
      {"no", 'n', SaveOutcome::Saved, false /* see below */, 0},
      {"cancel", kbEsc, SaveOutcome::Saved, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.Open({"Able, Ann"}, false);
    f.app.scripted_save = c.save;
    f.term.PushKey(kbAltD);
    f.term.PushKey(kbEnter);  // modified now
    f.term.PushKey(kbEsc);    // Esc acts like Cancel: the question
    f.term.PushKey(c.answer);
    f.Run();
    const bool closes = c.closes || c.answer == 'n';
    EXPECT_EQ(f.app.saves, c.saves);
    EXPECT_EQ(f.app.Roster() == nullptr, closes);
    if (closes) {
      EXPECT_TRUE(TView::CommandEnabled(cmNewRoster));
      EXPECT_FALSE(TView::CommandEnabled(cmSaveRoster));
    } else {
      EXPECT_TRUE(f.WindowOpen());
      EXPECT_TRUE(f.window->Document().Modified);
    }
  }
}

// Keys typed ahead of a question that removes something (the rest of a
// paste that ended early among them) are dropped as it opens: only a key
// pressed once it shows answers it.
TEST(RosterWindow, TheDeleteAndCloseQuestionsTakeNoKeysTypedAhead) {
  Fixture f;
  f.Open({"Able, Ann", "Baker, Bo"}, false);
  f.term.PushKey(kbAltD);
  f.term.PushTypeAhead("y\r");
  f.term.PushKey(kbEsc);  // pressed once the question shows: No
  f.term.PushKey(kbAltD);
  f.term.PushKey(kbEnter);  // Yes: Able goes, the roster is modified
  f.term.PushKey(kbEsc);    // the close question
  f.term.PushTypeAhead("y");
  f.term.PushKey(kbEsc);  // Cancel
  f.Run();
  EXPECT_EQ(f.term.Drops(), 3);
  EXPECT_EQ(f.Names(), (std::vector<std::string>{"Baker, Bo"}));
  EXPECT_EQ(f.app.saves, 0);
  EXPECT_TRUE(f.WindowOpen());
}

TEST(RosterWindow, EnterPressesSaveAndAnUnmodifiedWindowClosesAtOnce) {
  Fixture f;
  f.Open({"Able, Ann"}, false);
  f.term.PushKey(kbEnter);  // the Save button: cmSaveRoster reaches the application
  f.term.PushKey(kbEsc);    // nothing modified: no question
  f.Run();
  EXPECT_EQ(f.app.save_commands, 1);
  EXPECT_EQ(f.app.Roster(), nullptr);
}

}  // namespace
