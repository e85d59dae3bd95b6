// The stream forms of the core views: a stored window reloads into one that
// draws the same.

#include <gtest/gtest.h>

#include <memory>

#include "tv/desktop.h"
#include "tv/frame.h"
#include "tv/program.h"
#include "tv/scroll_bar.h"
#include "tv/stream/memory_stream.h"
#include "tv/stream/stream.h"
#include "tv/terminal/memory_terminal.h"
#include "tv/window.h"

namespace {

TEST(ViewStream, AWindowWithFrameAndScrollBarReloadsTheSame) {
  RegisterViews();
  RegisterViews();  // a second registration changes nothing
  MemoryTerminal term(40, 12);
  TApplication app(term);
  app.InitViews();

  auto original = std::make_unique<TWindow>(TRect(2, 1, 30, 9), "Stored", 3);
  original->palette = TWindowPalette::Cyan;
  original->flags = wfMove | wfClose;
  TScrollBar* bar = original->StandardScrollBar(sbVertical | sbHandleKeyboard);
  bar->SetParams(5, 0, 10, 3, 1);
  TMemoryStream stream;
  stream.Put(original.get());
  ASSERT_EQ(stream.Status(), stOk);
  auto* shown = app.InsertWindow(std::move(original));
  app.Flush();
  const std::string before = term.Dump();
  const std::string before_colours = term.DumpAttributes();
  Desktop->Delete(shown);

  stream.Seek(0);
  std::unique_ptr<TStreamable> object = stream.Get();
  ASSERT_EQ(stream.Status(), stOk);
  auto* loaded = dynamic_cast<TWindow*>(object.get());
  ASSERT_NE(loaded, nullptr);
  (void)object.release();
  auto* again = app.InsertWindow(std::unique_ptr<TWindow>(loaded));
  EXPECT_EQ(again->title, "Stored");
  EXPECT_EQ(again->number, 3);
  ASSERT_NE(again->frame, nullptr);
  app.Flush();
  EXPECT_EQ(term.Dump(), before);
  EXPECT_EQ(term.DumpAttributes(), before_colours);
  EXPECT_TRUE(TView::CommandEnabled(cmClose));  // it behaves as a window with a close icon
}

TEST(ViewStream, AGroupHoldingSomethingElseIsAGetError) {
  RegisterViews();
  TMemoryStream stream;
  TGroup group(TRect(0, 0, 4, 4));
  group.Store(stream);
  // Claim one subview, then put a number that stands for no view.
  std::vector<std::uint8_t> bytes(stream.Bytes().begin(), stream.Bytes().end());
  TMemoryStream damaged;
  damaged.Write16(TGroup::kStreamType);
  damaged.Write(bytes.data(), bytes.size() - 4);
  damaged.WriteInt16(1);
  damaged.Write16(9999);
  damaged.Seek(0);
  std::unique_ptr<TStreamable> group_read = damaged.Get();
  EXPECT_NE(damaged.Status(), stOk);  // the reader of a resource gives nothing then
}

}  // namespace
