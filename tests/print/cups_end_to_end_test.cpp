// Printouts through a real print spooler: a private cupsd, started for each
// test and stopped after it, with its own configuration, directories and
// socket. Two kinds of queue: one whose device is a plain file and whose
// driver passes the text through unchanged (what the spooler was handed,
// byte for byte), and one that turns the text into a PDF with the system's
// text filter and PDF printer driver, read back with pdftotext. A test
// skips, saying why, where the machine cannot run the server or those
// programs.

#include <cups/cups.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/printer_environment.h"
#include "print/order_form.h"
#include "print/print_option.h"
#include "print/roster_sheet.h"
#include "support/fake_printer.h"
#include "support/fake_services.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

// Why a call failed, or empty when it did not.
std::string ReasonOf(const base::Result<void>& result) { return result.Ok() ? "" : result.Error().reason; }

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kQueue = "rollkit_e2e";
constexpr const char* kStoppedQueue = "rollkit_e2e_stopped";
constexpr const char* kPdfQueue = "rollkit_pdf";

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

// How the server's processes see /etc/cups. The PDF driver reads its
// settings from there and nowhere else, so a server whose PDF queue must
// write into the test's own directory gets a mount namespace of its own in
// which the test's directory stands in for /etc/cups; the machine's own
// settings stay untouched.
enum class EtcCups { Shared, Private };

// The exit code of a server child that could not make its namespace.
constexpr int kNoNamespace = 97;

AskPrinterOn AlwaysOk() {
  return [](std::string_view) { return true; };
}

class CupsEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cupsd_ = FindProgram("cupsd", {"/usr/sbin", "/usr/local/sbin", "/sbin"});
    lpadmin_ = FindProgram("lpadmin", {"/usr/sbin", "/usr/bin", "/usr/local/sbin"});
    const std::string cups_exec =
        FindProgram("cups-exec", {"/usr/lib/cups/daemon", "/usr/libexec/cups/daemon"});
    if (cupsd_.empty() || lpadmin_.empty() || cups_exec.empty()) {
      GTEST_SKIP() << "cupsd, lpadmin or cups-exec is not installed";
    }

    temp_.emplace("rollkit-cups");
    dir_ = temp_->Path();
    // Run as root, cupsd starts its filters as an unprivileged user, which
    // must reach the filters and the spooled files below this directory.
    fs::permissions(dir_, fs::perms(0755));
    for (const char* sub : {"root", "bin/filter", "bin/backend", "bin/daemon", "cache", "state", "spool/tmp",
                            "log", "etc", "pdf", "pdf-spool"}) {
      fs::create_directories(dir_ / sub);
    }
    fs::create_symlink(cups_exec, dir_ / "bin/daemon/cups-exec");
    // The system's filters and the PDF driver's backend, where they are
    // installed, beside the test's own filter.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/usr/lib/cups/filter", error)) {
      fs::create_symlink(entry.path(), dir_ / "bin/filter" / entry.path().filename());
    }
    if (fs::exists("/usr/lib/cups/backend/cups-pdf")) {
      fs::create_symlink("/usr/lib/cups/backend/cups-pdf", dir_ / "bin/backend/cups-pdf");
    }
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
    // The PDF queue's settings, read from /etc/cups in the server's
    // namespace: everything it writes stays in the test's directory.
    WriteFile(dir_ / "etc" / (std::string("cups-pdf-") + kPdfQueue + ".conf"),
              "Out " + (dir_ / "pdf").string() + "\nAnonDirName " + (dir_ / "pdf").string() + "\nSpool " +
                  (dir_ / "pdf-spool").string() + "\nLog " + (dir_ / "log").string() +
                  "\nGrp root\nLogType 7\nLabel 1\n");
    setenv("CUPS_SERVER", socket_.c_str(), 1);
    // The client library keeps the server it found first; each test has
    // its own.
    cupsSetServer(socket_.c_str());
  }

  void TearDown() override {
    unsetenv("CUPS_SERVER");
    cupsSetServer(nullptr);
    StopServer();
  }

  // Starts cupsd on the test's configuration and waits until it answers.
  // Empty on success, else why the server cannot run here.
  std::string StartServer(EtcCups etc_cups = EtcCups::Shared) {
    std::vector<std::string> args = {cupsd_, "-f",
                                     "-c",   (dir_ / "root/cupsd.conf").string(),
                                     "-s",   (dir_ / "root/cups-files.conf").string()};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const std::string etc = (dir_ / "etc").string();
    cupsd_pid_ = fork();
    if (cupsd_pid_ < 0) return "cupsd cannot be started";
    if (cupsd_pid_ == 0) {
      if (etc_cups == EtcCups::Private &&
          (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
           mount(etc.c_str(), "/etc/cups", nullptr, MS_BIND, nullptr) != 0)) {
        _exit(kNoNamespace);
      }
      execve(argv[0], argv.data(), environ);
      _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!Accepts(socket_)) {
      int status = 0;
      if (waitpid(cupsd_pid_, &status, WNOHANG) == cupsd_pid_) {
        cupsd_pid_ = 0;
        if (WIFEXITED(status) && WEXITSTATUS(status) == kNoNamespace) {
          return "the PDF driver reads its settings only from /etc/cups, and this machine gives the test "
                 "no mount namespace of its own to put private ones there (it needs root)";
        }
        return "cupsd did not come up: " + Log();
      }
      if (std::chrono::steady_clock::now() > deadline) return "cupsd did not come up: " + Log();
      std::this_thread::sleep_for(50ms);
    }
    return {};
  }

  void StopServer() {
    if (cupsd_pid_ <= 0) return;
    kill(cupsd_pid_, SIGTERM);
    int status = 0;
    waitpid(cupsd_pid_, &status, 0);
    cupsd_pid_ = 0;
  }

  ::testing::AssertionResult AddPassThroughQueue(const char* name, const fs::path& device, bool accepting) {
    std::vector<std::string> args = {lpadmin_, "-p", name};
    if (accepting) args.push_back("-E");
    for (const std::string& arg : {std::string("-v"), "file://" + device.string(), std::string("-P"),
                                   (dir_ / "passthru.ppd").string()})
      args.push_back(arg);
    if (RunProgram(args) != 0) return ::testing::AssertionFailure() << "lpadmin failed: " << Log();
    return ::testing::AssertionSuccess();
  }

  // Waits until the pass-through queue's device file holds `size` bytes.
  std::string WaitForOutput(std::size_t size) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    std::string printed;
    while ((printed = ReadFile(out_)).size() < size && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(100ms);
    }
    return printed;
  }

  // The states of the queue's jobs, oldest first, as the server tells them.
  static std::vector<ipp_jstate_t> JobStates(const char* queue) {
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue, 0, CUPS_WHICHJOBS_ALL);
    std::vector<std::pair<int, ipp_jstate_t>> by_id;
    for (int i = 0; i < count; ++i) by_id.emplace_back(jobs[i].id, jobs[i].state);
    cupsFreeJobs(count, jobs);
    std::sort(by_id.begin(), by_id.end());
    std::vector<ipp_jstate_t> states;
    for (const auto& [id, state] : by_id) states.push_back(state);
    return states;
  }

  // The states of the queue's jobs once its newest job has ended, or after
  // 20 seconds: the device can hold a job's whole output a moment before the
  // server marks the job done, more so on a busy machine.
  static std::vector<ipp_jstate_t> EndedJobStates(const char* queue) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    std::vector<ipp_jstate_t> states;
    while (((states = JobStates(queue)).empty() || states.back() <= IPP_JSTATE_PROCESSING) &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(50ms);
    }
    return states;
  }

  // The end of the spooler's log, for a failure message.
  std::string Log() const {
    const std::string log = ReadFile(dir_ / "log/error_log");
    return log.size() > 3000 ? log.substr(log.size() - 3000) : log;
  }

  std::string cupsd_;
  std::string lpadmin_;
  // Made once the spooler's programs are known to be there.
  std::optional<TempDir> temp_;
  fs::path dir_;
  fs::path socket_;
  fs::path out_;
  pid_t cupsd_pid_ = 0;
};

