// Two programs on one roster, as real processes in tmux: the lock that the
// first program's window holds, the second program's read-only window, an
// import refused while the roster is open, a file copied over an open
// roster (Merge, Replace, Cancel), a holder killed with SIGKILL, and a
// second user in a shared folder.

#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/e2e_fixture.h"

namespace e2e {
namespace {

using Names = std::vector<std::string>;

class TwoProgramsTest : public RollkitE2eTest {
 protected:
  void SetUp() override {
    RollkitE2eTest::SetUp();
    if (IsSkipped()) return;
    roster_ = work_ / "P1.RST";
    ASSERT_TRUE(WriteRosterNames(roster_, {"Able, Ann", "Baker, Bo", "Cole, Cy"}));
  }
  void TearDown() override {
    second_.reset();
    RollkitE2eTest::TearDown();
  }

  // Starts a second program on the same terminal type in a session of its
  // own, in the working directory, with `arguments`, behind `prefix` (a
  // command that runs it as another user), and closes its greeting.
  ::testing::AssertionResult StartSecond(const std::vector<std::string>& arguments,
                                         const std::string& prefix = "") {
    const std::filesystem::path dir = temp_.Path();
    second_ = std::make_unique<TmuxSession>((dir / "second.sock").string());
    std::ofstream script(dir / "second.sh");
    script << "unset TMUX TMUX_PANE\n"
           << "export TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8\n"
           << "echo $$ > ../second.pid\n"
           << "exec " << prefix << " " << ShellQuote(program_.string());
    for (const std::string& argument : arguments) script << " " << ShellQuote(argument);
    script << " 2> ../second.err\n";
    script.close();
    if (auto started =
            second_->Start("sh " + ShellQuote((dir / "second.sh").string()), work_.string(), 80, 25);
        !started)
      return started;
    if (auto greeting = second_->WaitFor(kGreeting); !greeting) return greeting;
    second_->Keys({"Enter"});
    return second_->WaitGone(kGreeting);
  }

  // Add, `name`, Enter, in the roster window of `t`.
  static ::testing::AssertionResult AddName(TmuxSession& t, const std::string& name) {
    t.Keys({"M-a"});
    if (auto box = t.WaitFor("Student Name"); !box) return box;
    t.Text(name);
    t.Keys({"Enter"});
    if (auto gone = t.WaitGone("Student Name"); !gone) return gone;
    return t.WaitFor(name);
  }

  Names FileNames(const std::filesystem::path& path) {
    return ReadRosterNames(path).value_or(Names{"(none)"});
  }

  // Waits until the roster file `path` holds `names`.
  ::testing::AssertionResult WaitForNames(const std::filesystem::path& path, const Names& names) {
    const auto deadline = Clock::now() + kDefaultWait;
    while (FileNames(path) != names) {
      if (Clock::now() >= deadline)
        return ::testing::AssertionFailure() << path << " does not hold the names";
      std::this_thread::sleep_for(kPollInterval);
    }
    return ::testing::AssertionSuccess();
  }

