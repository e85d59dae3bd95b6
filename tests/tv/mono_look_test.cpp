// The monochrome look tells apart what colour shows otherwise: hot letters,
// the focused control and greyed entries.

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "tv/button.h"
#include "tv/cluster.h"
#include "tv/desktop.h"
#include "tv/dialog.h"
#include "tv/list_box.h"
#include "tv/menu.h"
#include "tv/menu_fixture.h"
#include "tv/program.h"
#include "tv/stream/string_collection.h"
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

// How a terminal that cannot dim (a VT100) shows an attribute of the
// monochrome look: any background is reverse video, a bright foreground
// bold, a blue one underlined, and dim is plain.
std::string LookWithoutDim(std::uint8_t attr) {
  const int fg = attr & 0x0F;
  std::string look = (attr & 0x70) != 0 ? "reverse" : "plain";
  if (fg > 8) look += " bold";
  if ((fg & 7) == 1) look += " underline";
  return look;
}

TEST(MonoLook, TheFocusIsReverseOrBoldAndNothingGreyedLooksLikeItWithoutDim) {
  constexpr TCommand cmAdd = 400, cmEdit = 401, cmDelete = 402, cmSave = 403, cmNew = 404, cmGone = 405;
  const auto menu_bar = [](TRect r) -> std::unique_ptr<TView> {
    return std::make_unique<TMenuBar>(
        r, NewMenu(NewSubMenu("~F~ile", NewMenu(NewItem("~N~ew", cmNew), NewItem("~G~one", cmGone)))));
  };
  menu_test::Fixture f(80, 25, nullptr, menu_bar);
  f.term.SetColorMode(TColorMode::Mono);
  TStringCollection names(45, 15);
  names.Insert("Able, Ann");
  auto d = std::make_unique<TDialog>(TRect(0, 0, 70, 20), "Roster");
  auto* list = d->Insert(std::make_unique<TListBox>(TRect(2, 5, 60, 10), 2, nullptr));
  list->NewList(&names);
  d->Insert(std::make_unique<TButton>(TRect(3, 2, 13, 4), "~A~dd", cmAdd, bfNormal));
  auto* edit = d->Insert(std::make_unique<TButton>(TRect(18, 2, 28, 4), "~E~dit", cmEdit, bfNormal));
  auto* erase = d->Insert(std::make_unique<TButton>(TRect(33, 2, 43, 4), "~D~elete", cmDelete, bfNormal));
  auto* save = d->Insert(std::make_unique<TButton>(TRect(48, 2, 58, 4), "~S~ave", cmSave, bfDefault));
  d->Insert(
      std::make_unique<TRadioButtons>(TRect(3, 11, 30, 13), std::vector<std::string>{"~P~lain", "~D~ata"}));
  save->Select();
  Desktop->Insert(std::move(d));
  for (TCommand command : {cmEdit, cmDelete, cmGone}) TView::DisableCommand(command);

  struct Seen {
    std::string what;
    std::uint8_t focused;
    std::vector<std::uint8_t> greyed;
  };
  std::vector<Seen> seen;
  // What the screen shows just right of the cursor (the focused thing's
  // second cell, past a hot letter), and at the greyed buttons' labels and
  // the greyed cells given.
  const auto look = [&](std::string what, std::vector<TButton*> buttons, std::vector<TPoint> cells = {}) {
    f.term.PushCall([&f, &seen, what, buttons, cells]() mutable {
      for (TButton* b : buttons) cells.push_back(b->MakeGlobal(b->cursor));
      Seen s{what, f.term.AttrAt(f.term.Cursor().x + 1, f.term.Cursor().y), {}};
      for (TPoint p : cells) s.greyed.push_back(f.term.AttrAt(p.x, p.y));
      seen.push_back(s);
    });
  };
  look("the focused button", {edit, erase});
  f.term.PushKey(kbTab);
  look("the focused radio button", {edit, erase});
  f.term.PushKey(kbTab);
  look("the list's focused name", {edit, erase});
  f.term.PushEvent(TEvent::Command(cmMenu));
  look("the highlighted title", {edit, erase});
  f.term.PushKey(kbDown);
  // The box stands under the title: its second entry, greyed, on row 3.
  look("the highlighted entry", {edit, erase}, {{3, 3}});
  f.term.PushKey(kbEsc);
  f.term.PushKey(kbEsc);
  // A button whose command goes while it has the focus stays the focused
  // one to see.
  f.term.PushCall([&] {
    TView::EnableCommand(cmEdit);
    Message(Desktop, evBroadcast, cmCommandSetChanged, nullptr);
    edit->Select();
    TView::DisableCommand(cmEdit);
  });
  f.term.PushEvent(TEvent{});
  look("a greyed button with the focus", {erase});
  f.Run();

  ASSERT_EQ(seen.size(), 6u);
  for (const Seen& s : seen) {
    const std::string focused = LookWithoutDim(s.focused);
    EXPECT_TRUE(focused.starts_with("reverse") || focused.find("bold") != std::string::npos)
        << s.what << ": " << focused;
    for (std::uint8_t g : s.greyed) EXPECT_NE(LookWithoutDim(g), focused) << s.what << ", a greyed one";
  }
}

}  // namespace
