// The roster window's history and count: Undo and Redo of every kind of
// change through the window's keys, with the status line's hint and the
// Modified mark; the number of names on the frame; a new roster's title
// after its first save.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "resources/commands.h"
#include "roster/model/undo_history.h"
#include "roster/roster_window.h"
#include "support/stand_in_shell.h"
#include "tv/status_line.h"
#include "tv/terminal/memory_terminal.h"

namespace {

using Names = std::vector<std::string>;

constexpr TKeyCode kUndo = kbBack;  // with Alt
constexpr TKeyCode kRedo = kbAltR;

// The stand-in shell with a status line on the bottom row, where the hints
// show, and a roster window on the rows above it.
struct Fixture {
  MemoryTerminal term{80, 25};
  StandInShell app{term};
  TStatusLine* line = nullptr;
  RosterWindow* window = nullptr;

  Fixture() {
    TStatusDef keys;
    keys.items.push_back({"~F10~ Menu", kbF10, cmMenu});
    line = app.Insert(std::make_unique<TStatusLine>(TRect(0, 24, 80, 25), std::vector<TStatusDef>{keys}));
    StatusLine = line;
  }
  ~Fixture() { StatusLine = nullptr; }

  void Open(const Names& names, bool is_new = false) {
    app.scripted_save = SaveOutcome::Saved;
    auto list = std::make_unique<TStringCollection>(45, 15);
    for (const auto& n : names) list->Insert(n);
    auto document = std::make_unique<RosterDocument>(std::move(list), is_new ? "" : "/r/PERIOD1.RST");
    document->IsNew = is_new;
    window = app.OpenWindow(std::move(document), is_new ? "Untitled.RST" : "PERIOD1.RST");
  }
  void Run() {
    term.PushEvent(TEvent::Command(cmQuit));
    app.Run();
  }
  Names NamesNow() const {
    const TStringCollection& list = window->Document().StudentList();
    return Names(list.begin(), list.end());
  }
  void Type(const std::string& text) {
    term.PushText(text);
    term.PushKey(kbEnter);
  }
  void Key(TKeyCode key) { term.PushKey(key, key == kUndo ? kbAltShift : 0); }
};

Names Numbered(int n) {
  Names names;
  for (int i = 0; i < n; ++i) names.push_back("Name" + std::to_string(1000 + i).substr(1));
  return names;
}

// One script of changes of every kind, then undos and redos in a row: after
// each, the names, the hint and the Modified mark. A new change after undos
// drops what could have been redone.
TEST(RosterUndo, EveryKindOfChangeIsOneStepBackAndForth) {
  const Names start{"Able, Ann", "Baker, Bo", "Cole, Cy"};
  Fixture f;
  f.Open(start);
  // Add, Edit (the focused first name), Delete (the first again), a paste of
  // two names and one already there, an Edit to blanks alone (a removal).
  f.term.PushKey(kbAltA);
  f.Type("  Dunn, Di  ");
  f.term.PushKey(kbAltE);
  f.Type("Adams, Al");
  f.term.PushKey(kbAltD);
  f.term.PushKey(kbEnter);
  f.term.PushEvent(TEvent::Paste("Est, Ed\nFox, Flo\nCole, Cy\n"));
  f.term.PushKey(kbEnter);  // the paste's message
  f.term.PushKey(kbAltE);
  f.Type("   ");
  struct Row {
    TKeyCode key;
    Names names;
    std::string hint;  // empty: nothing said
    bool modified;
  };
  const Row rows[] = {
      {kUndo,
       {"Baker, Bo", "Cole, Cy", "Dunn, Di", "Est, Ed", "Fox, Flo"},
       "Undone: Baker, Bo deleted",
       true},
      {kUndo, {"Baker, Bo", "Cole, Cy", "Dunn, Di"}, "Undone: 2 names added by a paste", true},
      {kUndo, {"Adams, Al", "Baker, Bo", "Cole, Cy", "Dunn, Di"}, "Undone: Adams, Al deleted", true},
      {kUndo,
       {"Able, Ann", "Baker, Bo", "Cole, Cy", "Dunn, Di"},
       "Undone: Able, Ann changed to Adams, Al",
       true},
      {kUndo, start, "Undone: Dunn, Di added", false},
      {kUndo, start, "", false},
      {kRedo, {"Able, Ann", "Baker, Bo", "Cole, Cy", "Dunn, Di"}, "Redone: Dunn, Di added", true},
      {kRedo,
       {"Adams, Al", "Baker, Bo", "Cole, Cy", "Dunn, Di"},
       "Redone: Able, Ann changed to Adams, Al",
       true},
      {kUndo,
       {"Able, Ann", "Baker, Bo", "Cole, Cy", "Dunn, Di"},
       "Undone: Able, Ann changed to Adams, Al",
       true},
  };
  for (const Row& r : rows) {
    f.Key(r.key);
    f.term.PushCall([&f, &r] {
      SCOPED_TRACE(r.hint);
      EXPECT_EQ(f.NamesNow(), r.names);
      EXPECT_EQ(f.line->Hint(), r.hint);
      EXPECT_EQ(f.window->Document().Modified, r.modified);
      EXPECT_NE(f.term.Row(24).find(r.hint.empty() ? "F10 Menu" : r.hint), std::string::npos)
          << f.term.Row(24);
      EXPECT_NE(f.term.Row(1).find(" " + NameCountText(static_cast<int>(r.names.size())) + " "),
                std::string::npos);
    });
  }
  // A new change: what was undone cannot be redone any more.
  f.term.PushKey(kbAltD);
  f.term.PushKey(kbEnter);  // Able goes
  f.Key(kRedo);
  f.term.PushCall([&f] {
    EXPECT_EQ(f.NamesNow(), (Names{"Baker, Bo", "Cole, Cy", "Dunn, Di"}));
    EXPECT_EQ(f.line->Hint(), "");
  });
  f.Key(kUndo);
  f.Run();
  EXPECT_EQ(f.NamesNow(), (Names{"Able, Ann", "Baker, Bo", "Cole, Cy", "Dunn, Di"}));
  EXPECT_EQ(f.line->Hint(), "Undone: Able, Ann deleted");
}

// The names as last saved are the Modified mark's zero: an undo or redo that
// comes back to them clears it, any other sets it; once the changes after a
// save are undone and replaced by a new one, the saved names are out of reach.
TEST(RosterUndo, BackToTheSavedNamesClearsModified) {
  Fixture f;
  f.Open({"Able, Ann"});
  f.term.PushKey(kbAltA);
  f.Type("Baker, Bo");
  f.term.PushKey(kbAltS);  // saved with Baker
  f.term.PushKey(kbAltA);
  f.Type("Cole, Cy");
  std::vector<bool> modified;
  auto note = [&f, &modified] {
    f.term.PushCall([&] { modified.push_back(f.window->Document().Modified); });
  };
  f.Key(kUndo);  // as saved
  note();
  f.Key(kUndo);  // before the save
  note();
  f.Key(kRedo);  // as saved again
  note();
  f.Key(kUndo);
  f.term.PushKey(kbAltA);
  f.Type("Dunn, Di");  // the saved state is gone with the redo list
  f.Key(kUndo);
  note();
  f.Key(kUndo);
  note();
  f.Run();
  EXPECT_EQ(f.app.saves, 1);
  EXPECT_EQ(modified, (std::vector<bool>{false, true, false, true, true}));
  EXPECT_EQ(f.NamesNow(), (Names{"Able, Ann"}));
}

// A save that failed or was cancelled leaves the mark set: the window asks
// before it closes, and the history goes on.
TEST(RosterUndo, ASaveThatDidNotWriteKeepsTheChangesModified) {
  for (SaveOutcome outcome : {SaveOutcome::Failed, SaveOutcome::Cancelled}) {
    Fixture f;
    f.Open({"Able, Ann"});
    f.app.scripted_save = outcome;
    f.term.PushKey(kbAltA);
    f.Type("Baker, Bo");
    f.term.PushKey(kbAltS);
    f.Run();
    EXPECT_TRUE(f.window->Document().Modified);
    EXPECT_TRUE(f.window->Document().History().CanUndo());
  }
}

// The count on the frame's top line, right of the title, at the edges of the
// limit and past it (a file from another program), where Add greys.
TEST(RosterCount, TheFrameShowsTheNumberOfNames) {
  struct Case {
    int names;
    const char* top;
    bool add_enabled;
  };
  const Case cases[] = {
      {0, "═ PERIOD1.RST ══════════════════════ 0 names ═╗", true},
      {1, "═ PERIOD1.RST ═══════════════════════ 1 name ═╗", true},
      {99, "═ PERIOD1.RST ═════════════════════ 99 names ═╗", true},
      {100, "═ PERIOD1.RST ══════════════ 100 names: full ═╗", false},
      {104, "═ PERIOD1.RST ═════ 104 names: more than 100 ═╗", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names);
    Fixture f;
    f.Open(Numbered(c.names));
    f.app.Flush();
    EXPECT_NE(f.term.Row(1).find(c.top), std::string::npos) << f.term.Row(1);
    // The title keeps its place.
    EXPECT_EQ(f.term.Row(1).find("PERIOD1.RST"), f.term.Row(1).find("═ PERIOD1.RST") + 4);
    EXPECT_EQ(f.window->Document().Count(), c.names);
    EXPECT_EQ(TView::CommandEnabled(cmAddStudent), c.add_enabled);
  }
}

// 99 names: an Add makes 100 and the frame says full; deleting one, editing
// one away, a paste and an undo each change it at once.
TEST(RosterCount, TheCountFollowsEveryChange) {
  Fixture f;
  f.Open(Numbered(98));
  std::vector<std::string> tops;
  auto snap = [&f, &tops] { f.term.PushCall([&] { tops.push_back(f.term.Row(1)); }); };
  f.term.PushKey(kbAltA);
  f.Type("Zed, One");
  snap();
  f.term.PushKey(kbAltA);
  f.Type("Zed, Two");
  snap();
  f.term.PushKey(kbAltD);
  f.term.PushKey(kbEnter);
  snap();
  f.term.PushKey(kbAltE);
  f.term.PushKey(kbBack);
  f.term.PushKey(kbEnter);
  snap();
  f.term.PushEvent(TEvent::Paste("Young, Amy\nDavis, Dan\nEst, Ed\n"));
  f.term.PushKey(kbEnter);
  snap();
  f.Key(kUndo);
  snap();
  f.Run();
  const char* expected[] = {" 99 names ", " 100 names: full ", " 99 names ",
                            " 98 names ", " 100 names: full ", " 98 names "};
  ASSERT_EQ(tops.size(), std::size(expected));
  for (std::size_t i = 0; i < tops.size(); ++i)
    EXPECT_NE(tops[i].find(expected[i]), std::string::npos) << tops[i];
}

// After its first save a new roster's title is its file's name, as for a
// roster opened from a file.
TEST(RosterWindowTitle, ANewRosterTakesItsFileNameAtItsFirstSave) {
  Fixture f;
  f.Open({}, true);
  f.Type("Able, Ann");
  f.term.PushKey(kbEsc);  // the series' next box
  f.term.PushCall([&f] { f.window->Document().FileName = "/r/PERIOD7.RST"; });
  f.term.PushKey(kbAltS);
  f.Run();
  EXPECT_EQ(f.window->title, "PERIOD7.RST");
  EXPECT_NE(f.term.Row(1).find(" PERIOD7.RST "), std::string::npos) << f.term.Row(1);
  EXPECT_EQ(f.term.Row(1).find("Untitled"), std::string::npos);
}

// The history keeps changes, not copies: a list in a file's own order, with
// equal names where its file allowed them, comes back as it was.
TEST(UndoHistory, StepsAreChangesOfAListInAnyOrder) {
  TStringCollection names(10, 5);
  names.SetDuplicates(true);
  for (const char* n : {"Cole, Cy", "Able, Ann", "Cole, Cy"}) names.Insert(n);
  const Names before(names.begin(), names.end());
  UndoStep change = ChangeBetween(before, {"Able, Ann", "Baker, Bo"});
  EXPECT_EQ(change.removed, (Names{"Cole, Cy", "Cole, Cy"}));
  EXPECT_EQ(change.added, (Names{"Baker, Bo"}));
  UndoHistory history;
  history.Record(UndoStep{"nothing", {}, {}});
  EXPECT_FALSE(history.CanUndo());
  change.description = "names merged";
  for (const std::string& n : change.removed) names.AtFree(names.IndexOf(n));
  for (const std::string& n : change.added) names.Insert(n);
  history.Record(change);
  EXPECT_EQ(history.Undo(names)->description, "names merged");
  Names after_undo(names.begin(), names.end());
  std::sort(after_undo.begin(), after_undo.end());
  EXPECT_EQ(after_undo, (Names{"Able, Ann", "Cole, Cy", "Cole, Cy"}));
  EXPECT_TRUE(history.AtSaved());
  EXPECT_EQ(history.Undo(names), nullptr);
  EXPECT_NE(history.Redo(names), nullptr);
  EXPECT_FALSE(history.AtSaved());
}

// A change made by other code between BeginStep and EndStep (a merge with
// the file) is one step; one that changed nothing is none.
TEST(RosterDocumentSteps, BeginAndEndMakeOneStepOfAnyChange) {
  auto list = std::make_unique<TStringCollection>(10, 5);
  for (const char* n : {"Able, Ann", "Baker, Bo"}) list->Insert(n);
  RosterDocument document(std::move(list), "/r/P.RST");
  document.BeginStep();
  EXPECT_FALSE(document.EndStep("nothing"));
  document.BeginStep();
  document.StudentList().AtFree(0);
  document.StudentList().Insert("Cole, Cy");
  document.StudentList().Insert("Dunn, Di");
  document.Modified = true;
  EXPECT_TRUE(document.EndStep("names merged with the file"));
  EXPECT_EQ(document.Undo(), "names merged with the file");
  EXPECT_EQ(Names(document.StudentList().begin(), document.StudentList().end()),
            (Names{"Able, Ann", "Baker, Bo"}));
  EXPECT_FALSE(document.Modified);
  EXPECT_EQ(document.Undo(), std::nullopt);
  EXPECT_EQ(document.Redo(), "names merged with the file");
  EXPECT_TRUE(document.Modified);
  EXPECT_EQ(document.Count(), 3);

  // Kept names taken in place of the file's: no undo brings the file's
  // names back, so none clears the mark.
  auto kept = std::make_unique<TStringCollection>(10, 5);
  kept->Insert("Kept, Kim");
  RosterDocument rescued(std::make_unique<TStringCollection>(10, 5), "/r/K.RST");
  rescued.ReplaceNames(std::move(kept));
  rescued.Modified = true;
  rescued.StudentList().Insert("Lee, Lu");
  rescued.RecordStep("Lee, Lu added", {}, {"Lee, Lu"});
  EXPECT_EQ(rescued.Undo(), "Lee, Lu added");
  EXPECT_TRUE(rescued.Modified);
  EXPECT_EQ(rescued.Count(), 1);
}

}  // namespace
