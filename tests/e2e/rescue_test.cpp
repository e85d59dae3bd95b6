// Nothing lost on hang-up: a real hang-up or termination signal while the
// open roster has unsaved names writes them to a rescue file, gives the
// terminal back, names the file on standard error and ends by the signal.

#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/e2e_fixture.h"
#include "support/small_tmpfs.h"

namespace e2e {
namespace {

const std::vector<std::string> kTwoNames = {"Able, Ann", "Müller, Jürgen"};

// The text of the message box on the screen, spaces left out, so that a
// sentence is found whatever its line breaks.
std::string BoxWords(const std::vector<std::string>& rows) {
  std::string text;
  for (char c : BoxText(rows))
    if (c != ' ') text += c;
  return text;
}
bool BoxSays(const std::vector<std::string>& rows, std::string_view sentence) {
  std::string words;
  for (char c : sentence)
    if (c != ' ') words += c;
  return BoxWords(rows).find(words) != std::string::npos;
}

std::string RescueLine(const std::string& path) {
  return "rollkit: unsaved names were written to " + path + "\n";
}

class RescueTest : public RollkitE2eTest {
 protected:
  // New, and the two names typed and confirmed.
  void NewRosterWithTwoNames() {
    TmuxSession& t = *tmux_;
    t.Keys({"M-n"});
    ASSERT_TRUE(t.WaitFor("Student Name"));
    t.Text("Müller, Jürgen");
    t.Keys({"Enter"});
    t.Text("Able, Ann");
    t.Keys({"Enter", "Escape"});
    ASSERT_TRUE(t.WaitGone("Student Name"));
    ASSERT_EQ(FirstColumnNames(t.Rows()), kTwoNames);
  }

  // Add, one name typed and confirmed, and the Student Name box closed.
  void AddName(const std::string& name) {
    TmuxSession& t = *tmux_;
    t.Keys({"M-a"});
    ASSERT_TRUE(t.WaitFor("Student Name"));
    t.Text(name);
    t.Keys({"Enter"});
    ASSERT_TRUE(t.WaitGone("Student Name"));
    ASSERT_TRUE(t.WaitFor(name));
  }

  // Opens `name` from the directory `subdirectory` of the working directory.
  void OpenRoster(const std::string& subdirectory, const std::string& name) {
    TmuxSession& t = *tmux_;
    t.Keys({"F3"});
    ASSERT_TRUE(t.WaitFor("Open a Roster File"));
    if (!subdirectory.empty()) {
      t.Text(subdirectory + "/");
      t.Keys({"Enter"});
      ASSERT_TRUE(t.WaitFor("/" + subdirectory + "/*.RST"));
    }
    t.Text(name);
    t.Keys({"Enter"});
    ASSERT_TRUE(t.WaitFor(WindowTitle(name)));
  }

  // Opens `name` as OpenRoster does, up to the question about its kept
  // names.
  void OpenRosterAsked(const std::string& subdirectory, const std::string& name) {
    TmuxSession& t = *tmux_;
    t.Keys({"F3"});
    ASSERT_TRUE(t.WaitFor("Open a Roster File"));
    if (!subdirectory.empty()) {
      t.Text(subdirectory + "/");
      t.Keys({"Enter"});
      ASSERT_TRUE(t.WaitFor("/" + subdirectory + "/*.RST"));
    }
    t.Text(name);
    t.Keys({"Enter"});
    ASSERT_TRUE(t.WaitFor("Open the kept names?"));
  }

  void Signal(int signal_number) {
    const pid_t pid = ProgramPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, signal_number), 0);
  }

  // The files of the working directory and its subdirectories, by relative path.
  std::vector<std::string> WorkFiles() {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(work_))
      if (entry.is_regular_file()) files.push_back(std::filesystem::relative(entry.path(), work_).string());
    std::sort(files.begin(), files.end());
    return files;
  }
};

class UnsavedNamesTest : public RescueTest, public ::testing::WithParamInterface<int> {};