const std::vector<std::string> kAccentedNames = {"Able, Ann", "M\x81ller, J\x94rg",
                                                 "Stra\xE1"
                                                 "e, \x8E"
                                                 "da"};

TEST_F(CupsEndToEndTest, SheetReachesTheSpoolerWholeWithNamesInUtf8) {
  if (const std::string why = StartServer(); !why.empty()) GTEST_SKIP() << why;
  ASSERT_TRUE(AddPassThroughQueue(kQueue, out_, true));
  const host::FixedClock clock(host::CalendarDate{2023, 3, 3, 5});
  // What the sheet is, from a printer that keeps its bytes in the
  // spooler's text form.
  host::FakePrinter reference;
  reference.SetTextForm(host::PrinterText::Utf8);
  ASSERT_EQ(PrintRosterSheet(reference, AlwaysOk(), kAccentedNames, "/r/CLASS.RST", poDataEntrySheet, clock),
            PrintResult::Printed);
  // The line end after the last page break is left out: on the spooler it
  // would only begin an empty page.
  std::string expected = reference.Output();
  ASSERT_TRUE(expected.ends_with("\f\r\n"));
  expected.resize(expected.size() - 2);

  const auto printer = host::MakePrinter(std::string_view(kQueue));
  int questions = 0;
  // OK once; a second question means the spooler refused, and ends the
  // printout.
  const base::Result<PrintResult> result = PrintRosterSheet(
      *printer, [&](std::string_view) { return ++questions == 1; }, kAccentedNames, "/r/CLASS.RST",
      poDataEntrySheet, clock);
  ASSERT_EQ(result, PrintResult::Printed) << (result.Ok() ? "" : result.Error().reason) << "\n" << Log();
  EXPECT_EQ(questions, 1);

  const std::string printed = WaitForOutput(expected.size());
  EXPECT_EQ(printed, expected) << Log();
  EXPECT_NE(printed.find("M\u00FCller, J\u00F6rg"), std::string::npos);
  EXPECT_NE(printed.find("Stra\u00DFe, \u00C4da"), std::string::npos);
  EXPECT_EQ(EndedJobStates(kQueue), std::vector<ipp_jstate_t>{IPP_JSTATE_COMPLETED});
}

TEST_F(CupsEndToEndTest, TestLineFailsForAMissingOrRefusingDestination) {
  if (const std::string why = StartServer(); !why.empty()) GTEST_SKIP() << why;
  ASSERT_TRUE(AddPassThroughQueue(kStoppedQueue, dir_ / "stopped.txt", false));
  for (const char* destination : {"rollkit_no_such_queue", kStoppedQueue}) {
    SCOPED_TRACE(destination);
    const auto printer = host::MakePrinter(std::string_view(destination));
    std::vector<std::string> reasons;
    EXPECT_EQ(PrintRosterSheet(
                  *printer,
                  [&](std::string_view reason) {
                    reasons.emplace_back(reason);
                    return reasons.size() < 2;
                  },
                  {}, "", poPlainRoster, host::FixedClock(host::CalendarDate{})),
              PrintResult::Cancelled);
    ASSERT_EQ(reasons.size(), 2u) << "asked, refused, asked again and cancelled";
    EXPECT_EQ(reasons[0], "");
    // The spooler's own words, after the destination's name.
    EXPECT_EQ(reasons[1].rfind(std::string(destination) + ": ", 0), 0u) << reasons[1];
    EXPECT_GT(reasons[1].size(), std::string(destination).size() + 2) << reasons[1];
  }
}

TEST_F(CupsEndToEndTest, ADroppedPrintoutIsCancelledAtTheSpooler) {
  if (const std::string why = StartServer(); !why.empty()) GTEST_SKIP() << why;
  ASSERT_TRUE(AddPassThroughQueue(kQueue, out_, true));
  {
    const auto printer = host::MakePrinter(std::string_view(kQueue));
    ASSERT_EQ(ReasonOf(printer->BeginJob("dropped")), "");
    ASSERT_EQ(printer->Write("\r\nAble, Ann\r\n").count, 13u);
    printer->AbortJob();
    EXPECT_FALSE(printer->JobOpen());
    // A printer that goes with its job open drops it the same way.
    ASSERT_EQ(ReasonOf(printer->BeginJob("left open")), "");
  }
  EXPECT_EQ(EndedJobStates(kQueue), (std::vector<ipp_jstate_t>{IPP_JSTATE_CANCELED, IPP_JSTATE_CANCELED}));
  EXPECT_FALSE(fs::exists(out_) && !ReadFile(out_).empty()) << "nothing was printed";
}

