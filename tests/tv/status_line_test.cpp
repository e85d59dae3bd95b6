/*
 * Checks the status line through a scripted application: a fixture builds the line on the last
 * screen row, the test queues keys, mouse events, screen shots and callbacks, and Run plays them
 * in that order. Results are read afterwards from the recorded shots, colour attributes and
 * commands. The last test also sends a line through a stream and compares its behaviour with that
 * of a line built directly.
 */
#include "tv/status_line.h"

#include <gtest/gtest.h>

#include "menu_fixture.h"
#include "tv/menu.h"
#include "tv/stream/memory_stream.h"
#include "tv/stream/stream.h"

namespace {

using menu_test::Fixture;

constexpr TCommand cmHelpScreen = 106;
constexpr TCommand cmOpen = 31;

// Builds a line with one definition whose context range is left at its defaults. The tildes
// enclose the part drawn as the hot key and take no column themselves.
std::unique_ptr<TView> MakeStatus(TRect r) {
  TStatusDef def;
  def.items = {
      {"~F10~ Menu", kbF10, cmMenu},
      {"~F1~ Help", kbF1, cmHelpScreen},
      {"~Alt-X~ Exit", kbAltX, cmQuit},
      {"~F3~ Open", kbF3, cmOpen},
      {"", kbF4, cmOpen},  // bound but not shown
  };
  return std::make_unique<TStatusLine>(r, std::vector<TStatusDef>{def});
}

struct StatusFixture : Fixture {
  StatusFixture() : Fixture(40, 4, MakeStatus, nullptr) {}
};

// The last row as it should read with the four shown items; the four items
// take exactly the 40 columns.
constexpr const char* kLine = " F10 Menu  F1 Help  Alt-X Exit  F3 Open \n";

TEST(StatusLineTest, ShowsItemsWithHotPartsAndGreysDisabledOnes) {
  StatusFixture f;
  f.Shot();
  // The command is switched inside the script, between two shots, so the same line has to be
  // redrawn in the new state without being built again.
  f.At([] { TView::DisableCommand(cmOpen); });
  f.Shot();
  f.At([] { TView::EnableCommand(cmOpen); });
  f.Shot();
  f.Run();

  ASSERT_EQ(f.shots.size(), 3u);
  EXPECT_EQ(Fixture::Rows(f.shots[0], 3, 4), kLine);
  // Black on grey, the keys red: " F10" is blank, 3 hot cells, " Menu  " ...
  EXPECT_EQ(Fixture::Rows(f.attrs[0], 3, 4), "70*1 74*3 70*7 74*2 70*7 74*5 70*7 74*2 70*6\n");
  // Disabled, the whole item (blanks, key and text) is dark grey.
  EXPECT_EQ(Fixture::Rows(f.shots[1], 3, 4), kLine);
  // The grey run is 9 cells and the run before it shrinks from 7 to 6, because the blank in front
  // of F3 belongs to the disabled item.
  EXPECT_EQ(Fixture::Rows(f.attrs[1], 3, 4), "70*1 74*3 70*7 74*2 70*7 74*5 70*6 78*9\n");
  EXPECT_EQ(f.attrs[2], f.attrs[0]);
}

TEST(StatusLineTest, KeysIssueEnabledCommandsOnly) {
  struct Case {
    const char* name;
    TKeyCode key;
    bool open_enabled;
    std::vector<TCommand> expected;
  };
  // An item with empty text has no place on the line but its key still works, and disabling its
  // command silences that key as well. An empty list means that no command reached the
  // application.
  const Case cases[] = {
      {"shown item", kbF1, true, {cmHelpScreen}},
      {"hidden item", kbF4, true, {cmOpen}},
      {"disabled item", kbF3, false, {}},
      {"disabled hidden item", kbF4, false, {}},
      {"unbound key", kbF7, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StatusFixture f;
    if (!c.open_enabled) TView::DisableCommand(cmOpen);
    f.term.PushKey(c.key);
    f.Run();
    EXPECT_EQ(f.app.commands, c.expected);
  }
}

TEST(StatusLineTest, MouseIssuesTheCommandOfTheItemReleasedOn) {
  struct Case {
    const char* name;
    std::function<void(Fixture&)> script;
    std::vector<TCommand> expected;
  };
  // An item covers its text plus one blank on either side, which puts F10 at columns 0 to 9, F1 at
  // 10 to 18, Alt-X at 19 to 30 and F3 at 31 to 39. Hence 13 is inside F1, 10 is its leading blank
  // and 35 is inside F3. Row 3 is the line itself, row 1 is above it.
  const Case cases[] = {
      {"click", [](Fixture& f) { f.term.Click(13, 3); }, {cmHelpScreen}},
      {"click on the blank before an item", [](Fixture& f) { f.term.Click(10, 3); }, {cmHelpScreen}},
      {"drag from one item to another",
       [](Fixture& f) {
         f.term.Drag({13, 3}, {35, 3});
       },
       {cmOpen}},
      {"drag off the line",
       [](Fixture& f) {
         f.term.Drag({13, 3}, {13, 1});
       },
       {}},
      {"click on a disabled item",
       [](Fixture& f) {
         f.At([] { TView::DisableCommand(cmOpen); });
         f.term.Click(35, 3);
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StatusFixture f;
    c.script(f);
    f.Run();
    EXPECT_EQ(f.app.commands, c.expected);
  }
}

TEST(StatusLineTest, PressedItemShowsSelectedUntilRelease) {
  StatusFixture f;
  // Press and release are pushed separately so that a shot can be taken while the button is down.
  f.term.PushMouse(evMouseDown, {13, 3});
  f.Shot();
  f.term.PushMouse(evMouseUp, {13, 3});
  f.Shot();
  f.Run();
  ASSERT_EQ(f.shots.size(), 2u);
  // " F1 Help " on green while the button is held, red key on green.
  EXPECT_EQ(Fixture::Rows(f.attrs[0], 3, 4), "70*1 74*3 70*6 20*1 24*2 20*6 70*1 74*5 70*7 74*2 70*6\n");
  EXPECT_EQ(Fixture::Rows(f.attrs[1], 3, 4), "70*1 74*3 70*7 74*2 70*7 74*5 70*7 74*2 70*6\n");
}

TEST(StatusLineTest, PicksTheDefinitionOfTheHelpContext) {
  // The first definition covers contexts 1 to 9 and the second keeps the default range. The
  // fixture's context is outside 1 to 9, so the second is chosen even though it comes later.
  std::vector<TStatusDef> defs(2);
  defs[0].min = 1;
  defs[0].max = 9;
  defs[0].items = {{"~F2~ Other", kbF2, cmOpen}};
  defs[1].items = {{"~F1~ Help", kbF1, cmHelpScreen}};
  Fixture f(
      20, 3, [&](TRect r) { return std::make_unique<TStatusLine>(r, defs); }, nullptr);
  f.Shot();
  // F2 belongs to the definition that was not chosen, so it must issue nothing; the F1 after it
  // shows that the line does respond to keys.
  f.term.PushKey(kbF2);
  f.term.PushKey(kbF1);
  f.Run();
  EXPECT_EQ(Fixture::Rows(f.shots[0], 2, 3), " F1 Help            \n");
  EXPECT_EQ(f.app.commands, std::vector<TCommand>{cmHelpScreen});
}

TEST(StatusLineTest, ReloadedLineLooksAndWorksTheSame) {
  // The types must be registered before Put and Get, which go by the registered type numbers.
  RegisterMenus();
  std::vector<TStatusDef> defs(2);
  defs[0].min = 5;
  defs[0].max = 9;
  defs[0].items = {{"~F2~ Other", kbF2, cmOpen}};
  defs[1].items = {{"~F1~ Help", kbF1, cmHelpScreen}, {"~F3~ Open", kbF3, cmOpen}, {"", kbF4, cmQuit}};
  TMemoryStream stream;
  stream.Put(TStatusLine(TRect(0, 24, 80, 25), defs));
  ASSERT_EQ(stream.Status(), stOk);
  const std::vector<std::uint8_t> bytes(stream.Bytes().begin(), stream.Bytes().end());
  stream.Seek(0);
  std::unique_ptr<TStreamable> object = stream.Get();
  ASSERT_EQ(stream.Status(), stOk);
  auto* line = dynamic_cast<TStatusLine*>(object.get());
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->GetBounds(), TRect(0, 24, 80, 25));
  ASSERT_EQ(line->Defs().size(), 2u);
  for (std::size_t d = 0; d < 2; ++d) {
    EXPECT_EQ(line->Defs()[d].min, defs[d].min);
    EXPECT_EQ(line->Defs()[d].max, defs[d].max);
    // The sizes are asserted, not just expected, because the loop below indexes both lists by the
    // same number.
    ASSERT_EQ(line->Defs()[d].items.size(), defs[d].items.size());
    for (std::size_t i = 0; i < defs[d].items.size(); ++i) {
      EXPECT_EQ(line->Defs()[d].items[i].text, defs[d].items[i].text);
      EXPECT_EQ(line->Defs()[d].items[i].keyCode, defs[d].items[i].keyCode);
      EXPECT_EQ(line->Defs()[d].items[i].command, defs[d].items[i].command);
    }
  }

  const auto run = [](std::unique_ptr<TView> view) {
    // A lambda that held the unique_ptr itself could not be copied. The shared holder keeps it
    // copyable and lets its const call operator move the view out. The factory can therefore
    // deliver the view once; afterwards the holder is empty.
    auto holder = std::make_shared<std::unique_ptr<TView>>(std::move(view));
    Fixture f(
        30, 3,
        [holder](TRect r) {
          (*holder)->Locate(r);
          // The view was made for row 24 of an 80 column screen, so it has been moved to the
          // bounds of this small screen before it is handed over.
          return std::move(*holder);
        },
        nullptr);
    f.At([] { TView::DisableCommand(cmOpen); });
    f.Shot();
    // F3 is disabled and yields nothing; F1 and the click at column 2 of the last row both yield
    // the help command, hence two of them in the expected list.
    f.term.PushKey(kbF3);
    f.term.PushKey(kbF1);
    f.term.Click(2, 2);
    f.Run();
    return std::make_pair(f.shots, f.app.commands);
  };
  (void)object.release();
  // line points to the object that the released pointer owned, so this unique_ptr becomes its one
  // owner. Without the release it would be deleted twice.
  const auto after = run(std::unique_ptr<TView>(line));
  const auto before = run(std::make_unique<TStatusLine>(TRect(0, 24, 80, 25), defs));
  EXPECT_EQ(before, after);
  EXPECT_EQ(after.second, (std::vector<TCommand>{cmHelpScreen, cmHelpScreen}));

  // A stream cut anywhere loads without harm and says so.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    TMemoryStream cut(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(n)));
    (void)cut.Get();
    // n stops one short of the full length, so each prefix lacks at least the last byte; n = 0
    // already fails at the type number.
    EXPECT_NE(cut.Status(), stOk) << n;
  }
}

}  // namespace
