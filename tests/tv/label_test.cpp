#include "tv/label.h"

#include <gtest/gtest.h>

#include <memory>

#include "tv/button.h"
#include "tv/dialog.h"
#include "tv/dialog_fixture.h"
#include "tv/input_line.h"

namespace {

// A 40 x 7 dialog: the label "~N~ame" at row 1 linked to the name field,
// the label " Choose your options" at row 3 linked to nothing, a second
// field at row 5, and a "~G~o" button; the second field has the focus.
struct Form {
  Form() {
    name = dialog.Insert(std::make_unique<TInputLine>(TRect(10, 1, 30, 2), 20));
    name_label = dialog.Insert(std::make_unique<TLabel>(TRect(2, 1, 9, 2), "~N~ame", name));
    dialog.Insert(std::make_unique<TLabel>(TRect(2, 3, 30, 4), " Choose your options", nullptr));
    go = dialog.Insert(std::make_unique<TButton>(TRect(30, 3, 38, 5), "~G~o", cmOK, bfNormal));
    other = dialog.Insert(std::make_unique<TInputLine>(TRect(10, 5, 30, 6), 20));
  }
  std::unique_ptr<TDialog> owned = std::make_unique<TDialog>(TRect(0, 0, 40, 7), "");
  TDialog& dialog = *owned;
  TInputLine* name;
  TLabel* name_label;
  TButton* go;
  TInputLine* other;
};

TEST(LabelTest, ShowsItsTextOneCellInAndLightsWithItsControl) {
  DialogFixture f(40, 7);
  Form form;
  std::string rows, dark, lit;
  f.At([&] {
    rows = f.Rows(1, 3);
    dark = f.Attrs(2, 1, 7);
  });
  f.terminal.PushKey(kbAltN);
  f.At([&] { lit = f.Attrs(2, 1, 7); });
  f.terminal.PushKey(kbEsc);
  Desktop->ExecView(form.owned);
  EXPECT_EQ(rows,
            "║  Name                                ║\n"
            "║                                      ║\n"
            "║   Choose your options          Go  ▄ ║\n");
  EXPECT_EQ(dark, "70 7E 70 70 70 70 70");
  EXPECT_EQ(lit, "7F 7E 7F 7F 7F 7F 7F");
}

TEST(LabelTest, ClickAndHotKeysFocusTheLinkedControl) {
  struct Case {
    const char* name;
    std::function<void(MemoryTerminal&)> script;
    bool name_focused;
    std::string_view other_text;
  };
  const Case cases[] = {
      {"Alt+letter", [](MemoryTerminal& t) { t.PushKey(kbAltN); }, true, ""},
      {"click", [](MemoryTerminal& t) { t.Click(4, 1); }, true, ""},
      // The field that has the focus takes letters as text.
      {"plain letter into a field", [](MemoryTerminal& t) { t.PushText("n"); }, false, "n"},
      {"plain letter from a button",
       [](MemoryTerminal& t) {
         t.Click(33, 3);
         t.PushKey(kbShiftTab);
         t.PushText("n");
       },
       true, ""},
      {"click on the label without a link", [](MemoryTerminal& t) { t.Click(6, 3); }, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DialogFixture f(40, 7);
    Form form;
    form.go->flags |= bfGrabFocus;
    form.go->command = 77;  // a click on it only moves the focus
    c.script(f.terminal);
    bool focused = false;
    f.At([&] { focused = form.name->GetState(sfFocused); });
    f.terminal.PushKey(kbEsc);
    Desktop->ExecView(form.owned);
    EXPECT_EQ(focused, c.name_focused);
    EXPECT_EQ(form.other->Text(), c.other_text);
  }
}

}  // namespace
