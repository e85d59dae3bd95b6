// The terminal's input on a pipe and a manual clock: bytes become events in
// order, a lone Esc waits out its delay, a held button repeats, a hang-up is
// seen.

#include "tv/terminal/terminal_input.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace {

// Checks how TTerminalInput turns bytes and passing time into events, without real delays. The
// input holds a pointer to now_, and waiting moves that clock, so tests can compare exact times.
// Bytes arrive either through the pipe, for an input built on its read end, or through Feed on
// input_, which has no descriptor.
class InputTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(fds_), 0);
    input_.UseManualClock(&now_);
  }
  void TearDown() override {
    close(fds_[0]);
    if (fds_[1] >= 0) close(fds_[1]);
  }
  void Send(const std::string& bytes) {
    ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  // Waits as the terminal's Read does, until an event comes or `limit_ms` passes.
  bool Next(TEvent& event, int limit_ms = 1000) {
    // Decoded events go before button repeats. Each wait is cut to the time left, and one last
    // Take catches an event that became ready just at the limit.
    const std::int64_t end = now_ + limit_ms;
    while (now_ < end) {
      if (input_.Take(event) || input_.TakeAutoRepeat(event)) return true;
      input_.Wait(input_.WaitLimit(static_cast<int>(end - now_)), -1);
    }
    return input_.Take(event);
  }
  int fds_[2] = {-1, -1};
  std::int64_t now_ = 1000;
  TTerminalInput input_{-1};
};

TEST_F(InputTest, KeysComeInOrderAndALoneEscAfterItsDelay) {
  TTerminalInput input(fds_[0]);
  input.UseManualClock(&now_);
  input.SetEscDelay(40);
  Send("a\x1b[6~\x1b");
  ASSERT_TRUE(input.Wait(-1, -1));
  TEvent event;
  ASSERT_TRUE(input.Take(event));
  EXPECT_EQ(event.keyDown.keyCode, 'a');
  ASSERT_TRUE(input.Take(event));
  EXPECT_EQ(event.keyDown.keyCode, kbPgDn);
  EXPECT_FALSE(input.Take(event)) << "the Esc may begin a sequence";
  EXPECT_EQ(input.WaitLimit(-1), 40);
  const std::int64_t sent = now_;
  // No byte arrives, so the wait reports false, but the clock has moved 40 ms and the Esc now
  // counts as a key.
  EXPECT_FALSE(input.Wait(input.WaitLimit(-1), -1));
  ASSERT_TRUE(input.Take(event));
  EXPECT_EQ(event.keyDown.keyCode, kbEsc);
  EXPECT_EQ(now_ - sent, 40);

  close(fds_[1]);
  // Keeps TearDown from closing the descriptor a second time.
  fds_[1] = -1;
  input.Wait(-1, -1);
  EXPECT_TRUE(input.Closed());
}

TEST_F(InputTest, AHeldButtonRepeatsUntilItIsReleased) {
  input_.Feed("\x1b[<0;5;7M");
  TEvent event;
  ASSERT_TRUE(Next(event));
  EXPECT_EQ(event.what, evMouseDown);
  const std::int64_t pressed = now_;
  ASSERT_TRUE(Next(event));
  EXPECT_EQ(event.what, evMouseAuto);
  EXPECT_EQ(now_ - pressed, TTerminalInput::kAutoDelayMs);
  EXPECT_EQ(event.mouse.where, (TPoint{4, 6}));
  ASSERT_TRUE(Next(event));
  // Measured from the press: one initial delay, then one repeat interval.
  EXPECT_EQ(now_ - pressed, TTerminalInput::kAutoDelayMs + TTerminalInput::kAutoRepeatMs);
  input_.Feed("\x1b[<0;5;7m");
  ASSERT_TRUE(Next(event));
  EXPECT_EQ(event.what, evMouseUp);
  EXPECT_FALSE(Next(event, 600));
}

}  // namespace
