// The program as a process: its resources travel inside the executable; a
// copy without them stops with one line on standard error.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_dir.h"

namespace {

std::string BuildDir() { return ROLLKIT_BUILD_DIR; }

struct Outcome {
  int code = -1;
  std::string out;
  std::string err;
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Runs `command` with standard input from /dev/null, capturing both outputs.
Outcome RunCommand(const std::string& command, const std::string& dir) {
  const std::string out = dir + "/out.txt", err = dir + "/err.txt";
  const std::string line = command + " </dev/null >" + out + " 2>" + err;
  Outcome o;
  const int status = std::system(line.c_str());
  o.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  o.out = Slurp(out);
  o.err = Slurp(err);
  return o;
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = BuildDir() + "/rollkit";
    ASSERT_EQ(access(program_.c_str(), X_OK), 0) << "no program at " << program_;
  }
  TempDir temp_{"rollkit-program"};
  std::string dir_ = temp_.Path().string();
  std::string program_;
};

TEST_F(ProgramTest, AStrippedCopyStopsWithItsReasonOnStandardError) {
  const std::string copy = dir_ + "/rollkit-copy";
  ASSERT_EQ(std::system(("cp " + program_ + " " + copy + " && strip " + copy).c_str()), 0);
  const Outcome o = RunCommand(copy, dir_);
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err.rfind("rollkit: ", 0), 0u) << o.err;
  EXPECT_NE(o.err.find(copy), std::string::npos) << o.err;
  EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
}

TEST_F(ProgramTest, OneChangedByteOfTheResourceDataStopsIt) {
  // The data as the build wrote it is what sits behind the executable image.
  const auto data_length =
      static_cast<std::streamoff>(std::filesystem::file_size(BuildDir() + "/rollkit.res"));
  const auto image_length = static_cast<std::streamoff>(std::filesystem::file_size(program_)) - data_length;
  struct Case {
    const char* what;
    std::streamoff at;  // from the start of the resource data
    const char* reason;
  };
  const Case cases[] = {
      {"header signature", 0, "checksum"},
      {"first object", 8, "checksum"},
      {"an object's text", data_length / 2, "checksum"},
      {"the index", data_length - 21, "checksum"},
      {"trailer signature", data_length - 20, "no readable resource data"},
      {"index offset", data_length - 12, "checksum"},
      {"data length", data_length - 5, "no readable resource data"},
      {"checksum", data_length - 1, "checksum"},
  };
  const std::string copy = dir_ + "/rollkit-damaged";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(std::system(("cp " + program_ + " " + copy).c_str()), 0);
    {
      std::fstream f(copy, std::ios::in | std::ios::out | std::ios::binary);
      f.seekg(image_length + c.at);
      const char byte = static_cast<char>(f.get() ^ 0x20);
      f.seekp(image_length + c.at);
      f.put(byte);
    }
    const Outcome o = RunCommand(copy, dir_);
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err.rfind("rollkit: " + copy + ": ", 0), 0u) << o.err;
    EXPECT_NE(o.err.find(c.reason), std::string::npos) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
  }
}

TEST_F(ProgramTest, HelpAndVersionPrintAndExitZero) {
  Outcome o = RunCommand(program_ + " --version", dir_);
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(o.out.rfind("rollkit ", 0), 0u);
  o = RunCommand(program_ + " --help", dir_);
  EXPECT_EQ(o.code, 0);
  EXPECT_NE(o.out.find("ROLLKIT_PRINTER"), std::string::npos);
}

TEST_F(ProgramTest, WithoutATerminalItSaysSoAndExitsOne) {
  const Outcome o = RunCommand(program_ + " ignored-argument", dir_);
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err.rfind("rollkit: ", 0), 0u) << o.err;
}

}  // namespace

namespace {

// A usage error and a command ended by a signal never share an exit status:
// the usage error is 2, and a signal ends the command by that signal, as
// the shell sees it (128 + N). An import reading standard input from a pipe
// that stays open waits; the signal comes meanwhile.
TEST_F(ProgramTest, AUsageErrorIsTwoAndASignalEndsACommandByItself) {
  EXPECT_EQ(RunCommand(program_ + " --no-such-option", dir_).code, 2);
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    int in[2];
    ASSERT_EQ(pipe(in), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      dup2(in[0], STDIN_FILENO);
      close(in[0]);
      close(in[1]);
      // A shell started in the background ignores SIGINT for its children: not here.
      signal(SIGINT, SIG_DFL);
      const std::string target = dir_ + "/PERIOD1";
      execl(program_.c_str(), program_.c_str(), "import", "-", target.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    usleep(200 * 1000);
    ASSERT_EQ(kill(pid, sig), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    close(in[1]);
    ASSERT_TRUE(WIFSIGNALED(status)) << strsignal(sig) << ": exited " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), sig);
  }
}

}  // namespace
