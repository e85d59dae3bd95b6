/*
 * Plays keys and mouse events through menus on a real event loop and compares screen text, colours
 * and the commands that reach the application unhandled. Later tests store menus in a memory
 * stream, load them back and compare tree and behaviour, or feed in damaged bytes. MakeMenu
 * supplies the tree that most tests share, and they address its entries by position, so adding or
 * moving an entry shifts indexes, screen rows and expected dumps together. Scripts are queued
 * first and run by f.Run, or by ExecView for the popup.
 */
#include "tv/menu.h"

#include <gtest/gtest.h>

#include <memory>

#include "menu_fixture.h"
#include "tv/status_line.h"
#include "tv/stream/memory_stream.h"
#include "tv/stream/stream.h"

namespace {

using menu_test::Fixture;

// The values differ from one another, so a recorded command tells which entry was picked.
constexpr TCommand cmNew = 30;
constexpr TCommand cmOpen = 31;
constexpr TCommand cmSave = 32;
constexpr TCommand cmHelpScreen = 106;
constexpr TCommand cmExport = 107;

// Builds a new tree on each call, so a test may change its copy. Separators count as items: in
// File, New is 0, Open 1, Close Window 2, Save 4, Save as Text 5 and Exit 7.
std::unique_ptr<TMenu> MakeMenu() {
  return NewMenu(
      NewSubMenu("~F~ile",
                 NewMenu(NewItem("~N~ew", cmNew, kbAltN, "Alt+N"), NewItem("~O~pen", cmOpen, kbF3, "F3"),
                         NewItem("Close ~W~indow", cmClose, kbAltW, "Alt+W"), NewLine(),
                         NewItem("~S~ave", cmSave, kbF2, "F2"), NewItem("Save as ~T~ext", cmExport),
                         NewLine(), NewItem("E~x~it", cmQuit, kbAltX, "Alt-X"))),
      NewSubMenu("~H~elp", NewMenu(NewItem("~H~elp", cmHelpScreen, kbF1, "F1"))));
}

std::unique_ptr<TView> MakeBar(TRect r) { return std::make_unique<TMenuBar>(r, MakeMenu()); }

// F1 is bound here and in the Help menu to the same command; F10 opens the menu through cmMenu.
std::unique_ptr<TView> MakeStatus(TRect r) {
  TStatusDef def;
  def.items = {{"~F10~ Menu", kbF10, cmMenu}, {"~F1~ Help", kbF1, cmHelpScreen}};
  return std::make_unique<TStatusLine>(r, std::vector<TStatusDef>{def});
}

// Thirteen rows are the bar, eleven rows of desktop and the status line, enough for the ten-row
// File box.
struct MenuFixture : Fixture {
  MenuFixture() : Fixture(30, 13, MakeStatus, MakeBar) {}
};

// The second row matters: a dropped box has its top edge there, so plain background shows that
// none is open.
constexpr const char* kClosedScreen =
    "  File  Help                  \n"
    "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░\n";

constexpr const char* kFileBox =
    "  File  Help                  \n"
    "░┌─────────────────────┐░░░░░░\n"
    "░│ New           Alt+N │░░░░░░\n"
    "░│ Open             F3 │░░░░░░\n"
    "░│ Close Window  Alt+W │░░░░░░\n"
    "░├─────────────────────┤░░░░░░\n"
    "░│ Save             F2 │░░░░░░\n"
    "░│ Save as Text        │░░░░░░\n"
    "░├─────────────────────┤░░░░░░\n"
    "░│ Exit          Alt-X │░░░░░░\n"
    "░└─────────────────────┘░░░░░░\n"
    "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░\n"
    " F10 Menu  F1 Help            \n";

// Dumps are runs of attribute*count, and the counts of a row add up to the width of 30.
TEST(MenuBarTest, LooksOfTheBarAndOfADroppedBox) {
  MenuFixture f;
  f.Shot();
  f.term.PushKey(kbF10);
  f.Shot();
  f.term.PushKey(kbDown);
  f.Shot();
  f.term.PushKey(kbDown);
  f.Shot();
  f.Run();
  ASSERT_EQ(f.shots.size(), 4u);
  EXPECT_EQ(Fixture::Rows(f.shots[0], 0, 2), kClosedScreen);
  // Titles black on grey with red hot letters.
  EXPECT_EQ(Fixture::Rows(f.attrs[0], 0, 1), "70*2 74*1 70*5 74*1 70*21\n");
  // F10 selects the first title, on green, without dropping its box.
  EXPECT_EQ(Fixture::Rows(f.shots[1], 0, 2), kClosedScreen);
  // The selected title takes in a blank on either side: 1 + 1 + 4 cells for " File ".
  EXPECT_EQ(Fixture::Rows(f.attrs[1], 0, 1), "70*1 20*1 24*1 20*4 70*1 74*1 70*21\n");
  // Down drops it; Close Window is greyed, its command being disabled while
  // no window is open; the box casts a shadow two columns wide.
  EXPECT_EQ(f.shots[2], kFileBox);
  // Row 1, the top edge, has no shadow yet; it starts one row lower. The disabled entry is one run
  // of 78 with no red letter in it.
  EXPECT_EQ(Fixture::Rows(f.attrs[2], 1, 5),
            "17*1 70*23 17*6\n"
            "17*1 70*1 20*1 24*1 20*19 70*1 08*2 17*4\n"
            "17*1 70*2 74*1 70*20 08*2 17*4\n"
            "17*1 70*1 78*21 70*1 08*2 17*4\n");
  // The selection moves on to Open.
  EXPECT_EQ(Fixture::Rows(f.attrs[3], 2, 4),
            "17*1 70*2 74*1 70*20 08*2 17*4\n"
            "17*1 70*1 20*1 24*1 20*19 70*1 08*2 17*4\n");
  // The quit command that ends Run is handled by the application, so it is not recorded either.
  EXPECT_TRUE(f.app.commands.empty());
}

TEST(MenuBarTest, KeysPickEntries) {
  struct Case {
    const char* name;
    std::vector<TKeyCode> keys;
    std::vector<TCommand> expected;
  };
  // Up from New goes to Exit, and the next Up skips the separator to Save as Text. Three Downs go
  // 0, 1, 2 and then 4, past the separator at 3. After 'w' the Enter picks nothing, so the
  // selection must have moved to the disabled entry and left New. F7 is bound to nothing here and
  // should leave no trace.
  const Case cases[] = {
      {"F10, Enter drops the box, Enter picks", {kbF10, kbEnter, kbEnter}, {cmNew}},
      {"Alt+letter drops that menu", {kbAltF, kbDown, kbEnter}, {cmOpen}},
      {"Alt+H", {kbAltH, kbEnter}, {cmHelpScreen}},
      {"Up wraps to the last entry and skips separators", {kbAltF, kbUp, kbUp, kbEnter}, {cmExport}},
      {"Down wraps to the first entry", {kbAltF, kbEnd, kbDown, kbEnter}, {cmNew}},
      {"moving skips separators", {kbAltF, kbDown, kbDown, kbDown, kbEnter}, {cmSave}},
      {"Home", {kbAltF, kbDown, kbDown, kbHome, kbEnter}, {cmNew}},
      {"hot letter picks", {kbAltF, 't'}, {cmExport}},
      {"hot letter in either case", {kbAltF, 'S'}, {cmSave}},
      {"a disabled entry cannot be picked", {kbAltF, 'w', kbEnter, kbEsc, kbEsc}, {}},
      {"Enter on a disabled entry", {kbAltF, kbDown, kbDown, kbEnter, kbEsc, kbEsc}, {}},
      {"Esc closes one level", {kbAltF, kbEsc, kbRight, kbEnter, kbEnter}, {cmHelpScreen}},
      {"Esc on the bar closes it", {kbF10, kbEsc, kbF7}, {}},
      {"Right moves to the next menu", {kbAltF, kbRight, kbEnter}, {cmHelpScreen}},
      {"Left wraps around the bar", {kbAltF, kbLeft, kbEnter}, {cmHelpScreen}},
      {"Alt+letter inside a box moves to that menu", {kbAltH, kbAltF, 'n'}, {cmNew}},
      {"Left and Right on the bar", {kbF10, kbRight, kbLeft, kbDown, kbEnter}, {cmNew}},
      {"shortcut key, menus closed", {kbF2}, {cmSave}},
      {"shortcut key, menus open", {kbAltF, kbF2}, {cmSave}},
      {"a status line key closes the menus and goes on", {kbAltF, kbF1}, {cmHelpScreen}},
      {"F10 with the menus open closes them", {kbAltF, kbF10, kbF7}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuFixture f;
    for (TKeyCode k : c.keys) f.term.PushKey(k);
    // Taken after the keys but before the quit command, which would itself close a menu left open.
    f.Shot();
    f.Run();
    EXPECT_EQ(f.app.commands, c.expected);
    // Every box is gone and no title is selected.
    ASSERT_EQ(f.shots.size(), 1u);
    EXPECT_EQ(Fixture::Rows(f.shots[0], 0, 2), kClosedScreen);
    EXPECT_EQ(Fixture::Rows(f.attrs[0], 0, 1), "70*2 74*1 70*5 74*1 70*21\n");
  }
}

TEST(MenuBarTest, DisabledCommandsGreyEntriesAndStopTheirKeys) {
  MenuFixture f;
  f.At([] { TView::DisableCommand(cmSave); });
  f.term.PushKey(kbF2);  // nothing
  f.term.PushKey(kbAltF);
  f.Shot();
  f.term.PushKey('s');  // nothing
  // Closes the box only; the bar stays active, and the next Alt+F drops File from there.
  f.term.PushKey(kbEsc);
  // Done while no box is open, so the second shot shows whether a newly dropped box picks up the
  // change. Enabling cmClose as well makes Close Window readable without opening a window.
  f.At([] {
    TView::EnableCommand(cmSave);
    TView::EnableCommand(cmClose);
  });
  f.term.PushKey(kbAltF);
  f.Shot();
  f.term.PushKey('s');
  f.term.PushKey(kbF2);
  f.Run();
  ASSERT_EQ(f.shots.size(), 2u);
  // Rows 4 to 6 are Close Window, the separator and Save. In the second shot the hot letters
  // return: the W is in the ninth cell of the box, after the frame, a blank and "Close ".
  EXPECT_EQ(Fixture::Rows(f.attrs[0], 4, 7),
            "17*1 70*1 78*21 70*1 08*2 17*4\n"
            "17*1 70*23 08*2 17*4\n"
            "17*1 70*1 78*21 70*1 08*2 17*4\n");
  EXPECT_EQ(Fixture::Rows(f.attrs[1], 4, 7),
            "17*1 70*8 74*1 70*14 08*2 17*4\n"
            "17*1 70*23 08*2 17*4\n"
            "17*1 70*2 74*1 70*20 08*2 17*4\n");
  // One from the hot letter and one from F2, both after enabling; the two tries while disabled add
  // nothing.
  EXPECT_EQ(f.app.commands, (std::vector<TCommand>{cmSave, cmSave}));
}

TEST(MenuBarTest, CommandSetChangesReachTheStoredFlags) {
  MenuFixture f;
  auto* bar = dynamic_cast<TMenuBar*>(MenuBar);
  ASSERT_NE(bar, nullptr);
  // A reference into the live tree, so the callbacks below see the flags as they change.
  TMenu& file = *bar->Menu()->items[0].subMenu;
  f.At([] { TView::DisableCommand(cmOpen); });
  // In a callback of its own, so the loop goes round between the change and the check and the bar
  // can take note of the new command set.
  f.At([&] { EXPECT_TRUE(file.items[1].disabled); });
  f.At([] { TView::EnableCommand(cmOpen); });
  f.At([&] { EXPECT_FALSE(file.items[1].disabled); });
  f.Run();
}

TEST(MenuBarTest, MouseOnBarAndBoxes) {
  struct Case {
    const char* name;
    std::function<void(Fixture&)> script;
    std::vector<TCommand> expected;
    bool left_open;  // the File box still shows at the end
  };
  // In the File box an entry's row is 2 plus its index: row 3 is Open, row 4 the disabled Close
  // Window, row 5 a separator and row 6 Save. Column 1 is the frame, and (27, 10) lies outside box
  // and shadow.
  const Case cases[] = {
      {"click a title, then an entry",
       [](Fixture& f) {
         f.term.Click(3, 0);
         f.term.Click(5, 3);
       },
       {cmOpen},
       false},
      {"press on a title, drag to an entry, release",
       [](Fixture& f) {
         f.term.Drag({3, 0}, {5, 6});
       },
       {cmSave},
       false},
      {"dragging along the bar swaps the boxes",
       [](Fixture& f) {
         // The button is released on the Help title, which leaves its box open for the click that
         // follows.
         f.term.Drag({3, 0}, {9, 0});
         f.term.Click(9, 2);
       },
       {cmHelpScreen},
       false},
      {"dragging off the menus and releasing closes them",
       [](Fixture& f) {
         f.term.Drag({3, 0}, {27, 10});
       },
       {},
       false},
      {"a click outside closes the menus",
       [](Fixture& f) {
         f.term.Click(3, 0);
         f.term.Click(27, 10);
       },
       {},
       false},
      {"a click on an empty part of the bar closes the menus",
       [](Fixture& f) {
         f.term.Click(3, 0);
         f.term.Click(20, 0);
       },
       {},
       false},
      {"a click on a disabled entry keeps the box open",
       [](Fixture& f) {
         f.term.Click(3, 0);
         f.term.Click(5, 4);
       },
       {},
       true},
      {"a click on a separator keeps the box open",
       [](Fixture& f) {
         f.term.Click(3, 0);
         f.term.Click(5, 5);
       },
       {},
       true},
      {"a click on the frame keeps the box open",
       [](Fixture& f) {
         f.term.Click(3, 0);
         f.term.Click(1, 3);
       },
       {},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuFixture f;
    c.script(f);
    f.Shot();
    f.Run();
    EXPECT_EQ(f.app.commands, c.expected);
    ASSERT_EQ(f.shots.size(), 1u);
    // An open box is recognised by its top edge and first entry; otherwise the background has to
    // be back.
    if (c.left_open)
      EXPECT_EQ(Fixture::Rows(f.shots[0], 1, 3), Fixture::Rows(kFileBox, 1, 3));
    else
      EXPECT_EQ(Fixture::Rows(f.shots[0], 0, 2), kClosedScreen);
  }
}

TEST(MenuBarTest, ClickOnATitleDropsItsBox) {
  MenuFixture f;
  f.term.Click(3, 0);
  f.Shot();
  f.term.Click(9, 0);
  f.Shot();
  f.Run();
  ASSERT_EQ(f.shots.size(), 2u);
  EXPECT_EQ(f.shots[0], kFileBox);
  // The rows under the bar show only the Help box, so File's has been taken down and redrawn over.
  // The new box starts at column 7, the blank before its title.
  EXPECT_EQ(Fixture::Rows(f.shots[1], 0, 4),
            "  File  Help                  \n"
            "░░░░░░░┌──────────┐░░░░░░░░░░░\n"
            "░░░░░░░│ Help  F1 │░░░░░░░░░░░\n"
            "░░░░░░░└──────────┘░░░░░░░░░░░\n");
  EXPECT_TRUE(f.app.commands.empty());
}

TEST(MenuBarTest, SubmenusOpenBesideTheirEntry) {
  auto make = [](TRect r) {
    return std::make_unique<TMenuBar>(
        r, NewMenu(NewSubMenu("~E~dit", NewMenu(NewItem("~C~opy", cmOpen),
                                                NewSubMenu("~M~ore", NewMenu(NewItem("~D~eep", cmSave)))))));
  };
  // The null factory leaves out the status line.
  Fixture f(30, 8, nullptr, make);
  f.term.PushKey(kbAltE);
  f.term.PushKey(kbDown);
  // On an entry with a submenu, Right opens it instead of moving along the bar.
  f.term.PushKey(kbRight);
  f.Shot();
  f.term.PushKey(kbLeft);  // closes the inner box only
  f.Shot();
  // The hot letter opens the inner box with its first entry selected, so one Enter is enough to
  // pick Deep.
  f.term.PushKey('m');
  f.term.PushKey(kbEnter);
  f.Run();
  ASSERT_EQ(f.shots.size(), 2u);
  // The inner box starts one row above its parent entry, which puts Deep level with More.
  EXPECT_EQ(Fixture::Rows(f.shots[0], 0, 6),
            "  Edit                        \n"
            "░┌─────────┐░░░░░░░░░░░░░░░░░░\n"
            "░│ Copy    │┌──────┐░░░░░░░░░░\n"
            "░│ More  ► ││ Deep │░░░░░░░░░░\n"
            "░└─────────┘└──────┘░░░░░░░░░░\n"
            "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░\n");
  EXPECT_EQ(Fixture::Rows(f.shots[1], 2, 4),
            "░│ Copy    │░░░░░░░░░░░░░░░░░░\n"
            "░│ More  ► │░░░░░░░░░░░░░░░░░░\n");
  EXPECT_EQ(f.app.commands, std::vector<TCommand>{cmSave});
}

TEST(MenuPopupTest, ExecuteReturnsThePickedCommandOrZero) {
  Fixture f(30, 8, nullptr, nullptr);
  // kbNoKey makes "Ctrl+C" plain display text with no key behind it.
  auto held_popup = std::make_unique<TMenuPopup>(
      TRect(25, 5, 30, 8), NewMenu(NewItem("~C~opy", cmOpen, kbNoKey, "Ctrl+C"), NewItem("~P~aste", cmSave)));
  // Stays valid across ExecView, which takes the holder itself and leaves the popup in it for the
  // second call.
  TMenuPopup& popup = *held_popup;
  // Moved left and up to fit.
  EXPECT_EQ(popup.GetBounds(), TRect(14, 4, 30, 8));
  // Queued before ExecView, which runs the popup and takes the keys; Run is not used here.
  f.term.PushKey(kbDown);
  f.Shot();
  f.term.PushKey(kbEnter);
  EXPECT_EQ(f.app.ExecView(held_popup), cmSave);
  // The popup has left its owner again, so it can be executed a second time.
  EXPECT_EQ(popup.Owner(), nullptr);
  ASSERT_EQ(f.shots.size(), 1u);
  EXPECT_EQ(Fixture::Rows(f.shots[0], 4, 8),
            "░░░░░░░░░░░░░░┌──────────────┐\n"
            "░░░░░░░░░░░░░░│ Copy  Ctrl+C │\n"
            "░░░░░░░░░░░░░░│ Paste        │\n"
            "░░░░░░░░░░░░░░└──────────────┘\n");
  f.term.PushKey(kbEsc);
  EXPECT_EQ(f.app.ExecView(held_popup), 0);
}

// Stores `view` and loads it back as a new view.
std::unique_ptr<TView> RoundTrip(const TView& view) {
  // Called for each round trip, so registering again has to be harmless. Loading needs it in order
  // to find the types.
  RegisterMenus();
  TMemoryStream stream;
  stream.Put(view);
  EXPECT_EQ(stream.Status(), stOk);
  // Put leaves the position after the stored data; reading starts from the beginning.
  stream.Seek(0);
  std::unique_ptr<TStreamable> object = stream.Get();
  EXPECT_EQ(stream.Status(), stOk);
  auto* loaded = dynamic_cast<TView*>(object.get());
  // `object` still owns what was read here and frees it. It gives up ownership only after the cast
  // has succeeded, so nothing leaks either way.
  if (loaded == nullptr) return nullptr;
  (void)object.release();
  return std::unique_ptr<TView>(loaded);
}

void ExpectSameMenu(const TMenu& a, const TMenu& b) {
  // Fatal, because the loop below indexes both lists by the length of the first.
  ASSERT_EQ(a.items.size(), b.items.size());
  EXPECT_EQ(a.deflt, b.deflt);
  for (std::size_t i = 0; i < a.items.size(); ++i) {
    SCOPED_TRACE(a.items[i].name);
    const TMenuItem& x = a.items[i];
    const TMenuItem& y = b.items[i];
    EXPECT_EQ(x.name, y.name);
    EXPECT_EQ(x.command, y.command);
    EXPECT_EQ(x.keyCode, y.keyCode);
    EXPECT_EQ(x.helpCtx, y.helpCtx);
    EXPECT_EQ(x.param, y.param);
    EXPECT_EQ(x.disabled, y.disabled);
    // Has to stop here on a mismatch, since the recursion below dereferences both submenus.
    ASSERT_EQ(x.subMenu != nullptr, y.subMenu != nullptr);
    if (x.subMenu) ExpectSameMenu(*x.subMenu, *y.subMenu);
  }
}

TEST(MenuStreamTest, ReloadedBarLooksAndWorksTheSame) {
  auto make = [](TRect r) {
    auto menu = MakeMenu();
    // Values that MakeMenu does not set, so a field lost in the stream shows up as a difference.
    menu->items[0].subMenu->items[2].disabled = true;
    menu->items[1].subMenu->items[0].helpCtx = 7;
    menu->items[0].subMenu->deflt = 4;
    return std::make_unique<TMenuBar>(r, std::move(menu));
  };
  std::unique_ptr<TMenuBar> original = make(TRect(0, 0, 30, 1));
  std::unique_ptr<TView> loaded = RoundTrip(*original);
  auto* bar = dynamic_cast<TMenuBar*>(loaded.get());
  ASSERT_NE(bar, nullptr);
  ExpectSameMenu(*original->Menu(), *bar->Menu());
  EXPECT_EQ(bar->GetBounds(), original->GetBounds());
  EXPECT_EQ(bar->options, original->options);

  // The same script on the original and on the reloaded bar.
  const auto run = [&](std::unique_ptr<TView> view) {
    // std::function needs a copyable callable, and a lambda holding a unique_ptr is not one, so
    // the pointer is shared. The factory gives the bar away and can therefore work only once.
    auto holder = std::make_shared<std::unique_ptr<TView>>(std::move(view));
    Fixture f(30, 13, MakeStatus, [holder](TRect r) {
      (*holder)->Locate(r);
      return std::move(*holder);
    });
    f.Shot();
    f.term.PushKey(kbAltF);
    f.Shot();
    // deflt is 4, so Enter picks Save and not the first entry.
    f.term.PushKey(kbEnter);  // the default entry, Save
    f.term.Click(9, 0);
    f.Shot();
    f.term.PushKey(kbEnter);
    f.term.PushKey(kbF3);
    f.Run();
    // The results are copied out because the fixture ends with this lambda.
    return std::make_pair(f.shots, f.app.commands);
  };
  const auto before = run(make(TRect(0, 0, 30, 1)));
  // Moves the loaded bar away; `bar` must not be used from here on.
  const auto after = run(std::move(loaded));
  EXPECT_EQ(before.first, after.first);
  EXPECT_EQ(before.second, after.second);
  // Fixes the actual commands, so two runs that fail in the same way do not pass as equal.
  EXPECT_EQ(after.second, (std::vector<TCommand>{cmSave, cmHelpScreen, cmOpen}));
}

TEST(MenuStreamTest, BoxAndPopupReload) {
  TMenuBox box(TRect(3, 2, 40, 20), NewMenu(NewItem("~A~", cmOpen, kbF3, "F3"), NewLine()));
  std::unique_ptr<TView> a = RoundTrip(box);
  ASSERT_NE(dynamic_cast<TMenuBox*>(a.get()), nullptr);
  // A box must come back as a plain box, not as the popup type.
  EXPECT_EQ(dynamic_cast<TMenuPopup*>(a.get()), nullptr);
  EXPECT_EQ(a->GetBounds(), box.GetBounds());
  EXPECT_TRUE(a->GetState(sfShadow));
  ExpectSameMenu(*box.Menu(), *static_cast<TMenuBox*>(a.get())->Menu());

  auto held_popup = std::make_unique<TMenuPopup>(TRect(0, 0, 40, 20), NewMenu(NewItem("~B~", cmSave)));

  TMenuPopup& popup = *held_popup;
  std::unique_ptr<TView> b = RoundTrip(popup);
  auto* p = dynamic_cast<TMenuPopup*>(b.get());
  ASSERT_NE(p, nullptr);
  ExpectSameMenu(*popup.Menu(), *p->Menu());
}

TEST(MenuStreamTest, DamagedTreesLoadWithoutHarm) {
  RegisterMenus();
  TMemoryStream whole;
  whole.Put(*MakeBar(TRect(0, 0, 30, 1)));
  const std::vector<std::uint8_t> bytes(whole.Bytes().begin(), whole.Bytes().end());
  // Cut anywhere: the status says so, and what was read whole is kept.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    // n stops one short of the full length, so each stream lacks at least its last byte; n = 0
    // covers the empty one.
    TMemoryStream cut(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(n)));
    std::unique_ptr<TStreamable> object = cut.Get();
    EXPECT_NE(cut.Status(), stOk) << n;
  }

  // Submenus nested deeper than the limit.
  std::unique_ptr<TMenu> deep = NewMenu(NewItem("~Z~", cmOpen));
  // Each turn wraps the tree in one more menu, so it ends kMaxMenuDepth + 1 levels deep, one
  // beyond the limit.
  for (int i = 0; i < TMenuView::kMaxMenuDepth; ++i) deep = NewMenu(NewSubMenu("~S~ub", std::move(deep)));
  TMemoryStream nested;
  nested.Put(TMenuBar(TRect(0, 0, 10, 1), std::move(deep)));
  nested.Seek(0);
  (void)nested.Get();
  EXPECT_EQ(nested.Status(), stError);

  // A flag byte that is neither 0 nor 1.
  std::vector<std::uint8_t> bad = bytes;
  // On an empty vector size() - 1 would wrap round to a huge index.
  ASSERT_FALSE(bad.empty());
  // That entry is Help, which has no submenu.
  bad[bad.size() - 1] = 2;  // the last entry's "submenu follows" byte
  TMemoryStream flagged(bad);
  (void)flagged.Get();
  EXPECT_EQ(flagged.Status(), stError);
}

}  // namespace
