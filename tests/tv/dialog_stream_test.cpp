// The stream forms of dialogs and their controls: a stored dialog reloads
// into one that draws and behaves the same.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "tv/button.h"
#include "tv/cluster.h"
#include "tv/dialog.h"
#include "tv/dialog_fixture.h"
#include "tv/history.h"
#include "tv/input_line.h"
#include "tv/label.h"
#include "tv/static_text.h"
#include "tv/stream/memory_stream.h"
#include "tv/stream/stream.h"

namespace {

// A dialog like the program's printing options, with a static text, an
// input line with its history and check boxes besides; centred and without
// a title.
std::unique_ptr<TDialog> MakeDialog() {
  auto d = std::make_unique<TDialog>(TRect(0, 0, 40, 14), "");
  d->options |= ofCentered;
  d->Insert(std::make_unique<TStaticText>(TRect(2, 1, 38, 2),
                                          "\x03"
                                          "Printing"));
  auto* radio = d->Insert(std::make_unique<TRadioButtons>(
      TRect(4, 4, 36, 7),
      std::vector<std::string>{"~P~lain Roster", "~D~ata Entry Sheet", "~A~ttendance Sheet"}));
  d->Insert(std::make_unique<TLabel>(TRect(4, 3, 36, 4), "~C~hoose your option", radio));
  auto* name = d->Insert(std::make_unique<TInputLine>(TRect(4, 7, 20, 8), 12));
  d->Insert(std::make_unique<THistory>(TRect(20, 7, 23, 8), name, 100));
  d->Insert(std::make_unique<TCheckBoxes>(TRect(24, 7, 38, 8), std::vector<std::string>{"~B~old"}));
  d->Insert(std::make_unique<TParamText>(TRect(4, 9, 36, 10), "%d copies", 1));
  d->Insert(std::make_unique<TButton>(TRect(24, 11, 34, 13), "Cancel", cmCancel, bfNormal));
  d->Insert(std::make_unique<TButton>(TRect(8, 11, 18, 13), "~O~k", cmOK, bfDefault));
  return d;
}

// The data record of MakeDialog's dialog, in insertion order.
#pragma pack(push, 1)
struct Record {
  std::uint16_t option;
  char name[13];
  std::uint16_t bold;
  TParamValue copies;
};
#pragma pack(pop)

struct ScriptRun {
  std::vector<std::string> screens;
  TCommand ended = 0;
  Record data{};
};

// Runs the dialog through one script, keeping the screen after each step.
ScriptRun RunScript(std::unique_ptr<TDialog>& held) {
  TDialog& d = *held;
  DialogFixture f(44, 16);
  ScriptRun run;
  Record in{};
  in.option = 1;
  std::snprintf(in.name, sizeof in.name, "%s", "ROOM12");
  const TParamValue copies{.number = 3};
  std::memcpy(&in.copies, &copies, sizeof copies);
  d.SetData(&in);
  const auto snap = [&] {
    f.At([&] { run.screens.push_back(f.terminal.Dump() + f.terminal.DumpAttributes()); });
  };
  snap();
  f.terminal.Click(10, 4);  // the label: the radio buttons take the focus
  snap();
  f.terminal.PushKey(kbAltA);
  snap();
  f.terminal.PushKey(kbTab);  // the input line, its text selected
  f.terminal.PushText("X");
  snap();
  f.terminal.PushKey(kbAltB);
  f.terminal.PushKey(kbTab);  // check boxes, then Cancel: the default look moves
  f.terminal.PushKey(kbTab);
  snap();
  f.terminal.PushKey(kbShiftTab);
  f.terminal.PushKey(kbShiftTab);
  f.terminal.PushKey(kbShiftTab);
  f.terminal.PushKey(kbEnter);  // from the radio buttons: OK
  run.ended = Desktop->ExecView(held);
  d.GetData(&run.data);
  return run;
}

TEST(DialogStreamTest, ADialogReloadsToDrawAndBehaveTheSame) {
  RegisterViews();
  RegisterDialogs();
  RegisterDialogs();  // a second registration changes nothing

  std::unique_ptr<TDialog> original = MakeDialog();
  TMemoryStream stream;
  stream.Put(original.get());
  ASSERT_EQ(stream.Status(), stOk);

  stream.Seek(0);
  std::unique_ptr<TStreamable> object = stream.Get();
  ASSERT_EQ(stream.Status(), stOk);
  EXPECT_EQ(stream.GetPos(), stream.GetSize());
  std::unique_ptr<TDialog> loaded(dynamic_cast<TDialog*>(object.get()));
  ASSERT_NE(loaded, nullptr);
  (void)object.release();

  const ScriptRun a = RunScript(original);
  const ScriptRun b = RunScript(loaded);
  ASSERT_EQ(a.screens.size(), 5u);
  ASSERT_EQ(b.screens.size(), a.screens.size());
  for (std::size_t i = 0; i < a.screens.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(b.screens[i], a.screens[i]);
  }
  EXPECT_EQ(a.ended, cmOK);
  EXPECT_EQ(b.ended, cmOK);
  // The record is packed: its fields are copied out before they are compared.
  const std::uint16_t option_a = a.data.option, option_b = b.data.option, bold = b.data.bold;
  EXPECT_EQ(option_a, 2);
  EXPECT_EQ(option_b, 2);
  EXPECT_STREQ(b.data.name, "X");
  EXPECT_EQ(bold, 1);
  // The first screen: the dialog centred, its texts and controls.
  EXPECT_NE(a.screens[0].find("(•) Data Entry Sheet"), std::string::npos);
  EXPECT_NE(a.screens[0].find("3 copies"), std::string::npos);
}

TEST(DialogStreamTest, ALabelLinkedToNothingAndAButtonGreyedByTheCommandSetReload) {
  RegisterViews();
  RegisterDialogs();
  DialogFixture f;
  constexpr TCommand cmLater = 90;
  TDialog d(TRect(0, 0, 30, 6), "");
  d.Insert(std::make_unique<TLabel>(TRect(2, 1, 28, 2), "Only text", nullptr));
  d.Insert(std::make_unique<TButton>(TRect(2, 3, 12, 5), "~L~ater", cmLater, bfNormal));
  TMemoryStream stream;
  stream.Put(&d);
  TView::DisableCommand(cmLater);
  stream.Seek(0);
  std::unique_ptr<TStreamable> object = stream.Get();
  ASSERT_EQ(stream.Status(), stOk);
  auto* group = dynamic_cast<TDialog*>(object.get());
  ASSERT_NE(group, nullptr);
  auto* label = dynamic_cast<TLabel*>(group->Subviews()[1].get());
  auto* button = dynamic_cast<TButton*>(group->Subviews()[2].get());
  ASSERT_NE(label, nullptr);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(label->link, nullptr);
  EXPECT_TRUE(button->GetState(sfDisabled));
}

TEST(DialogStreamTest, DamagedBytesGiveAStreamErrorNotACrash) {
  RegisterViews();
  RegisterDialogs();
  std::unique_ptr<TDialog> original = MakeDialog();
  TMemoryStream stream;
  stream.Put(original.get());
  const std::vector<std::uint8_t> bytes(stream.Bytes().begin(), stream.Bytes().end());
  // Every cut of the stored dialog fails cleanly.
  for (std::size_t cut = 0; cut < bytes.size(); cut += 7) {
    TMemoryStream part(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(cut)));
    std::unique_ptr<TStreamable> object = part.Get();
    EXPECT_NE(part.Status(), stOk) << cut;
  }
}

}  // namespace
