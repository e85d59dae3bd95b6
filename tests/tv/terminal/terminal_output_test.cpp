// What the terminal's output sends for a screen, written to a pipe: a first
// frame in full, then only the cells that changed, the cursor moved and
// shaped; and a capability's padding as the line needs it.

#include "tv/terminal/terminal_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace {

// The capabilities of an ANSI terminal, as its description would give them.
TCapabilities AnsiCapabilities() {
  TCapabilities caps;
  caps.cup = "\x1b[%i%p1%d;%p2%dH";
  caps.cuf = "\x1b[%p1%dC";
  caps.cr = "\r";
  caps.clear = "\x1b[H\x1b[2J";
  caps.sgr0 = "\x1b[m";
  caps.bold = "\x1b[1m";
  caps.setaf = "\x1b[3%p1%dm";
  caps.setab = "\x1b[4%p1%dm";
  caps.civis = "\x1b[?25l";
  caps.cnorm = "\x1b[?25h";
  caps.cvvis = "\x1b[?12;25h";
  caps.auto_margin = true;
  caps.wraps_late = true;
  return caps;
}

class OutputTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(fds_), 0);
    fcntl(fds_[0], F_SETFL, O_NONBLOCK);
  }
  void TearDown() override {
    close(fds_[0]);
    close(fds_[1]);
  }
  std::string Sent() {
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = read(fds_[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    return out;
  }
  int fds_[2] = {-1, -1};
  TCapabilities caps_ = AnsiCapabilities();
  TGlyphTable glyphs_ = Utf8Glyphs();
};

TEST_F(OutputTest, SendsAFirstFrameWholeThenOnlyWhatChangedAndPlacesTheCursor) {
  TTerminalOutput out(fds_[1], caps_, glyphs_, TColorMode::Mono);
  out.SetSize({4, 2});
  TScreenBuffer screen(4, 2);
  screen.At(0, 0).ch = 0xC4;
  out.Show(screen, {0, 0}, TCursorShape::Hidden);
  const std::string first = Sent();
  EXPECT_EQ(first.substr(0, 10), "\x1b[m\x1b[H\x1b[2J");
  EXPECT_NE(first.find("─"), std::string::npos);
  EXPECT_EQ(first.substr(first.size() - 6), "\x1b[?25l");
  EXPECT_EQ(out.BytesWritten(), first.size());

  out.Show(screen, {0, 0}, TCursorShape::Hidden);
  EXPECT_EQ(Sent(), "") << "an unchanged frame sends nothing";

  screen.At(2, 1).ch = 'x';
  out.Show(screen, {3, 1}, TCursorShape::Underline);
  EXPECT_EQ(Sent(), "\x1b[2;3Hx\x1b[?25h");

  // A cursor outside the screen is hidden.
  out.Show(screen, {9, 9}, TCursorShape::Block);
  EXPECT_EQ(Sent(), "\x1b[?25l");

  // Once what the terminal shows is unknown, all is sent again.
  out.ForgetShown();
  out.Show(screen, {0, 0}, TCursorShape::Hidden);
  EXPECT_EQ(Sent().substr(0, 10), "\x1b[m\x1b[H\x1b[2J");
}

TEST(CapabilityTest, PaddingIsSentOnlyWhereTheLineNeedsIt) {
  struct Case {
    const char* capability;
    TPadding padding;
    std::string sent;
  };
  TPadding slow;
  slow.flow_control = false;
  slow.baud = 9600;
  TPadding flow = slow;
  flow.flow_control = true;
  TPadding dotted = slow;
  dotted.pad_byte = '.';
  TPadding flow_dotted = dotted;
  flow_dotted.flow_control = true;
  const Case cases[] = {
      {"a$<5>b", flow, "ab"},                          // flow control: no padding at all
      {"a$<5>b", slow, std::string("a\0\0\0\0b", 6)},  // 5 ms at 960 characters a second
      {"a$<10/>b", flow_dotted, "a.........b"},        // mandatory padding, before flow control
      {"a$<2.5*>b", dotted, "a..b"},
      {"a$<x>b", slow, "a$<x>b"},  // not a delay: text
      {"$<", slow, "$<"},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendCapability(out, c.capability, c.padding);
    EXPECT_EQ(out, c.sent) << c.capability;
  }
  std::string none;
  AppendCapability(none, nullptr, slow);
  EXPECT_EQ(none, "");
}

}  // namespace
