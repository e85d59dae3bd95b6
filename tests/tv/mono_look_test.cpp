// The monochrome look tells apart what colour shows otherwise: hot letters,
// the focused control and greyed entries.

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "tv/button.h"
#include "tv/desktop.h"
#include "tv/dialog.h"
#include "tv/program.h"
#include "tv/terminal/memory_terminal.h"

namespace {

TEST(MonoLook, FocusedGreyedAndHotLettersStayApart) {
  MemoryTerminal term(40, 12);
  term.SetColorMode(TColorMode::Mono);
  TApplication app(term);
  app.InitViews();
  auto dialog = std::make_unique<TDialog>(TRect(0, 0, 40, 10), "Mono");
  dialog->Insert(std::make_unique<TButton>(TRect(2, 2, 12, 4), "~G~reyed", 400, bfNormal));
  dialog->Insert(std::make_unique<TButton>(TRect(14, 2, 24, 4), "~P~lain", 401, bfNormal));
  dialog->Insert(std::make_unique<TButton>(TRect(26, 2, 36, 4), "~F~ocused", 402, bfNormal));
  TView::DisableCommand(400);
  auto* d = Desktop->Insert(std::move(dialog));
  d->Redraw();
  Message(d, evBroadcast, cmCommandSetChanged, nullptr);
  app.Flush();
  // The middle of each face, and the hot letter of the plain one.
  const std::uint8_t greyed = term.AttrAt(2 + 5, 2);
  const std::uint8_t plain = term.AttrAt(14 + 6, 2);
  const std::uint8_t focused = term.AttrAt(26 + 6, 2);
  std::uint8_t hot = 0;
  for (int x = 14; x < 24; ++x)
    if (term.CellAt(x, 2).ch == 'P') hot = term.AttrAt(x, 2);
  EXPECT_EQ(std::set<std::uint8_t>({greyed, plain, focused, hot}).size(), 4u)
      << std::hex << int(greyed) << " " << int(plain) << " " << int(focused) << " " << int(hot);
  // Only attributes the monochrome terminal can show.
  for (std::uint8_t a : {greyed, plain, focused, hot})
    EXPECT_TRUE(std::set<std::uint8_t>({0x07, 0x0F, 0x70, 0x78, 0x7F, 0x08, 0x01}).count(a)) << int(a);
}

}  // namespace
