// The trace of the terminal's input: what it writes reads back item for
// item, its file is its owner's alone, and a link in its place is refused.

#include "tv/terminal/input_trace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_dir.h"

namespace {

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(InputTraceTest, WhatIsRecordedReadsBackAndOnlyItsOwnerMayReadIt) {
  TempDir dir("rollkit-trace");
  const std::string path = (dir.Path() / "t.trace").string();
  {
    // The path already holds a file that others may read, its mode set by chmod so that the umask
    // has no say. The mode check below thus covers a path that is taken when Open is called.
    std::ofstream old(path);
    old << "an older file\n";
  }
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  std::string error;
  {
    // The trace is gone at the end of this block, so the file is examined when nothing more can be
    // written to it.
    std::unique_ptr<TInputTrace> trace = TInputTrace::Open(path, error);
    ASSERT_TRUE(trace) << error;
    trace->EscDelay(25);
    trace->Argument("PERIOD1.RST");
    trace->Size({80, 25});
    trace->Size({80, 25});  // unchanged: not recorded again
    // The length is given because the bytes hold a NUL: from the literal alone the string would
    // end after 4 bytes instead of 6.
    trace->Input(0, std::string("\x1b[6~\0\xff", 6));
    trace->Expire(0);
    trace->AutoRepeat(0);
    trace->Drop(0, "");
    trace->Size({100, 30});
  }
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  TTrace trace;
  ASSERT_TRUE(ParseTrace(ReadAll(path), trace, error)) << error;
  EXPECT_EQ(trace.esc_delay_ms, 25);
  EXPECT_EQ(trace.arguments, std::vector<std::string>{"PERIOD1.RST"});
  // Seven calls from the first Size on give six items, as the repeated 80 by 25 leaves none. The
  // Esc delay and the argument have fields of their own.
  ASSERT_EQ(trace.items.size(), 6u);
  EXPECT_EQ(trace.items[0].kind, TTraceItem::Kind::Size);
  EXPECT_EQ(trace.items[0].size, (TPoint{80, 25}));
  EXPECT_EQ(trace.items[1].kind, TTraceItem::Kind::Input);
  EXPECT_EQ(trace.items[1].bytes, std::string("\x1b[6~\0\xff", 6));
  EXPECT_EQ(trace.items[2].kind, TTraceItem::Kind::Expire);
  EXPECT_EQ(trace.items[3].kind, TTraceItem::Kind::AutoRepeat);
  EXPECT_EQ(trace.items[4].kind, TTraceItem::Kind::Drop);
  EXPECT_EQ(trace.items[4].bytes, "");
  EXPECT_EQ(trace.items[5].size, (TPoint{100, 30}));

  const std::string link = (dir.Path() / "link.trace").string();
  // The link leads to the valid trace just written, so a missing target cannot be what makes Open
  // fail.
  ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
  EXPECT_FALSE(TInputTrace::Open(link, error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(TInputTrace::Open((dir.Path() / "no-such-dir" / "t").string(), error));
}

}  // namespace