TEST_P(UnsavedNamesTest, AreWrittenToUntitledRstSaveInTheCurrentDirectory) {
  ASSERT_TRUE(StartPastGreeting());
  NewRosterWithTwoNames();
  Signal(GetParam());
  EXPECT_EQ(WaitForExit(), 128 + GetParam());
  EXPECT_EQ(ProgramStderr(), RescueLine("Untitled.RST.save"));
  EXPECT_EQ(WorkFiles(), std::vector<std::string>{"Untitled.RST.save"});
  EXPECT_EQ(ReadRosterNames(work_ / "Untitled.RST.save"), kTwoNames);
  EXPECT_TRUE(TerminalGivenBack());
}

INSTANTIATE_TEST_SUITE_P(Signals, UnsavedNamesTest, ::testing::Values(SIGHUP, SIGTERM),
                         [](const ::testing::TestParamInfo<int>& param_info) {
                           return std::string(param_info.param == SIGHUP ? "Sighup" : "Sigterm");
                         });

TEST_F(RescueTest, AClosedTerminalRescuesTheNames) {
  ASSERT_TRUE(StartPastGreeting());
  NewRosterWithTwoNames();
  // The terminal goes away under the program, as when its window is closed.
  tmux_->KillPane();
  EXPECT_EQ(WaitForExit(), 128 + SIGHUP);
  EXPECT_EQ(ProgramStderr(), RescueLine("Untitled.RST.save"));
  EXPECT_EQ(ReadRosterNames(work_ / "Untitled.RST.save"), kTwoNames);
}

TEST_F(RescueTest, ATakenRescueNameGetsANumberAndStaysAsItWas) {
  {
    std::ofstream taken(work_ / "Untitled.RST.save");
    taken << "an earlier rescue";
  }
  ::chmod((work_ / "Untitled.RST.save").c_str(), 0600);
  ASSERT_TRUE(StartPastGreeting());
  // A rescue file that is no roster is named at the start and left alone.
  ASSERT_TRUE(tmux_->WaitUntil(
      [&](const std::string&) {
        return BoxSays(tmux_->Rows(),
                       "Untitled.RST.save holds names kept when the program was stopped, but it "
                       "is not a whole roster file. It is left as it is.");
      },
      "the message about the damaged rescue file"));
  tmux_->Keys({"Enter"});
  ASSERT_TRUE(tmux_->WaitGone("Warning"));
  NewRosterWithTwoNames();
  Signal(SIGHUP);
  EXPECT_EQ(WaitForExit(), 128 + SIGHUP);
  EXPECT_EQ(ProgramStderr(), RescueLine("Untitled.RST.save.1"));
  EXPECT_EQ(ReadFileBytes(work_ / "Untitled.RST.save"), "an earlier rescue");
  EXPECT_EQ(ReadRosterNames(work_ / "Untitled.RST.save.1"), kTwoNames);
}

TEST_F(RescueTest, AnOpenedRosterIsRescuedBesideItsFileWhichStaysAsSaved) {
  std::filesystem::create_directory(work_ / "class");
  const std::filesystem::path roster = work_ / "class" / "PERIOD2.RST";
  ASSERT_TRUE(WriteRosterNames(roster, {"Able, Ann"}));
  ASSERT_TRUE(StartPastGreeting());
  OpenRoster("class", "PERIOD2.RST");
  AddName("Zorn, Zoe");

  Signal(SIGTERM);
  EXPECT_EQ(WaitForExit(), 128 + SIGTERM);
  EXPECT_EQ(ProgramStderr(), RescueLine(roster.string() + ".save"));
  EXPECT_EQ(WorkFiles(), (std::vector<std::string>{"class/PERIOD2.RST", "class/PERIOD2.RST.save"}));
  EXPECT_EQ(ReadRosterNames(roster), std::vector<std::string>{"Able, Ann"});
  EXPECT_EQ(ReadRosterNames(roster.string() + ".save"), (std::vector<std::string>{"Able, Ann", "Zorn, Zoe"}));
  EXPECT_TRUE(TerminalGivenBack());
}

