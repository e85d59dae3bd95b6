// The text export: the file byte for byte, a replaced file, the failures
// and their messages, and the command on a memory terminal.

#include "roster/text_export.h"

#include <gtest/gtest.h>

#include "host/error_code.h"
#include "roster/roster_fixture.h"

namespace {

std::unique_ptr<TStringCollection> ListOf(std::initializer_list<const char*> names) {
  auto list = std::make_unique<TStringCollection>(45, 15);
  for (const char* name : names) list->Insert(name);
  return list;
}

TEST(WriteNamesAsText, OneLinePerNameEndedByCrLfNothingElse) {
  TempDir dir;
  const std::string path = dir.File("OUT.TXT");
  EXPECT_EQ(WriteNamesAsText(path, *ListOf({})), 0);
  EXPECT_EQ(ReadFile(path), "");

  EXPECT_EQ(WriteNamesAsText(path, *ListOf({"Cole, Cy", "Able, Ann", "Baker, Bo"})), 0);
  EXPECT_EQ(ReadFile(path), "Able, Ann\r\nBaker, Bo\r\nCole, Cy\r\n");
  EXPECT_EQ(ReadFile(path).size(), 32u);

  // An existing, longer file is replaced whole; bytes go out as stored.
  WriteFile(path, std::string(5000, 'x'));
  EXPECT_EQ(WriteNamesAsText(path, *ListOf({"M\x81ller, \xC4nne"})), 0);
  EXPECT_EQ(ReadFile(path), "M\x81ller, \xC4nne\r\n");
}

TEST(WriteNamesAsText, FailuresGiveTheirCodesAtWriteFlushAndClose) {
  TempDir dir;
  const std::string path = dir.File("OUT.TXT");
  auto list = std::make_unique<TStringCollection>(200, 15);
  for (int i = 0; i < 150; ++i) list->Insert("Name, Number " + std::to_string(1000 + i));  // 3,300 bytes
  struct Case {
    const char* what;
    FailingOutput output;
    int code;
  };
  Case cases[] = {
      {"disk full in the second buffer", FailingOutput(FailingOutput::Step::Write, ENOSPC, 1500),
       host::kHostDiskFull},
      {"the flush", FailingOutput(FailingOutput::Step::Sync, EIO), host::kHostDriveNotReady},
      {"the close", FailingOutput(FailingOutput::Step::Close, EDQUOT), host::kHostDiskFull},
      {"read-only filesystem", FailingOutput(FailingOutput::Step::Write, EROFS), host::kHostWriteProtected},
  };
  for (Case& c : cases) EXPECT_EQ(WriteNamesAsText(path, *list, c.output), c.code) << c.what;
  EXPECT_EQ(WriteNamesAsText(dir.File("no-such-dir/OUT.TXT"), *list), host::kHostFileNotFound);
  EXPECT_NE(WriteNamesAsText(dir.Path().string(), *list), 0);  // a directory
  EXPECT_EQ(ExportFailureMessage(host::kHostDiskFull), "Sorry, this disk is full.");
  EXPECT_EQ(ExportFailureMessage(host::kHostWriteProtected), "Sorry, this disk is write-protected.");
  EXPECT_EQ(ExportFailureMessage(host::kHostDriveNotReady), "Sorry, drive not ready.");
  EXPECT_EQ(ExportFailureMessage(host::kHostOtherErrorBase + EACCES), "Sorry, unable to save file.");
}

TEST(WriteNamesAsText, AFullFilesystemGivesDiskFull) {
  SmallTmpfs fs(64);
  if (!fs.mounted()) GTEST_SKIP() << "mounting a tmpfs needs the superuser";
  fs.Fill();
  EXPECT_EQ(WriteNamesAsText(fs.File("OUT.TXT"), *ListOf({"Able, Ann"})), host::kHostDiskFull);
}

}  // namespace
