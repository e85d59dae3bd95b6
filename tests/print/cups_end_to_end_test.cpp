// One printout through a real print spooler: a private cupsd, started for
// this test only, with a queue whose device is a plain file and whose driver
// passes plain text through unchanged. Skipped where cupsd cannot run.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/cp437_text.h"
#include "host/printer_environment.h"
#include "print/print_option.h"
#include "print/roster_sheet.h"
#include "support/fake_printer.h"
#include "support/fake_services.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kQueue = "rollkit_e2e";
constexpr const char* kStoppedQueue = "rollkit_e2e_stopped";

std::string FindProgram(const std::string& name, const std::vector<std::string>& dirs) {
  for (const std::string& dir : dirs) {
    const fs::path path = fs::path(dir) / name;
    if (access(path.c_str(), X_OK) == 0) return path.string();
  }
  return {};
}

void WriteFile(const fs::path& path, const std::string& text, fs::perms perms = fs::perms(0644)) {
  std::ofstream(path, std::ios::binary) << text;
  fs::permissions(path, perms);
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs a program with fixed arguments (no shell) and returns its exit status,
// or -1 when it could not run.
int RunProgram(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

bool Accepts(const fs::path& socket_path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

class CupsEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string cupsd = FindProgram("cupsd", {"/usr/sbin", "/usr/local/sbin", "/sbin"});
    lpadmin_ = FindProgram("lpadmin", {"/usr/sbin", "/usr/bin", "/usr/local/sbin"});
    const std::string cups_exec =
        FindProgram("cups-exec", {"/usr/lib/cups/daemon", "/usr/libexec/cups/daemon"});
    if (cupsd.empty() || lpadmin_.empty() || cups_exec.empty()) {
      GTEST_SKIP() << "cupsd, lpadmin or cups-exec is not installed";
    }

    temp_.emplace("rollkit-cups");
    dir_ = temp_->Path();
    // Run as root, cupsd starts its filters as an unprivileged user, which
    // must reach the filter and the spooled files below this directory.
    fs::permissions(dir_, fs::perms(0755));
    for (const char* sub : {"root", "bin/filter", "bin/daemon", "cache", "state", "spool/tmp", "log"}) {
      fs::create_directories(dir_ / sub);
    }
    fs::create_symlink(cups_exec, dir_ / "bin/daemon/cups-exec");
    socket_ = dir_ / "cups.sock";
    out_ = dir_ / "out.txt";

    WriteFile(dir_ / "root/cupsd.conf",
              "Listen " + socket_.string() +
                  "\nLogLevel debug\nWebInterface No\nBrowsing No\n"
                  "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n"
                  "  </Limit>\n</Policy>\n");
    WriteFile(dir_ / "root/cups-files.conf",
              "ServerRoot " + (dir_ / "root").string() + "\nServerBin " + (dir_ / "bin").string() +
                  "\nDataDir /usr/share/cups\nCacheDir " + (dir_ / "cache").string() + "\nStateDir " +
                  (dir_ / "state").string() + "\nRequestRoot " + (dir_ / "spool").string() + "\nTempDir " +
                  (dir_ / "spool/tmp").string() + "\nAccessLog " + (dir_ / "log/access_log").string() +
                  "\nErrorLog " + (dir_ / "log/error_log").string() + "\nPageLog " +
                  (dir_ / "log/page_log").string() + "\nFileDevice Yes\nSandboxing Relaxed\n");
    // A queue with no filter of its own writes nothing to a file device, so
    // the driver names a filter that copies the document unchanged.
    WriteFile(dir_ / "bin/filter/rollkit-passthru",
              "#!/bin/sh\nif [ -n \"$6\" ]; then exec cat \"$6\"; else exec cat; fi\n", fs::perms(0755));
    WriteFile(dir_ / "passthru.ppd",
              "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
              "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n"
              "*PCFileName: \"PASSTHRU.PPD\"\n*Manufacturer: \"Test\"\n"
              "*Product: \"(Text Pass-Through)\"\n*ModelName: \"Text Pass-Through\"\n"
              "*ShortNickName: \"Text Pass-Through\"\n*NickName: \"Text Pass-Through\"\n"
              "*cupsFilter2: \"text/plain application/vnd.cups-raw 0 rollkit-passthru\"\n");

    std::vector<std::string> args = {cupsd, "-f",
                                     "-c",  (dir_ / "root/cupsd.conf").string(),
                                     "-s",  (dir_ / "root/cups-files.conf").string()};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawn(&cupsd_pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
      cupsd_pid_ = 0;
      GTEST_SKIP() << "cupsd cannot be started";
    }
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!Accepts(socket_)) {
      int status = 0;
      if (waitpid(cupsd_pid_, &status, WNOHANG) == cupsd_pid_ ||
          std::chrono::steady_clock::now() > deadline) {
        GTEST_SKIP() << "cupsd did not come up: " << Log();
      }
      std::this_thread::sleep_for(50ms);
    }
    setenv("CUPS_SERVER", socket_.c_str(), 1);
    ASSERT_EQ(RunProgram({lpadmin_, "-p", kQueue, "-E", "-v", "file://" + out_.string(), "-P",
                          (dir_ / "passthru.ppd").string()}),
              0)
        << Log();
  }

  void TearDown() override {
    unsetenv("CUPS_SERVER");
    if (cupsd_pid_ > 0) {
      kill(cupsd_pid_, SIGTERM);
      int status = 0;
      waitpid(cupsd_pid_, &status, 0);
    }
  }

  // The end of the spooler's log, for a failure message.
  std::string Log() const {
    const std::string log = ReadFile(dir_ / "log/error_log");
    return log.size() > 3000 ? log.substr(log.size() - 3000) : log;
  }

  // Made once the spooler's programs are known to be there.
  std::optional<TempDir> temp_;
  fs::path dir_;
  fs::path socket_;
  fs::path out_;
  std::string lpadmin_;
  pid_t cupsd_pid_ = 0;
};

