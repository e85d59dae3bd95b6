// Drawing: clipping to owners, shadows, the desktop and window frames.

#include <gtest/gtest.h>

#include <memory>

#include "tv/desktop.h"
#include "tv/program.h"
#include "tv/terminal/memory_terminal.h"
#include "tv/window.h"

namespace {

// A view that fills itself with one letter.
class Fill : public TView {
 public:
  Fill(const TRect& r, char c) : TView(r), c_(c) {}
  void Draw() override {
    TDrawBuffer b;
    b.MoveChar(0, static_cast<std::uint8_t>(c_), 0x1E, size.x);
    WriteLine(0, 0, size.x, size.y, b);
  }

 private:
  char c_;
};

struct Screen {
  MemoryTerminal term;
  TApplication app;
  Screen(int w, int h) : term(w, h), app(term) { app.InitViews(); }
  std::string Show() {
    app.Flush();
    return term.Dump();
  }
};

TEST(ViewDrawing, ChildrenAreClippedToTheirOwners) {
  Screen s(12, 6);
  auto group = std::make_unique<TGroup>(TRect(2, 1, 8, 4));
  // Reaches past the group on every side.
  group->Insert(std::make_unique<Fill>(TRect(-3, -1, 10, 2), 'x'));
  group->Insert(std::make_unique<Fill>(TRect(4, 2, 9, 9), 'y'));
  Desktop->Insert(std::move(group));
  EXPECT_EQ(s.Show(),
            "░░░░░░░░░░░░\n"
            "░░xxxxxx░░░░\n"
            "░░xxxxxx░░░░\n"
            "░░░░░░yy░░░░\n"
            "░░░░░░░░░░░░\n"
            "░░░░░░░░░░░░\n");
}

TEST(ViewDrawing, ShadowDarkensRightAndBelowWithinTheOwner) {
  Screen s(10, 5);
  auto* v = Desktop->Insert(std::make_unique<Fill>(TRect(1, 1, 5, 3), 'a'));
  v->state |= sfShadow;
  s.Show();
  EXPECT_EQ(s.term.Row(1), "░aaaa░░░░░");
  EXPECT_EQ(s.term.Row(2), "░aaaa░░░░░");
  // Two columns on the right from the second row down, one row below from
  // the third column on.
  for (TPoint p : {TPoint{5, 2}, TPoint{6, 2}, TPoint{5, 3}, TPoint{6, 3}, TPoint{3, 3}, TPoint{4, 3}})
    EXPECT_EQ(s.term.AttrAt(p.x, p.y), kShadowAttribute) << p.x << "," << p.y;
  for (TPoint p : {TPoint{5, 1}, TPoint{2, 3}, TPoint{7, 2}, TPoint{1, 1}})
    EXPECT_NE(s.term.AttrAt(p.x, p.y), kShadowAttribute) << p.x << "," << p.y;
  // The shadow keeps the characters under it.
  EXPECT_EQ(s.term.CellAt(5, 2).ch, 0xB0);
}

TEST(ViewDrawing, WindowFrameShowsTitleCloseIconAndActiveLook) {
  Screen s(24, 8);
  auto* back =
      static_cast<TWindow*>(Desktop->Insert(std::make_unique<TWindow>(TRect(0, 0, 20, 5), "Back", 1)));
  Desktop->Insert(std::make_unique<TWindow>(TRect(3, 2, 23, 7), "Front", 2));
  // The front window is active (double line, icons); the back one passive.
  EXPECT_EQ(s.Show(),
            "┌────── Back ──────┐░░░░\n"
            "│                  │░░░░\n"
            "│  ╔═[■]═ Front ══[↑]═╗░\n"
            "│  ║                  ║░\n"
            "└──║                  ║░\n"
            "░░░║                  ║░\n"
            "░░░╚══════════════════╝░\n"
            "░░░░░░░░░░░░░░░░░░░░░░░░\n");
  back->Select();  // comes to the top
  s.Show();
  EXPECT_EQ(s.term.Row(0), "╔═[■]══ Back ══[↑]═╗░░░░");
  EXPECT_EQ(s.term.Row(2), "║                  ║──┐░");
}

// A window's note ("23 names") sits at the right of its top line, a frame
// line away from the title and the corner; where it would touch the title it
// is left out, and the title stays where it was.
TEST(ViewDrawing, TheFrameNoteGivesWayBeforeTheTitle) {
  struct Noted : TWindow {
    using TWindow::TWindow;
    std::string FrameNote() const override { return "23 names"; }
  };
  struct Case {
    int width;
    const char* top;
  };
  const Case cases[] = {
      {32, "╔═[■]═══════ Title ═ 23 names ═╗░░"},
      {31, "╔═[■]═══════ Title ═══════════╗░░"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    Screen s(c.width + 2, 5);
    auto window = std::make_unique<Noted>(TRect(0, 0, c.width, 3), "Title", 0);
    window->flags = wfMove | wfClose;
    Desktop->Insert(std::move(window));
    s.Show();
    EXPECT_EQ(s.term.Row(0), c.top);
  }
}

}  // namespace
