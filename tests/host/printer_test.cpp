#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/cp437_text.h"
#include "host/cups_printer.h"
#include "host/file_printer.h"
#include "host/printer_environment.h"
#include "text/cp437.h"

namespace host {
namespace {

namespace fs = std::filesystem;

class FilePrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("rollkit-host-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path dir_;
};

TEST_F(FilePrinterTest, EachJobAppendsItsBytesUntranslated) {
  const fs::path out = dir_ / "printer.out";
  FilePrinter printer(out.string());
  EXPECT_FALSE(fs::exists(out)) << "nothing is opened before the first job";

  const std::string first = "\r\n\x80\x9A\xE1 name\r\n\f\r\n";
  ASSERT_TRUE(printer.BeginJob("one"));
  EXPECT_TRUE(printer.JobOpen());
  EXPECT_EQ(printer.Write(first), first.size());
  ASSERT_TRUE(printer.EndJob());
  EXPECT_FALSE(printer.JobOpen());

  ASSERT_TRUE(printer.BeginJob("two"));
  EXPECT_EQ(printer.Write("second"), 6u);
  ASSERT_TRUE(printer.EndJob());
  EXPECT_EQ(Read(out), first + "second");
}

TEST_F(FilePrinterTest, ReportsPathsItCannotOpenOrWrite) {
  FilePrinter missing_dir((dir_ / "no-such-dir" / "lp").string());
  EXPECT_FALSE(missing_dir.BeginJob("t"));
  EXPECT_FALSE(missing_dir.JobOpen());
  EXPECT_NE(missing_dir.LastError().find("No such file"), std::string::npos);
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

TEST(MakePrinterTest, ChoosesByTheSetting) {
  struct Case {
    std::optional<std::string_view> setting;
    bool file;
    std::string name;
  };
  const Case cases[] = {
      {"/dev/usb/lp0", true, "/dev/usb/lp0"},
      {"./out.prn", true, "./out.prn"},
      {"office", false, "office"},
      {"", false, ""},
      {std::nullopt, false, ""},
  };
  for (const Case& c : cases) {
    const auto printer = MakePrinter(c.setting);
    if (c.file) {
      const auto* file = dynamic_cast<FilePrinter*>(printer.get());
      ASSERT_NE(file, nullptr) << c.name;
      EXPECT_EQ(file->path(), c.name);
    } else {
      const auto* cups = dynamic_cast<CupsPrinter*>(printer.get());
      ASSERT_NE(cups, nullptr) << c.name;
      EXPECT_EQ(cups->destination(), c.name);
    }
  }
}

TEST(MakePrinterTest, ReadsTheEnvironmentWhenCalled) {
  ASSERT_EQ(setenv(kPrinterVariable, "/tmp/x.prn", 1), 0);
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
  EXPECT_FALSE(printer.LastError().empty());
  EXPECT_EQ(printer.Write("x"), 0u);
  EXPECT_FALSE(printer.EndJob());
  unsetenv("CUPS_SERVER");
}

TEST(PrintTextToUtf8Test, ConvertsCodePage437KeepingLineControls) {
  EXPECT_EQ(PrintTextToUtf8("Abc, Def\r\n\f\r\n"), "Abc, Def\r\n\f\r\n");
  // Accented letters, box drawing, Greek, the last byte, and control bytes
  // other than the line controls as their symbols.
  EXPECT_EQ(PrintTextToUtf8("\x81\x82\x84\x8E\x94\x99\x9A\xA4\xA5"), "üéäÄöÖÜñÑ");
  EXPECT_EQ(PrintTextToUtf8("\xC9\xCD\xBB\xE1\xE3\xFF"), "╔═╗ßπ\u00A0");
  EXPECT_EQ(PrintTextToUtf8(std::string("\x01\x1B\x7F\t", 4) + std::string(1, '\0')), "☺←⌂○ ");
  EXPECT_EQ(text::Cp437ToUnicode(0x9E), U'\u20A7');
  EXPECT_EQ(text::Cp437ToUnicode('A'), U'A');
}

}  // namespace
}  // namespace host