TEST_F(CupsEndToEndTest, SheetReachesTheSpoolerWholeWithNamesInUtf8) {
  const std::vector<std::string> names = {"Able, Ann", "M\x81ller, J\x94rg",
                                          "Stra\xE1"
                                          "e, \x8E"
                                          "da"};
  const host::FixedClock clock(host::CalendarDate{2023, 3, 3, 5});

  // What the sheet is, from a printer that keeps its bytes.
  host::FakePrinter reference;
  ASSERT_EQ(
      PrintRosterSheet(
          reference, [](std::string_view) { return true; }, names, "/r/CLASS.RST", poDataEntrySheet, clock),
      PrintResult::Printed);
  const std::string expected = host::PrintTextToUtf8(reference.Output());

  const auto printer = host::MakePrinter(std::string_view(kQueue));
  int questions = 0;
  // OK once; a second question means the spooler refused, and ends the
  // printout.
  ASSERT_EQ(PrintRosterSheet(
                *printer, [&](std::string_view) { return ++questions == 1; }, names, "/r/CLASS.RST",
                poDataEntrySheet, clock),
            PrintResult::Printed)
      << printer->LastError() << "\n"
      << Log();
  EXPECT_EQ(questions, 1);

  const auto deadline = std::chrono::steady_clock::now() + 20s;
  std::string printed;
  while ((printed = ReadFile(out_)).size() < expected.size() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_EQ(printed, expected) << Log();
  EXPECT_NE(printed.find("M\u00FCller, J\u00F6rg"), std::string::npos);
  EXPECT_NE(printed.find("Stra\u00DFe, \u00C4da"), std::string::npos);
  EXPECT_NE(printed.find("\f\r\n"), std::string::npos);
}

TEST_F(CupsEndToEndTest, TestLineFailsForAMissingOrRefusingDestination) {
  // A queue that is not accepting jobs.
  ASSERT_EQ(RunProgram({lpadmin_, "-p", kStoppedQueue, "-v", "file://" + (dir_ / "stopped.txt").string(),
                        "-P", (dir_ / "passthru.ppd").string()}),
            0);
  for (const char* destination : {"rollkit_no_such_queue", kStoppedQueue}) {
    SCOPED_TRACE(destination);
    const auto printer = host::MakePrinter(std::string_view(destination));
    int questions = 0;
    EXPECT_EQ(PrintRosterSheet(
                  *printer, [&](std::string_view) { return ++questions < 2; }, {}, "", poPlainRoster,
                  host::FixedClock(host::CalendarDate{})),
              PrintResult::Cancelled);
    EXPECT_EQ(questions, 2) << "asked, refused, asked again and cancelled";
    // The spooler's own words, after the destination's name.
    EXPECT_EQ(printer->LastError().rfind(std::string(destination) + ": ", 0), 0u) << printer->LastError();
    EXPECT_GT(printer->LastError().size(), std::string(destination).size() + 2) << printer->LastError();
  }
}

}  // namespace