TEST_F(CupsEndToEndTest, APrintoutTheServerLostIsSentAgainWhole) {
  if (const std::string why = StartServer(); !why.empty()) GTEST_SKIP() << why;
  ASSERT_TRUE(AddPassThroughQueue(kQueue, out_, true));
  const auto printer = host::MakePrinter(std::string_view(kQueue));
  ASSERT_EQ(ReasonOf(printer->BeginJob("resent")), "");
  const std::string sheet = "\r\n     CLASS\r\n\r\n     1  M\u00FCller, J\u00F6rg\r\n\f";
  ASSERT_EQ(printer->Write(sheet).count, sheet.size());

  // The server goes away before the printout is sent, as when the print
  // server's machine is switched off.
  StopServer();
  EXPECT_NE(ReasonOf(printer->EndJob()), "");
  EXPECT_TRUE(printer->JobOpen()) << "the printout is kept for another try";

  if (const std::string why = StartServer(); !why.empty()) FAIL() << why;
  ASSERT_EQ(ReasonOf(printer->EndJob()), "") << Log();
  EXPECT_FALSE(printer->JobOpen());
  EXPECT_EQ(WaitForOutput(sheet.size()), sheet) << "the printout whole, once";
  // The job created before the server went away could not be cancelled
  // then; it holds no document and never prints.
  const std::vector<ipp_jstate_t> states = EndedJobStates(kQueue);
  ASSERT_EQ(states.size(), 2u);
  EXPECT_NE(states[0], IPP_JSTATE_COMPLETED);
  EXPECT_EQ(states[1], IPP_JSTATE_COMPLETED);
}

// The PDF printouts: each sheet kind and the order form, through the
// system's text filter and PDF driver, read back as text.
class CupsPdfTest : public CupsEndToEndTest {
 protected:
  void SetUp() override {
    CupsEndToEndTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    pdftotext_ = FindProgram("pdftotext", {"/usr/bin", "/usr/local/bin"});
    const char* ppd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";
    if (pdftotext_.empty()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    if (!fs::exists(dir_ / "bin/backend/cups-pdf") || !fs::exists(ppd))
      GTEST_SKIP() << "the PDF printer driver (printer-driver-cups-pdf) is not installed";
    if (!fs::exists(dir_ / "bin/filter/texttopdf"))
      GTEST_SKIP() << "the text filter texttopdf (cups-filters) is not installed";
    if (geteuid() != 0) GTEST_SKIP() << "the PDF printer driver runs only as root";
    if (const std::string why = StartServer(EtcCups::Private); !why.empty()) GTEST_SKIP() << why;
    ASSERT_EQ(
        RunProgram({lpadmin_, "-p", kPdfQueue, "-E", "-v", std::string("cups-pdf:/") + kPdfQueue, "-P", ppd}),
        0)
        << Log();
    // The PDF's text must survive the way to PostScript and back so that
    // pdftotext can read it; poppler's cairo renderer keeps it.
    ASSERT_EQ(RunProgram({lpadmin_, "-p", kPdfQueue, "-o", "pdftops-renderer-default=pdftocairo"}), 0)
        << Log();
  }

  // Prints through `print` and gives the PDF that came out as text (its
  // pages separated by form feeds); empty when none came in time.
  std::string PrintAsText(const std::function<base::Result<PrintResult>(host::Printer&)>& print) {
    for (const auto& entry : fs::directory_iterator(dir_ / "pdf")) fs::remove_all(entry.path());
    const auto printer = host::MakePrinter(std::string_view(kPdfQueue));
    const base::Result<PrintResult> result = print(*printer);
    EXPECT_EQ(result, PrintResult::Printed) << (result.Ok() ? "" : result.Error().reason);
    if (!(result == PrintResult::Printed)) return {};
    const fs::path text = dir_ / "printout.txt";
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
      // The job is done once the server says so; its PDF is then whole.
      const std::vector<ipp_jstate_t> states = JobStates(kPdfQueue);
      if (!states.empty() && states.back() > IPP_JSTATE_PROCESSING) {
        EXPECT_EQ(states.back(), IPP_JSTATE_COMPLETED) << Log();
        for (const auto& entry : fs::directory_iterator(dir_ / "pdf")) {
          if (entry.path().extension() != ".pdf") continue;
          if (RunProgram({pdftotext_, "-layout", "-enc", "UTF-8", entry.path().string(), text.string()}) == 0)
            return ReadFile(text);
        }
        ADD_FAILURE() << "no readable PDF came out\n" << Log();
        return {};
      }
      std::this_thread::sleep_for(100ms);
    }
    ADD_FAILURE() << "the job did not end in time\n" << Log();
    return {};
  }

