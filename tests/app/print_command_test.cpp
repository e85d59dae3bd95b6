// The print command: the printing options dialog and its remembered choice,
// the printer question, and what reaches the printer.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "resources/commands.h"
#include "support/app_fixture.h"

namespace {

struct PrintFixture : AppFixture {
  PrintFixture() {
    Start();
    OpenRoster({"Able, Ann", "Baker, Bo", "Cole, Cy"}, "/tmp/PERIOD1.RST");
  }
  // The option marked in the dialog while it shows: the row holding "(•)".
  void NoteMarkedOption() {
    term.PushCall([this] {
      for (int y = 0; y < 25; ++y)
        if (term.Row(y).find("(•)") != std::string::npos) marked = term.Row(y);
    });
  }
  std::string marked;
};

TEST(PrintCommand, TheFirstPrintOffersTheDataEntrySheetAndPrintsIt) {
  PrintFixture f;
  f.term.PushKey(kbF5);
  f.NoteMarkedOption();
  f.term.PushKey(kbEnter);  // OK in the options
  f.term.PushKey(kbEnter);  // OK in "Make sure the Printer is on."
  f.Run();
  EXPECT_NE(f.marked.find("Data Entry Sheet"), std::string::npos) << f.marked;
  const std::string out = f.printer.Output();
  // The test line, then the heading with the file's name part.
  EXPECT_EQ(out.rfind("\r\n     PERIOD1", 0), 0u) << out;
  EXPECT_NE(out.find(" 1  Able, Ann            |___|"), std::string::npos) << out;
  EXPECT_EQ(out.substr(out.size() - 3), "\f\r\n");
}

TEST(PrintCommand, TheChoiceIsKeptOnOkOnly) {
  struct Case {
    const char* name;
    std::vector<TKeyCode> in_dialog;  // after F5
    const char* marked_next;          // what the next print offers
    bool printed;
  };
  const std::vector<Case> cases = {
      {"OK keeps the choice", {'a', kbEnter, kbEnter}, "Attendance Sheet", true},
      {"Cancel keeps the earlier one", {'a', kbEsc}, "Data Entry Sheet", false},
      {"OK, then Cancel at the printer", {'p', kbEnter, kbEsc}, "Plain Roster", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrintFixture f;
    f.term.PushKey(kbF5);
    for (TKeyCode k : c.in_dialog) f.term.PushKey(k);
    f.term.PushKey(kbF5);
    f.NoteMarkedOption();
    f.term.PushKey(kbEsc);
    f.Run();
    EXPECT_NE(f.marked.find(c.marked_next), std::string::npos) << f.marked;
    EXPECT_EQ(!f.printer.Output().empty(), c.printed);
  }
}

TEST(PrintCommand, ATestLineThatFailsTwiceStillGivesOneEmptyLineOnTop) {
  PrintFixture f;
  f.printer.RefuseNextJobs(2);
  f.term.PushKey(kbF5);
  f.term.PushKey(kbEnter);  // options
  f.term.PushKey(kbEnter);  // printer on: refused
  f.term.PushKey(kbEnter);  // again: refused
  f.term.PushKey(kbEnter);  // again: taken
  f.Run();
  const std::string out = f.printer.Output();
  EXPECT_EQ(out.rfind("\r\n     PERIOD1", 0), 0u) << out;
}

// The rows of the screen that hold `text`, once the script reaches this
// point.
void NoteRowsWith(MemoryTerminal& term, std::string text, std::vector<std::string>& rows) {
  term.PushCall([&term, text, &rows] {
    for (int y = 0; y < 25; ++y)
      if (term.Row(y).find(text) != std::string::npos) rows.push_back(term.Row(y));
  });
}

TEST(PrintCommand, TheQuestionAfterAFailedTryGivesThePrintersReason) {
  PrintFixture f;
  f.printer.RefuseNextJobs(1);
  f.term.PushKey(kbF5);
  f.term.PushKey(kbEnter);  // options
  std::vector<std::string> first_reason;
  NoteRowsWith(f.term, "job refused", first_reason);
  f.term.PushKey(kbEnter);  // printer on: refused
  std::vector<std::string> question, reason;
  NoteRowsWith(f.term, "Make sure the Printer is on.", question);
  NoteRowsWith(f.term, "job refused", reason);
  f.term.PushKey(kbEsc);
  f.Run();
  EXPECT_TRUE(first_reason.empty()) << "the first question has no reason";
  EXPECT_EQ(question.size(), 1u);
  ASSERT_EQ(reason.size(), 1u) << "the reason stands on a line of its own";
  EXPECT_EQ(reason[0].find("Make sure"), std::string::npos) << reason[0];
  EXPECT_TRUE(f.printer.Output().empty());
}

TEST(PrintCommand, APrintoutWhoseEndWasLostIsReported) {
  for (const bool order_form : {false, true}) {
    SCOPED_TRACE(order_form ? "order form" : "roster sheet");
    PrintFixture f;
    f.printer.FailNextEnds(1, host::FakePrinter::FailedEnd::EndsJob);
    if (order_form) {
      f.term.PushKey(kbAltF);
      f.term.PushKey('f');
    } else {
      f.term.PushKey(kbF5);
      f.term.PushKey(kbEnter);  // options
    }
    f.term.PushKey(kbEnter);  // printer on
    std::vector<std::string> report, reason;
    NoteRowsWith(f.term, "The printout may not be complete.", report);
    NoteRowsWith(f.term, "end failed", reason);
    f.term.PushKey(kbEnter);
    f.Run();
    EXPECT_EQ(report.size(), 1u);
    EXPECT_EQ(reason.size(), 1u);
    ASSERT_EQ(f.printer.Jobs().size(), 1u);
  }
}

// A printout that stalls: half a second in, the status line says so; Esc
// then stops it as a failure of the printer does, and the question comes
// back with the reason; Cancel drops the rest. The keys pressed during the
// printout before Esc go with it.
TEST(PrintCommand, AStalledPrintoutShowsItIsPrintingAndEscStopsIt) {
  PrintFixture f;
  f.printer.StallWriteAfter(3, std::chrono::seconds(20));
  f.term.PushKey(kbF5);
  f.term.PushKey(kbEnter);  // options
  f.term.PushKey(kbEnter);  // printer on
  const auto start = std::chrono::steady_clock::now();
  std::chrono::steady_clock::duration sign_after{};
  std::string printing, question;
  int state = 0;
  f.term.SetOnDry([&] {
    switch (state) {
      case 0:  // printing: wait for the sign
        if (f.term.Row(24).find(kPrintingSign) == std::string::npos) {
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
          return;
        }
        sign_after = std::chrono::steady_clock::now() - start;
        printing = f.term.Dump();
        f.term.PushKey(kbEsc);
        break;
      case 1:  // the question
        question = f.term.Dump();
        f.term.PushKey(kbEsc);  // Cancel
        break;
      default:
        f.term.PushKey(kbAltX);
        break;
    }
    ++state;
  });
  f.app->Run();
  EXPECT_GE(sign_after, std::chrono::milliseconds(500));
  EXPECT_LT(sign_after, std::chrono::seconds(10));
  EXPECT_NE(question.find("Make sure the Printer is on."), std::string::npos) << question;
  EXPECT_NE(question.find(host::kStoppedReason), std::string::npos) << question;
  EXPECT_EQ(question.find(kPrintingSign), std::string::npos) << question;
  ASSERT_EQ(f.printer.Jobs().size(), 1u);
  EXPECT_EQ(f.printer.Jobs()[0].end, host::FakePrinter::JobEnd::Aborted);
  EXPECT_EQ(f.term.Row(24).find(kPrintingSign), std::string::npos);
  EXPECT_NE(f.term.Row(24).find("F10 Menu"), std::string::npos);
}

// A printer that notes what the screen showed when its job began.
class ScreenNotingPrinter final : public host::Printer {
 public:
  explicit ScreenNotingPrinter(const MemoryTerminal& term) : term_(term) {}
  bool BeginJob(std::string_view title) override {
    screen_at_begin_ = term_.Dump();
    return printer_.BeginJob(title);
  }
  std::size_t Write(std::string_view bytes) override { return printer_.Write(bytes); }
  bool EndJob() override { return printer_.EndJob(); }
  void AbortJob() override { printer_.AbortJob(); }
  bool JobOpen() const override { return printer_.JobOpen(); }
  std::string LastError() const override { return printer_.LastError(); }

  const MemoryTerminal& term_;
  host::FakePrinter printer_;
  std::string screen_at_begin_;
};

TEST(PrintCommand, TheAnsweredQuestionIsOffTheScreenBeforeThePrintoutBegins) {
  AppFixture f;
  ScreenNotingPrinter printer(f.term);
  f.term.PushKey(kbEnter);  // the greeting
  f.app = std::make_unique<RosterApp>(f.term, ProgramResources(),
                                      RosterApp::Services{f.free_space, f.clock, printer});
  f.term.PushKey(kbAltF);
  f.term.PushKey('f');      // Print Order Form
  f.term.PushKey(kbEnter);  // printer on
  f.Run();
  ASSERT_FALSE(printer.printer_.Output().empty());
  EXPECT_EQ(printer.screen_at_begin_.find("Make sure"), std::string::npos) << printer.screen_at_begin_;
  EXPECT_NE(printer.screen_at_begin_.find("F10 Menu"), std::string::npos) << printer.screen_at_begin_;
}

TEST(PrintCommand, TheOrderFormPrintsWithNoRosterOpen) {
  AppFixture f;
  f.Start();
  f.term.PushKey(kbAltF);
  f.term.PushKey('f');      // Print Order Form
  f.term.PushKey(kbEnter);  // printer on
  f.Run();
  const std::string out = f.printer.Output();
  EXPECT_EQ(out.rfind("\r\n" + std::string(35, ' ') + "ORDER FORM\r\n", 0), 0u) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 58);
}

}  // namespace
