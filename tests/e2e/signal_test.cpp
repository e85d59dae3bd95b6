// Real signals at the program in a real terminal: a request to end, in
// whatever state the program waits (a menu open, a dialog, a message box,
// the file dialog), rescues the unsaved names and gives the terminal back; a
// crash signal gives the terminal back and ends the program by the signal;
// a broken pipe ends nothing.

#include <signal.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "e2e/e2e_fixture.h"

namespace e2e {
namespace {

const std::vector<std::string> kTwoNames = {"Able, Ann", "Baker, Bo"};

class SignalTest : public RollkitE2eTest {
 protected:
  // A new roster with two names typed, not saved.
  void TypeTwoNames() {
    TmuxSession& t = *tmux_;
    t.Keys({"M-n"});
    ASSERT_TRUE(t.WaitFor("Student Name"));
    t.Text("Baker, Bo");
    t.Keys({"Enter"});
    t.Text("Able, Ann");
    t.Keys({"Enter", "Escape"});
    ASSERT_TRUE(t.WaitGone("Student Name"));
    ASSERT_EQ(FirstColumnNames(t.Rows()), kTwoNames);
  }

  void Signal(int signal_number) {
    const pid_t pid = ProgramPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, signal_number), 0);
  }

  // The names rescued, then the program ended by the signal itself, as the
  // shell sees it.
  void ExpectRescued(int signal_number) {
    EXPECT_EQ(WaitForExit(), 128 + signal_number);
    EXPECT_EQ(ProgramStderr(), "rollkit: unsaved names were written to Untitled.RST.save\n");
    EXPECT_EQ(ReadRosterNames(work_ / "Untitled.RST.save"), kTwoNames);
    EXPECT_TRUE(TerminalGivenBack());
  }
};

// The states a program can wait in, each reached from the roster window.
struct WaitingState {
  const char* label;
  std::function<void(TmuxSession&)> reach;
};

const WaitingState kStates[] = {
    {"MenuOpen",
     [](TmuxSession& t) {
       t.Keys({"M-f"});
       ASSERT_TRUE(t.WaitFor("Delete a File"));
     }},
    {"ModalDialog",
     [](TmuxSession& t) {
       t.Keys({"F5"});
       ASSERT_TRUE(t.WaitFor("Choose your Printing Options"));
     }},
    {"MessageBox",
     [](TmuxSession& t) {
       t.Keys({"F5"});
       ASSERT_TRUE(t.WaitFor("Choose your Printing Options"));
       t.Keys({"Enter"});
       ASSERT_TRUE(t.WaitFor("Make sure the Printer is on."));
     }},
    {"FileDialog",
     [](TmuxSession& t) {
       t.Keys({"F2"});
       ASSERT_TRUE(t.WaitFor("Save Roster"));
     }},
};

struct StateAndSignal {
  WaitingState state;
  int signal;
};

void PrintTo(const StateAndSignal& c, std::ostream* os) { *os << c.state.label << " " << c.signal; }

class RequestToEndTest : public SignalTest, public ::testing::WithParamInterface<StateAndSignal> {};

TEST_P(RequestToEndTest, RescuesTheNamesAndGivesTheTerminalBack) {
  ASSERT_TRUE(StartPastGreeting());
  TypeTwoNames();
  GetParam().state.reach(*tmux_);
  Signal(GetParam().signal);
  ExpectRescued(GetParam().signal);
}

std::vector<StateAndSignal> StatesAndSignals() {
  std::vector<StateAndSignal> cases;
  for (const WaitingState& state : kStates)
    for (const int sig : {SIGHUP, SIGTERM}) cases.push_back({state, sig});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(States, RequestToEndTest, ::testing::ValuesIn(StatesAndSignals()),
                         [](const ::testing::TestParamInfo<StateAndSignal>& param_info) {
                           return std::string(param_info.param.state.label) +
                                  (param_info.param.signal == SIGHUP ? "Sighup" : "Sigterm");
                         });

// Every other signal whose default would end the program without a word.
class OtherSignalTest : public SignalTest, public ::testing::WithParamInterface<int> {};

TEST_P(OtherSignalTest, RescuesTheNamesLikeATerminationRequest) {
  ASSERT_TRUE(StartPastGreeting());
  TypeTwoNames();
  Signal(GetParam());
  ExpectRescued(GetParam());
}

std::string SignalName(const ::testing::TestParamInfo<int>& param_info) {
  const char* abbrev = sigabbrev_np(param_info.param);
  return abbrev != nullptr ? abbrev : std::to_string(param_info.param);
}

INSTANTIATE_TEST_SUITE_P(Signals, OtherSignalTest,
                         ::testing::Values(SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF,
                                           SIGPWR, SIGSTKFLT, SIGTRAP, SIGSYS),
                         SignalName);

class CrashSignalTest : public SignalTest, public ::testing::WithParamInterface<int> {};

TEST_P(CrashSignalTest, GivesTheTerminalBackAndEndsByTheSignal) {
  ASSERT_TRUE(StartPastGreeting());
  TypeTwoNames();
  Signal(GetParam());
  const std::optional<int> code = WaitForExit();
  ASSERT_TRUE(code.has_value());
  // The shell's code for a program ended by a signal; a sanitizer's own
  // report ends the program with its own code instead.
  EXPECT_NE(*code, 0);
  EXPECT_NE(*code, 2);
  EXPECT_TRUE(TerminalGivenBack());
}

INSTANTIATE_TEST_SUITE_P(Signals, CrashSignalTest, ::testing::Values(SIGBUS, SIGFPE, SIGILL), SignalName);

TEST_F(SignalTest, ABrokenPipeEndsNothing) {
  ASSERT_TRUE(StartPastGreeting());
  TypeTwoNames();
  Signal(SIGPIPE);
  TmuxSession& t = *tmux_;
  t.Keys({"M-a"});
  ASSERT_TRUE(t.WaitFor("Student Name"));
  t.Text("Cole, Cy");
  t.Keys({"Enter", "Escape"});
  ASSERT_TRUE(t.WaitGone("Student Name"));
  EXPECT_EQ(FirstColumnNames(t.Rows()), (std::vector<std::string>{"Able, Ann", "Baker, Bo", "Cole, Cy"}));
}

}  // namespace
}  // namespace e2e