  static int Pages(const std::string& text) {
    // pdftotext ends every page with a form feed.
    return static_cast<int>(std::count(text.begin(), text.end(), '\f'));
  }

  std::string pdftotext_;
};

TEST_F(CupsPdfTest, EachSheetAndTheOrderFormComeOutWithTheirNamesHeadingAndPages) {
  // 41 names, two pages of a sheet, in the roster's order: accented names
  // in code page 437, the last one (by its bytes) alone on the second page.
  std::vector<std::string> names = kAccentedNames;
  for (int i = static_cast<int>(names.size()); i < 40; ++i)
    names.push_back("Zeta" + std::to_string(100 + i) + ", Zed");
  names.push_back(
      "\x80"
      "elik, \xA5"
      "ora");
  const host::FixedClock clock(host::CalendarDate{2023, 3, 3, 5});

  struct Case {
    const char* what;
    std::uint16_t kind;
    const char* top_row;  // a text of the sheet's top rows, on every page
  };
  const Case cases[] = {
      {"plain roster", poPlainRoster, nullptr},
      {"data entry sheet", poDataEntrySheet, "___|___|"},
      {"attendance sheet", poAttendanceSheet, "Mon Tue Wed Thu Fri"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = PrintAsText([&](host::Printer& printer) {
      return PrintRosterSheet(printer, AlwaysOk(), names, "/home/t/Fran\u00E7ais.RST", c.kind, clock);
    });
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(Pages(text), 2) << text;
    const std::string first_page = text.substr(0, text.find('\f'));
    EXPECT_NE(first_page.find("Fran\u00E7ais"), std::string::npos) << text;
    EXPECT_NE(first_page.find("Fri, Mar 3 2023"), std::string::npos) << text;
    for (const char* name : {"Able, Ann", "M\u00FCller, J\u00F6rg", "Stra\u00DFe, \u00C4da", "Zeta139, Zed"})
      EXPECT_NE(first_page.find(name), std::string::npos) << name << "\n" << text;
    const std::string second_page = text.substr(text.find('\f') + 1);
    const std::size_t last = second_page.find("\u00C7elik, \u00D1ora");
    ASSERT_NE(last, std::string::npos) << text;
    const std::size_t line = second_page.rfind('\n', last) + 1;
    EXPECT_NE(second_page.substr(line, last - line).find("41"), std::string::npos) << "the ordinals run on";
    EXPECT_EQ(second_page.find("Fran\u00E7ais"), std::string::npos)
        << "the heading is on the first page only";
    if (c.top_row != nullptr) {
      EXPECT_NE(first_page.find(c.top_row), std::string::npos) << text;
      EXPECT_NE(second_page.find(c.top_row), std::string::npos) << text;
    }
  }

  const std::string form =
      PrintAsText([](host::Printer& printer) { return PrintOrderForm(printer, AlwaysOk()); });
  EXPECT_EQ(Pages(form), 1) << form;
  for (const char* line :
       {"ORDER FORM", "THANK YOU FOR SUPPORTING SHAREWARE!!", "Lakeside Classware", "MANY THANKS!!"})
    EXPECT_NE(form.find(line), std::string::npos) << line << "\n" << form;
}

}  // namespace
