#include "tv/terminal/memory_terminal.h"

#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

void Put(TScreenBuffer& screen, int x, int y, std::string_view cp437, std::uint8_t attr) {
  for (char c : cp437) screen.At(x++, y) = {static_cast<std::uint8_t>(c), attr};
}

TEST(MemoryTerminalTest, DumpsWhatWasShown) {
  MemoryTerminal term(6, 3);
  TScreenBuffer screen(8, 4);  // larger than the terminal: shown clipped
  Put(screen, 0, 0, "\xC9\xCD\xCD\xCD\xCD\xBB!!", 0x1F);
  Put(screen, 0, 1, "\xBA\x82t\xE9 \xBA", 0x1F);
  Put(screen, 1, 1, "\x82t\xE9", 0x70);
  Put(screen, 0, 2, "\xC8\xCD\xCD\xCD\xCD\xBC", 0x1F);
  term.Show(screen, {2, 1}, TCursorShape::Underline);

  EXPECT_EQ(term.Dump(),
            "╔════╗\n"
            "║étΘ ║\n"
            "╚════╝\n");
  EXPECT_EQ(term.DumpAttributes(),
            "1F*6\n"
            "1F*1 70*3 1F*2\n"
            "1F*6\n");
  EXPECT_EQ(term.Row(1), "║étΘ ║");
  EXPECT_EQ(term.Cursor(), (TPoint{2, 1}));
  EXPECT_EQ(term.CursorShape(), TCursorShape::Underline);
  EXPECT_EQ(term.LastChangedCells(), 18u);

  screen.At(4, 1) = {'x', 0x1F};
  term.Show(screen, {3, 2}, TCursorShape::Hidden);
  EXPECT_EQ(term.Row(1), "║étΘx║");
  EXPECT_EQ(term.LastChangedCells(), 1u);
  EXPECT_EQ(term.ShowCount(), 2);
  // A hidden cursor keeps its place; one placed off the screen is hidden
  // and stays where it was.
  EXPECT_EQ(term.Cursor(), (TPoint{3, 2}));
  term.Show(screen, {6, 1}, TCursorShape::Underline);
  EXPECT_EQ(term.Cursor(), (TPoint{3, 2}));
  EXPECT_EQ(term.CursorShape(), TCursorShape::Hidden);
}

TEST(MemoryTerminalTest, HandsOutTheScriptInOrder) {
  MemoryTerminal term(10, 4);
  term.PushText("Ab é€中\n");  // € is "EUR"; 中 has no form: refused with a beep
  term.PushBytes("\x1b[1;5D\x1bx\x1b");
  term.Click(3, 2);
  term.PushResize(20, 5);
  term.PushTerminate(SIGHUP);

  std::vector<TKeyCode> keys;
  for (int i = 0; i < 11; ++i) {
    const TInput in = term.Read(-1);
    ASSERT_EQ(in.kind, TInput::Kind::Event);
    keys.push_back(in.event.keyDown.keyCode);
  }
  EXPECT_EQ(keys, (std::vector<TKeyCode>{'A', 'b', kbSpace, 0x82, 'E', 'U', 'R', kbEnter, kbCtrlLeft, kbAltX,
                                         kbEsc}));
  EXPECT_EQ(term.Beeps(), 1);

  TInput down = term.Read(-1);
  EXPECT_EQ(down.event.what, evMouseDown);
  EXPECT_EQ(down.event.mouse.where, (TPoint{3, 2}));
  EXPECT_EQ(term.Read(-1).event.what, evMouseUp);

  EXPECT_EQ(term.Read(-1).kind, TInput::Kind::Resize);
  EXPECT_EQ(term.Size(), (TPoint{20, 5}));
  EXPECT_EQ(term.Row(4), std::string(20, ' '));

  const TInput end = term.Read(-1);
  EXPECT_EQ(end.kind, TInput::Kind::Terminate);
  EXPECT_EQ(end.signal, SIGHUP);
}

TEST(MemoryTerminalTest, ARunDryScriptEndsTheWaitingLoop) {
  MemoryTerminal term(10, 2);
  term.PushKey(kbF10);
  int calls = 0;
  term.PushCall([&] { ++calls; });
  // A loop like a modal view's: polls are answered, a wait on nothing fails.
  auto loop = [&] {
    for (;;) {
      (void)term.Read(0);
      (void)term.Read(-1);
    }
  };
  try {
    loop();
    FAIL() << "the loop did not end";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "MemoryTerminal: the script ran dry while the program waited for input");
  }
  EXPECT_EQ(calls, 1);

  // A loop that only polls ends as well.
  EXPECT_THROW(for (;;)(void) term.Read(0), std::runtime_error);

  // A hook may carry the script on.
  term.SetOnDry([&] { term.PushKey(kbEsc); });
  EXPECT_EQ(term.Read(-1).event.keyDown.keyCode, kbEsc);
}

}  // namespace