// A roster on a full disk: its directory cannot take the rescue file, so it
// goes to $HOME, and the standard-error line names it there. The disk is a
// real tmpfs filled to its last byte, in the test's own mount namespace.
TEST_F(RescueTest, ARosterOnAFullDiskIsRescuedToTheHomeDirectory) {
  const std::filesystem::path full = work_ / "class";
  std::filesystem::create_directory(full);
  if (!MountSmallTmpfs(full, 64)) GTEST_SKIP() << "no tmpfs can be mounted here";
  const std::filesystem::path roster = full / "PERIOD2.RST";
  ASSERT_TRUE(WriteRosterNames(roster, {"Able, Ann"}));
  FillFilesystem(full);
  const std::filesystem::path home = temp_.Path() / "home";
  std::filesystem::create_directory(home);
  // The program's session inherits $HOME; it is given back at the end.
  const char* old_home = std::getenv("HOME");
  const std::string saved_home = old_home != nullptr ? old_home : "";
  struct HomeBack {
    const std::string& saved;
    bool had;
    ~HomeBack() { had ? ::setenv("HOME", saved.c_str(), 1) : ::unsetenv("HOME"); }
  } home_back{saved_home, old_home != nullptr};
  ::setenv("HOME", home.c_str(), 1);

  ASSERT_TRUE(StartPastGreeting());
  OpenRoster("class", "PERIOD2.RST");
  AddName("Zorn, Zoe");

  Signal(SIGTERM);
  EXPECT_EQ(WaitForExit(), 128 + SIGTERM);
  EXPECT_EQ(ProgramStderr(), RescueLine((home / "PERIOD2.RST.save").string()));
  EXPECT_EQ(ReadRosterNames(home / "PERIOD2.RST.save"), (std::vector<std::string>{"Able, Ann", "Zorn, Zoe"}));
  EXPECT_EQ(ReadRosterNames(roster), std::vector<std::string>{"Able, Ann"});
  EXPECT_FALSE(std::filesystem::exists(full / "PERIOD2.RST.save"));
  EXPECT_TRUE(TerminalGivenBack());
  tmux_.reset();
  ::umount2(full.c_str(), MNT_DETACH);
}

// The next start offers the kept names back; Yes opens them as the new
// roster they were, and its first save removes the rescue file.
TEST_F(RescueTest, TheRescuedNamesAreOfferedAtTheNextStart) {
  ASSERT_TRUE(StartPastGreeting());
  NewRosterWithTwoNames();
  Signal(SIGHUP);
  ASSERT_EQ(WaitForExit(), 128 + SIGHUP);

  ASSERT_TRUE(StartPastGreeting());
  TmuxSession& t = *tmux_;
  ASSERT_TRUE(t.WaitFor("Open the kept names?"));
  EXPECT_TRUE(BoxSays(t.Rows(), "Names of Untitled.RST were kept when the program was stopped on"))
      << t.Screen();
  EXPECT_TRUE(BoxSays(t.Rows(), ": 2 names. Open the kept names?")) << t.Screen();
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor(WindowTitle("Untitled.RST")));
  EXPECT_EQ(FirstColumnNames(t.Rows()), kTwoNames);
  t.Keys({"F2"});
  ASSERT_TRUE(t.WaitFor("Save Roster"));
  t.Text("KEPT");
  t.Keys({"Enter"});
  ASSERT_TRUE(WaitForFileGone(work_ / "Untitled.RST.save"));
  EXPECT_EQ(ReadRosterNames(work_ / "KEPT.RST"), kTwoNames);
  t.Keys({"M-x"});
  EXPECT_EQ(WaitForExit(), 0);
}