  std::filesystem::path roster_;
  std::unique_ptr<TmuxSession> second_;
};

TEST_F(TwoProgramsTest, TheSecondProgramOpensTheRosterReadOnlyAndSavesItUnderANewName) {
  ASSERT_TRUE(StartPastGreeting(kXtermUtf8, {"P1"}));
  TmuxSession& first = *tmux_;
  ASSERT_TRUE(first.WaitFor(WindowTitle("P1.RST")));

  ASSERT_TRUE(StartSecond({"P1"}));
  TmuxSession& second = *second_;
  ASSERT_TRUE(second.WaitFor("Open it read-only?"));
  second.Keys({"Enter"});
  ASSERT_TRUE(second.WaitFor(WindowTitle("P1.RST (read-only)")));
  ASSERT_TRUE(AddName(second, "Dunn, Dee"));

  // Save asks for a name; the roster's own is taken by the first program.
  second.Keys({"F2"});
  ASSERT_TRUE(second.WaitFor("Save Roster"));
  second.Text("P1");
  second.Keys({"Enter"});
  ASSERT_TRUE(second.WaitFor("P1.RST is open in another rollkit."));
  second.Keys({"Enter"});
  ASSERT_TRUE(second.WaitFor("Save Roster"));
  second.Keys({"C-a", "C-k"});  // the name field emptied
  second.Text("P2");
  second.Keys({"Enter"});
  ASSERT_TRUE(second.WaitFor(WindowTitle("P2.RST")));
  EXPECT_TRUE(WaitForNames(work_ / "P2.RST", {"Able, Ann", "Baker, Bo", "Cole, Cy", "Dunn, Dee"}));

  // The first program saves its own change to its file without a question.
  ASSERT_TRUE(AddName(first, "Eck, Eva"));
  first.Keys({"F2"});
  ASSERT_TRUE(WaitForNames(roster_, {"Able, Ann", "Baker, Bo", "Cole, Cy", "Eck, Eva"}));
  EXPECT_TRUE(first.WaitGone("program since it was opened.", std::chrono::milliseconds(300)));

  first.Keys({"M-x"});
  EXPECT_EQ(WaitForExit(), 0);
  second.Keys({"M-x"});
}

TEST_F(TwoProgramsTest, AnImportIntoTheOpenRosterIsRefusedAndWritesNothing) {
  ASSERT_TRUE(StartPastGreeting(kXtermUtf8, {"P1"}));
  TmuxSession& first = *tmux_;
  ASSERT_TRUE(first.WaitFor(WindowTitle("P1.RST")));
  ASSERT_TRUE(AddName(first, "Dunn, Dee"));
  std::ofstream(work_ / "more.txt") << "Eck, Eva\n";
  const std::string before = ReadFileBytes(roster_);

  const CommandResult refused = RunArgv(
      {program_.string(), "import", (work_ / "more.txt").string(), roster_.string()}, StandardError::Keep);
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(refused.out,
            "rollkit: " + roster_.string() + ": it is open in another rollkit; close it there first\n");
  EXPECT_EQ(ReadFileBytes(roster_), before);
  // Export reads it as it is.
  const CommandResult exported = RunArgv({program_.string(), "export", roster_.string()});
  EXPECT_EQ(exported.out, "Able, Ann\nBaker, Bo\nCole, Cy\n");

  // Once the window is closed, the import goes in.
  first.Keys({"M-w"});
  ASSERT_TRUE(first.WaitFor("File modified, save?"));
  first.Keys({"Enter"});
  ASSERT_TRUE(first.WaitGone("P1.RST"));
  ASSERT_TRUE(WaitForNames(roster_, {"Able, Ann", "Baker, Bo", "Cole, Cy", "Dunn, Dee"}));
  const CommandResult imported =
      RunArgv({program_.string(), "import", (work_ / "more.txt").string(), roster_.string()});
  EXPECT_EQ(imported.code, 0);
  EXPECT_EQ(FileNames(roster_), (Names{"Able, Ann", "Baker, Bo", "Cole, Cy", "Dunn, Dee", "Eck, Eva"}));
}

struct CopyCase {
  const char* label;
  const char* key;
  Names file;
  Names window;
};

void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.label; }

class CopiedOverTest : public TwoProgramsTest, public ::testing::WithParamInterface<CopyCase> {};

// `cp` writes through the roster's own file, which the lock cannot keep
// out: the identity check at Save finds it.
TEST_P(CopiedOverTest, SaveAsksAndTheAnswerIsDone) {
  const CopyCase& c = GetParam();
  ASSERT_TRUE(StartPastGreeting(kXtermUtf8, {"P1"}));
  TmuxSession& t = *tmux_;
  ASSERT_TRUE(t.WaitFor(WindowTitle("P1.RST")));
  ASSERT_TRUE(AddName(t, "Dunn, Dee"));
  const std::filesystem::path other = temp_.Path() / "other.RST";
  ASSERT_TRUE(WriteRosterNames(other, {"Able, Ann", "Cole, Cy", "Eck, Eva"}));
  ASSERT_EQ(RunArgv({"cp", other.string(), roster_.string()}).code, 0);

  t.Keys({"F2"});
  ASSERT_TRUE(t.WaitFor("program since it was opened."));
  t.Keys({c.key});
  if (std::string(c.key) == "Enter" || std::string(c.key) == "M-m") {
    ASSERT_TRUE(t.WaitFor("stays removed."));
    t.Keys({"Enter"});
  }
  ASSERT_TRUE(t.WaitGone("program since it was opened."));
  ASSERT_TRUE(
      t.WaitUntil([&](const std::string&) { return FirstColumnNames(t.Rows()) == c.window; }, "the names"));
  EXPECT_TRUE(WaitForNames(roster_, c.file));
  t.Keys({"M-x"});
  if (std::string(c.key) == "Escape") {
    ASSERT_TRUE(t.WaitFor("File modified, save?"));
    t.Keys({"n"});
  }
  EXPECT_EQ(WaitForExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Answers, CopiedOverTest,
                         ::testing::Values(CopyCase{"Merge",
                                                    "Enter",
                                                    {"Able, Ann", "Cole, Cy", "Dunn, Dee", "Eck, Eva"},
                                                    {"Able, Ann", "Cole, Cy", "Dunn, Dee", "Eck, Eva"}},
                                           CopyCase{"MergeByItsKey",
                                                    "M-m",
                                                    {"Able, Ann", "Cole, Cy", "Dunn, Dee", "Eck, Eva"},
                                                    {"Able, Ann", "Cole, Cy", "Dunn, Dee", "Eck, Eva"}},
                                           CopyCase{"Replace",
                                                    "M-r",
                                                    {"Able, Ann", "Baker, Bo", "Cole, Cy", "Dunn, Dee"},
                                                    {"Able, Ann", "Baker, Bo", "Cole, Cy", "Dunn, Dee"}},
                                           CopyCase{"Cancel",
                                                    "Escape",
                                                    {"Able, Ann", "Cole, Cy", "Eck, Eva"},
                                                    {"Able, Ann", "Baker, Bo", "Cole, Cy", "Dunn, Dee"}}),
                         [](const ::testing::TestParamInfo<CopyCase>& param_info) {
                           return std::string(param_info.param.label);
                         });

TEST_F(TwoProgramsTest, AHolderKilledWithSigkillLeavesNoLockBehind) {
  ASSERT_TRUE(StartPastGreeting(kXtermUtf8, {"P1"}));
  ASSERT_TRUE(tmux_->WaitFor(WindowTitle("P1.RST")));
  const pid_t pid = ProgramPid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  ASSERT_TRUE(WaitForExit());

  ASSERT_TRUE(StartSecond({"P1"}));
  ASSERT_TRUE(second_->WaitFor(WindowTitle("P1.RST")));
  EXPECT_EQ(second_->Screen().find("another rollkit"), std::string::npos);
  const CommandResult refused =
      RunArgv({program_.string(), "import", "--dry-run", "/dev/null", roster_.string()}, StandardError::Keep);
  EXPECT_EQ(refused.code, 1) << refused.out;
  second_->Keys({"M-x"});
}

// Two teachers in a folder of their group (setgid, so that every file in it
// is the group's): the lock holds across users. Needs the superuser to be
// the second user (setpriv).
TEST_F(TwoProgramsTest, ASecondUserInASharedFolderIsKeptOutToo) {
  if (::geteuid() != 0) GTEST_SKIP() << "a second user needs the superuser (setpriv)";
  if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "no setpriv";
  const group* users = ::getgrnam("users");
  if (users == nullptr) GTEST_SKIP() << "no group users";
  const gid_t gid = users->gr_gid;
  // The way in (the test's own directories), and the shared folder itself.
  for (std::filesystem::path p = temp_.Path(); p != home_.Home().parent_path().parent_path();
       p = p.parent_path())
    ASSERT_EQ(::chmod(p.c_str(), 0755), 0) << p;
  ASSERT_EQ(::chown(work_.c_str(), 0, gid), 0);
  ASSERT_EQ(::chmod(work_.c_str(), 02775), 0);
  std::filesystem::remove(roster_);
  ASSERT_TRUE(WriteRosterNames(roster_, {"Able, Ann", "Baker, Bo", "Cole, Cy"}));
  ASSERT_EQ(::chmod(roster_.c_str(), 0664), 0);
  struct stat st {};
  ASSERT_EQ(::stat(roster_.c_str(), &st), 0);
  ASSERT_EQ(st.st_gid, gid);

  const std::string as_other =
      "setpriv --reuid=65534 --regid=" + std::to_string(gid) + " --clear-groups env HOME=/nonexistent";
  // A tree checked out in a folder only its owner may enter holds a program
  // that no other user can start.
  if (std::system((as_other + " test -x " + ShellQuote(program_.string())).c_str()) != 0)
    GTEST_SKIP() << "another user cannot run " << program_ << " from where the tree is";
  ASSERT_TRUE(StartPastGreeting(kXtermUtf8, {"P1"}));
  ASSERT_TRUE(tmux_->WaitFor(WindowTitle("P1.RST")));
  ASSERT_TRUE(StartSecond({"P1"}, as_other));
  ASSERT_TRUE(second_->WaitFor("Open it read-only?"));
  second_->Keys({"Enter"});
  ASSERT_TRUE(second_->WaitFor(WindowTitle("P1.RST (read-only)")));
  second_->Keys({"M-x"});

  std::ofstream(work_ / "more.txt") << "Eck, Eva\n";
  ASSERT_EQ(::chmod((work_ / "more.txt").c_str(), 0644), 0);
  const CommandResult refused =
      RunArgv({"setpriv", "--reuid=65534", "--regid=" + std::to_string(gid), "--clear-groups",
               program_.string(), "import", (work_ / "more.txt").string(), roster_.string()},
              StandardError::Keep);
  EXPECT_EQ(refused.code, 1) << refused.out;
  EXPECT_NE(refused.out.find("it is open in another rollkit"), std::string::npos) << refused.out;
  EXPECT_EQ(FileNames(roster_), (Names{"Able, Ann", "Baker, Bo", "Cole, Cy"}));
  tmux_->Keys({"M-x"});
  EXPECT_EQ(WaitForExit(), 0);
}

}  // namespace
}  // namespace e2e
