/*
 * Takes file and spooler printers through BeginJob, Write and EndJob or AbortJob, checking the
 * bytes that arrive, the count each Write returns and the reason LastError gives. Plain files are
 * read back after the job; named pipes are read by the fixture, on the test's thread or a helper
 * thread, so that a write can be made to block, fail or resume. Other tests check which printer
 * class a setting selects. Signal actions and environment variables belong to the whole process,
 * so the tests that change them must not run at the same time in one process.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "host/cups_printer.h"
#include "host/file_printer.h"
#include "host/pdf_printer.h"
#include "host/printer_environment.h"
#include "support/temp_dir.h"
#include "text/cp437.h"

namespace host {
namespace {

namespace fs = std::filesystem;

class FilePrinterTest : public ::testing::Test {
 protected:
  // A file that cannot be opened reads as an empty string, so a missing printout shows up as a
  // failed comparison.
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Must stay declared before dir_, which is initialised from it.
  TempDir temp_{"rollkit-host"};
  fs::path dir_ = temp_.Path();
};

TEST_F(FilePrinterTest, EachJobAppendsItsBytesUntranslated) {
  const fs::path out = dir_ / "printer.out";
  FilePrinter printer(out.string());
  EXPECT_FALSE(fs::exists(out)) << "nothing is opened before the first job";

  // These high bytes are not valid UTF-8, and the string also holds line ends and a form feed, so
  // converting either text or line ends would break the final comparison.
  const std::string first = "\r\n\x80\x9A\xE1 name\r\n\f\r\n";
  ASSERT_TRUE(printer.BeginJob("one"));
  EXPECT_TRUE(printer.JobOpen());
  EXPECT_EQ(printer.Write(first), first.size());
  ASSERT_TRUE(printer.EndJob());
  EXPECT_FALSE(printer.JobOpen());

  ASSERT_TRUE(printer.BeginJob("two"));
  EXPECT_EQ(printer.Write("second"), 6u);
  ASSERT_TRUE(printer.EndJob());
  // The second job must add to the file, not truncate it.
  EXPECT_EQ(Read(out), first + "second");
}

TEST_F(FilePrinterTest, ReportsPathsItCannotOpenOrWrite) {
  FilePrinter missing_dir((dir_ / "no-such-dir" / "lp").string());
  EXPECT_FALSE(missing_dir.BeginJob("t"));
  EXPECT_FALSE(missing_dir.JobOpen());
  EXPECT_NE(missing_dir.LastError().find("No such file"), std::string::npos);
  // With no job open, Write takes nothing and returns a count of 0.
  EXPECT_EQ(missing_dir.Write("x"), 0u);

  FilePrinter a_directory(dir_.string());
  EXPECT_FALSE(a_directory.BeginJob("t"));

  // /dev/full opens but refuses every write, like a device out of paper.
  FilePrinter full("/dev/full");
  ASSERT_TRUE(full.BeginJob("t"));
  EXPECT_EQ(full.Write("\r\n"), 0u);
  EXPECT_FALSE(full.LastError().empty());
  EXPECT_EQ(full.Write("\r\n"), 0u) << "a retry opens the device again and fails again";
  full.AbortJob();
  EXPECT_FALSE(full.JobOpen());
}

// A printer path that is a named pipe, the way another program (a print
// filter, a viewer) takes printouts. The reader end is held by the test:
// open, closed, or open but never read.
class PipePrinterTest : public FilePrinterTest {
 protected:
  // The pipe is made but not opened, so each test decides when a reader exists.
  void SetUp() override {
    pipe_ = dir_ / "printer.fifo";
    ASSERT_EQ(mkfifo(pipe_.c_str(), 0600), 0);
    // The default action, under which a write to a pipe without a reader
    // would end the test program: the printer must not rely on the
    // program's ignoring of SIGPIPE.
    previous_ = signal(SIGPIPE, SIG_DFL);
  }
  void TearDown() override {
    if (reader_ >= 0) close(reader_);
    signal(SIGPIPE, previous_);
  }
  void OpenReader() {
    // Without O_NONBLOCK this open would wait for a writer, and Drain would hang on an empty pipe
    // that a printer still holds open.
    reader_ = open(pipe_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader_, 0);
  }
  // Stops when read returns 0 (no writer) or -1 (a writer, but no bytes yet). An empty result
  // therefore means nothing is waiting now, not that the printout has ended.
  std::string Drain() {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(reader_, buffer, sizeof buffer)) > 0;)
      text.append(buffer, static_cast<std::size_t>(n));
    return text;
  }

  fs::path pipe_;
  int reader_ = -1;
  sighandler_t previous_ = SIG_DFL;
};

TEST_F(PipePrinterTest, APipeNoProgramReadsFailsTheTestLineAtOnce) {
  FilePrinter printer(pipe_.string());
  EXPECT_FALSE(printer.BeginJob("t")) << "open must not wait for a reader";
  EXPECT_EQ(printer.LastError(), pipe_.string() + ": no program is reading this pipe");

  OpenReader();
  ASSERT_TRUE(printer.BeginJob("t")) << printer.LastError();
  EXPECT_EQ(printer.Write("\r\n"), 2u);
  EXPECT_TRUE(printer.EndJob());
  // The bytes outlive the printer's end of the pipe because reader_ is still open.
  EXPECT_EQ(Drain(), "\r\n");
}

TEST_F(PipePrinterTest, AReaderThatLeavesFailsTheWriteWithoutEndingTheProgram) {
  OpenReader();
  FilePrinter printer(pipe_.string());
  ASSERT_TRUE(printer.BeginJob("t"));
  ASSERT_EQ(printer.Write("\r\n"), 2u);
  close(reader_);
  // Keeps TearDown from closing the same descriptor number a second time.
  reader_ = -1;

  EXPECT_EQ(printer.Write("Able, Ann\r\n"), 0u);
  EXPECT_EQ(printer.LastError(), pipe_.string() + ": the program reading this pipe has stopped");
  // Blocking SIGPIPE around a write only postpones it: the signal would strike once unblocked.
  // sigpending reveals such a leftover.
  sigset_t pending;
  sigpending(&pending);
  EXPECT_FALSE(sigismember(&pending, SIGPIPE)) << "the write's SIGPIPE is not left pending";
  EXPECT_TRUE(printer.JobOpen());
  EXPECT_EQ(printer.Write("Able, Ann\r\n"), 0u) << "the retry finds no reader";
  EXPECT_EQ(printer.LastError(), pipe_.string() + ": no program is reading this pipe");

  OpenReader();
  EXPECT_EQ(printer.Write("Able, Ann\r\n"), 11u) << "a reader that came back takes the rest";
  EXPECT_TRUE(printer.EndJob());
  // Only the 11 bytes of the last write arrive; the line end sent earlier was lost with the first
  // reader.
  EXPECT_EQ(Drain(), "Able, Ann\r\n");
}

TEST_F(PipePrinterTest, AReaderThatStopsReadingFailsTheWriteAfterTheStallLimit) {
  OpenReader();
  FilePrinter printer(pipe_.string(), std::chrono::milliseconds(200));
  ASSERT_TRUE(printer.BeginJob("t"));
  // Far more than a pipe holds: the first part fills it, the rest waits.
  const std::string sheet(4 << 20, 'x');
  // The count tells the caller where to resume: the retry below sends the sheet from offset sent,
  // so no byte is lost or doubled.
  const std::size_t sent = printer.Write(sheet);
  EXPECT_GT(sent, 0u);
  EXPECT_LT(sent, sheet.size());
  EXPECT_EQ(printer.LastError(), pipe_.string() + ": the printer took nothing for 0.2 seconds");

  // The reader reads again: the retry sends the rest.
  std::atomic<bool> writing = true;
  // A plain integer shared with the reader thread, so the test may look at it only after join.
  std::size_t got = 0;
  std::thread reader([&] {
    while (writing) {
      const std::string part = Drain();
      got += part.size();
      if (part.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Picks up bytes that arrived between the last Drain in the loop and the clearing of the flag.
    got += Drain().size();
  });
  EXPECT_EQ(printer.Write(std::string_view(sheet).substr(sent)), sheet.size() - sent) << printer.LastError();
  writing = false;
  reader.join();
  // Includes the first part, which stayed in the pipe until the reader thread started.
  EXPECT_EQ(got, sheet.size());
  EXPECT_TRUE(printer.EndJob());
}

// A stop asked for while the pipe takes nothing ends the wait within a
// tenth of a second or so, long before the stall limit, with the reason.
TEST_F(PipePrinterTest, AStopAskedForDuringABlockedWriteFailsIt) {
  OpenReader();
  FilePrinter printer(pipe_.string(), std::chrono::seconds(10));
  int looks = 0;
  // True on the third look only. The count of 3 checked below shows that Write gives up at that
  // answer and does not ask again.
  printer.SetStopCheck([&looks] { return ++looks == 3; });
  ASSERT_TRUE(printer.BeginJob("t"));
  const std::string sheet(4 << 20, 'x');
  const auto start = std::chrono::steady_clock::now();
  const std::size_t sent = printer.Write(sheet);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_LT(sent, sheet.size());
  EXPECT_EQ(looks, 3);
  EXPECT_EQ(printer.LastError(), pipe_.string() + ": " + kStoppedReason);
  printer.SetStopCheck({});
  EXPECT_FALSE(printer.StopRequested());
}

// Does nothing, but having a handler makes the signal interrupt a blocking call instead of taking
// its default action.
extern "C" void OnTestSignal(int) {}

TEST_F(PipePrinterTest, ASignalDuringABlockedWriteFailsItAtOnce) {
  OpenReader();
  // Without SA_RESTART, as the program's terminating signals are.
  struct sigaction action {};
  action.sa_handler = OnTestSignal;
  sigemptyset(&action.sa_mask);
  struct sigaction previous {};
  ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);

  FilePrinter printer(pipe_.string(), std::chrono::minutes(5));
  ASSERT_TRUE(printer.BeginJob("t"));
  // pthread_kill aims at this thread; a signal sent to the whole process could be delivered to the
  // helper thread and leave the write undisturbed.
  const pthread_t writer = pthread_self();
  std::thread signaller([writer] {
    // Gives Write time to fill the pipe and block before the signal comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pthread_kill(writer, SIGUSR1);
  });
  const std::string sheet(4 << 20, 'x');
  const std::size_t sent = printer.Write(sheet);
  // Join before restoring the old action: a SIGUSR1 arriving under the default action would end
  // the test program.
  signaller.join();
  sigaction(SIGUSR1, &previous, nullptr);
  EXPECT_LT(sent, sheet.size());
  EXPECT_EQ(printer.LastError(), pipe_.string() + ": the printout was interrupted");
}

TEST_F(PipePrinterTest, AResizeDuringABlockedWriteDoesNotFailIt) {
  OpenReader();
  struct sigaction action {};
  action.sa_handler = OnTestSignal;
  sigemptyset(&action.sa_mask);
  struct sigaction previous {};
  ASSERT_EQ(sigaction(SIGWINCH, &action, &previous), 0);

  FilePrinter printer(pipe_.string(), std::chrono::minutes(5));
  ASSERT_TRUE(printer.BeginJob("t"));
  const pthread_t writer = pthread_self();
  const std::string sheet(1 << 20, 'x');
  std::atomic<bool> writing = true;
  std::thread reader([&] {
    // Nothing is read for the first 200 ms, so the signal at about 100 ms finds the 1 MiB write
    // waiting on a full pipe. Reading then starts, and the same Write must finish the whole sheet.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pthread_kill(writer, SIGWINCH);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    while (writing) {
      if (Drain().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  EXPECT_EQ(printer.Write(sheet), sheet.size()) << printer.LastError();
  writing = false;
  reader.join();
  sigaction(SIGWINCH, &previous, nullptr);
}

int g_close_calls = 0;
// Really closes the descriptor, so none leaks, and then reports failure. errno is set last because
// close may change it.
int FailingClose(int fd) {
  ++g_close_calls;
  close(fd);
  errno = EIO;
  return -1;
}

TEST_F(FilePrinterTest, AFailedCloseAtTheEndOfAJobIsAFailedJob) {
  // The counter is global and would otherwise carry over when the test is repeated in one process.
  g_close_calls = 0;
  FilePrinter printer((dir_ / "printer.out").string(), FilePrinter::kStallLimit, FailingClose);
  ASSERT_TRUE(printer.BeginJob("t"));
  ASSERT_EQ(printer.Write("\r\n"), 2u);
  EXPECT_FALSE(printer.EndJob());
  EXPECT_FALSE(printer.JobOpen()) << "a device job cannot be sent again";
  EXPECT_EQ(printer.LastError(),
            (dir_ / "printer.out").string() + ": the end of the printout may be lost: " + std::strerror(EIO));
  EXPECT_EQ(g_close_calls, 1) << "the descriptor is closed once";
}

TEST(MakePrinterTest, ChoosesByTheSetting) {
  enum class Kind { File, Pdf, Cups };
  struct Case {
    std::optional<std::string_view> setting;
    Kind kind;
    std::string name;
  };
  // The rows fix the order of the rules: a .pdf ending, in either case, wins even over a slash;
  // otherwise a slash means a file; whatever is left is a queue name. So /tmp/x.pdf is a PDF,
  // ./pdf a file and .pdf.prn a queue.
  const Case cases[] = {
      {"/dev/usb/lp0", Kind::File, "/dev/usb/lp0"},
      {"./out.prn", Kind::File, "./out.prn"},
      {"/tmp/x.pdf", Kind::Pdf, "/tmp/x.pdf"},
      {"sheet.PDF", Kind::Pdf, "sheet.PDF"},
      {"./pdf", Kind::File, "./pdf"},
      {".pdf.prn", Kind::Cups, ".pdf.prn"},
      {"office", Kind::Cups, "office"},
      {"", Kind::Cups, ""},
      {std::nullopt, Kind::Cups, ""},
  };
  for (const Case& c : cases) {
    const auto printer = MakePrinter(c.setting);
    if (c.kind == Kind::File) {
      const auto* file = dynamic_cast<FilePrinter*>(printer.get());
      // The cast gives null for another class, and ASSERT stops the test before the pointer is
      // used.
      ASSERT_NE(file, nullptr) << c.name;
      EXPECT_EQ(file->Path(), c.name);
    } else if (c.kind == Kind::Pdf) {
      const auto* pdf = dynamic_cast<PdfPrinter*>(printer.get());
      ASSERT_NE(pdf, nullptr) << c.name;
      EXPECT_EQ(pdf->Path(), c.name);
    } else {
      const auto* cups = dynamic_cast<CupsPrinter*>(printer.get());
      ASSERT_NE(cups, nullptr) << c.name;
      EXPECT_EQ(cups->Destination(), c.name);
    }
  }
}

TEST(MakePrinterTest, ReadsTheEnvironmentWhenCalled) {
  ASSERT_EQ(setenv(kPrinterVariable, "/tmp/x.prn", 1), 0);
  // The printer is a temporary that dies at the end of this statement, so its pointer is compared
  // here and not kept.
  EXPECT_NE(dynamic_cast<FilePrinter*>(MakePrinterFromEnvironment().get()), nullptr);
  ASSERT_EQ(unsetenv(kPrinterVariable), 0);
  EXPECT_NE(dynamic_cast<CupsPrinter*>(MakePrinterFromEnvironment().get()), nullptr);
}

TEST(CupsPrinterTest, UnknownDestinationFailsTheTestJob) {
  // A server socket that does not exist: the spooler cannot be reached.
  ASSERT_EQ(setenv("CUPS_SERVER", "/nonexistent/rollkit-cups.sock", 1), 0);
  CupsPrinter printer("rollkit-no-such-queue");
  EXPECT_FALSE(printer.BeginJob("t"));
  EXPECT_FALSE(printer.JobOpen());
  EXPECT_EQ(printer.LastError(), "the print server /nonexistent/rollkit-cups.sock cannot be reached")
      << "not that the destination does not exist";
  EXPECT_EQ(printer.Write("x"), 0u);
  // Ending a job that never began must report failure, or a caller could take the printout for
  // sent.
  EXPECT_FALSE(printer.EndJob());
  unsetenv("CUPS_SERVER");
}

}  // namespace
}  // namespace host