// A named roster's kept names, offered when it is opened again; No opens
// the file as saved and keeps the rescue file, and the next opening asks
// again.
TEST_F(RescueTest, ARostersKeptNamesAreOfferedWhenItIsOpenedAgain) {
  const std::filesystem::path roster = work_ / "PERIOD2.RST";
  ASSERT_TRUE(WriteRosterNames(roster, {"Able, Ann"}));
  ASSERT_TRUE(StartPastGreeting(kXtermUtf8, {"PERIOD2"}));
  ASSERT_TRUE(tmux_->WaitFor(WindowTitle("PERIOD2.RST")));
  AddName("Zorn, Zoe");
  Signal(SIGTERM);
  ASSERT_EQ(WaitForExit(), 128 + SIGTERM);

  ASSERT_TRUE(StartPastGreeting());
  TmuxSession& t = *tmux_;
  OpenRosterAsked("", "PERIOD2.RST");
  EXPECT_TRUE(BoxSays(t.Rows(), "1 name not in the file. Open the kept names?")) << t.Screen();
  t.Keys({"n"});
  ASSERT_TRUE(t.WaitFor(WindowTitle("PERIOD2.RST")));
  EXPECT_EQ(FirstColumnNames(t.Rows()), std::vector<std::string>{"Able, Ann"});
  EXPECT_TRUE(std::filesystem::exists(roster.string() + ".save"));
  t.Keys({"M-w"});
  ASSERT_TRUE(t.WaitGone(WindowTitle("PERIOD2.RST")));

  OpenRosterAsked("", "PERIOD2.RST");
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("Zorn, Zoe"));
  t.Keys({"F2"});
  ASSERT_TRUE(WaitForFileGone(roster.string() + ".save"));
  EXPECT_EQ(ReadRosterNames(roster), (std::vector<std::string>{"Able, Ann", "Zorn, Zoe"}));
  t.Keys({"M-x"});
  EXPECT_EQ(WaitForExit(), 0);
}

// Without unsaved names a signal only gives the terminal back: no file, no
// message, and the code of a program that was stopped.
struct NothingUnsavedCase {
  const char* label;
  enum class State { Greeting, NoRoster, SavedRoster, OpenedRoster } state;
};

void PrintTo(const NothingUnsavedCase& c, std::ostream* os) { *os << c.label; }

class NothingUnsavedTest : public RescueTest, public ::testing::WithParamInterface<NothingUnsavedCase> {};

TEST_P(NothingUnsavedTest, WritesNoRescueFile) {
  using State = NothingUnsavedCase::State;
  const State state = GetParam().state;
  ASSERT_TRUE(WriteRosterNames(work_ / "PERIOD3.RST", {"Able, Ann"}));
  ASSERT_TRUE(state == State::Greeting ? Start() : StartPastGreeting());
  TmuxSession& t = *tmux_;
  if (state == State::SavedRoster) {
    NewRosterWithTwoNames();
    t.Keys({"F2"});
    ASSERT_TRUE(t.WaitFor("Save Roster"));
    t.Text("SAVED");
    t.Keys({"Enter"});
    ASSERT_TRUE(t.WaitGone("Save Roster"));
    ASSERT_TRUE(WaitForFile(work_ / "SAVED.RST"));
  } else if (state == State::OpenedRoster) {
    OpenRoster("", "PERIOD3.RST");
  }

  Signal(SIGHUP);
  EXPECT_EQ(WaitForExit(), 128 + SIGHUP);
  EXPECT_EQ(ProgramStderr(), "");
  std::vector<std::string> expected = {"PERIOD3.RST"};
  if (state == State::SavedRoster) expected.push_back("SAVED.RST");
  EXPECT_EQ(WorkFiles(), expected);
  EXPECT_TRUE(TerminalGivenBack());
}

INSTANTIATE_TEST_SUITE_P(
    States, NothingUnsavedTest,
    ::testing::Values(NothingUnsavedCase{"DuringTheGreeting", NothingUnsavedCase::State::Greeting},
                      NothingUnsavedCase{"WithNoRosterOpen", NothingUnsavedCase::State::NoRoster},
                      NothingUnsavedCase{"AfterASave", NothingUnsavedCase::State::SavedRoster},
                      NothingUnsavedCase{"WithAnOpenedRosterUnchanged",
                                         NothingUnsavedCase::State::OpenedRoster}),
    [](const ::testing::TestParamInfo<NothingUnsavedCase>& param_info) {
      return std::string(param_info.param.label);
    });

}  // namespace
}  // namespace e2e
