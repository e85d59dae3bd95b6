// The program's event loop on the memory terminal: input that has come
// already is handled before a frame is shown, and input waiting when a
// question opens can be dropped, the program's own held event with it.

#include <gtest/gtest.h>

#include <string>

#include "tv/commands.h"
#include "tv/program.h"
#include "tv/terminal/memory_terminal.h"

namespace {

// Counts the keys that reach the program.
class CountingProgram : public TProgram {
 public:
  explicit CountingProgram(Terminal& terminal) : TProgram(terminal) { InitViews(); }
  void HandleEvent(TEvent& event) override {
    if (event.what == evKeyDown) ++keys;
    TProgram::HandleEvent(event);
  }
  int keys = 0;
};

TEST(EventLoopTest, KeysThatCameTogetherShareOneFrame) {
  struct Case {
    const char* name;
    bool together;
    std::size_t most_frames;
  };
  for (const Case& c : {Case{"typed apart", false, 11}, Case{"in one read", true, 2}}) {
    SCOPED_TRACE(c.name);
    MemoryTerminal term(40, 10);
    CountingProgram program(term);
    std::size_t before = 0;
    term.PushCall([&] { before = program.FramesShown(); });
    for (int i = 0; i < 10; ++i) {
      if (c.together) {
        term.PushTypeAhead("x");
      } else {
        term.PushKey('x');
      }
    }
    std::size_t after = 0;
    term.PushCall([&] { after = program.FramesShown(); });
    term.PushEvent(TEvent::Command(cmQuit));
    program.Run();
    EXPECT_EQ(program.keys, 10);
    EXPECT_LE(after - before, c.most_frames);
    EXPECT_GE(after - before, c.together ? 1u : 10u);
  }
}

TEST(EventLoopTest, DroppingPendingInputDropsAHeldKeyButNotACommand) {
  MemoryTerminal term(40, 10);
  CountingProgram program(term);
  program.PutEvent(TEvent::Key('y'));
  program.DropPendingInput();
  program.PutEvent(TEvent::Command(cmQuit));
  program.DropPendingInput();
  term.PushTypeAhead("abc");
  program.DropPendingInput();
  program.Run();  // the held cmQuit ends it
  EXPECT_EQ(program.keys, 0);
  EXPECT_EQ(term.Drops(), 3);
}

// Input read while a command keeps the program busy is kept for the loop,
// in order, unless the key looked for is among it: what came before that
// key goes with it, and what comes after it stays in the terminal.
TEST(EventLoopTest, InputReadMeanwhileIsKeptUnlessTheKeyLookedForCame) {
  MemoryTerminal term(40, 10);
  CountingProgram program(term);
  auto next_key = [&program] {
    TEvent event;
    program.GetEvent(event);
    return event.what == evKeyDown ? static_cast<char>(event.keyDown.keyCode & 0xFF) : '?';
  };
  term.PushKey('a');
  term.PushResize(30, 8);
  term.PushKey('b');
  EXPECT_FALSE(program.KeyPressedMeanwhile(kbEsc));
  EXPECT_EQ(program.size.x, 30);
  term.PushKey('c');
  EXPECT_EQ(next_key(), 'a');
  EXPECT_EQ(next_key(), 'b');
  EXPECT_EQ(next_key(), 'c');

  term.PushKey('d');
  term.PushKey(kbEsc);
  term.PushKey('e');
  EXPECT_TRUE(program.KeyPressedMeanwhile(kbEsc));
  EXPECT_EQ(term.ScriptLeft(), 1u);
  EXPECT_EQ(next_key(), 'e');
}

}  // namespace
