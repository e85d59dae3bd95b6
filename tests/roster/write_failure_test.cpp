// Every step of writing a file made to fail, with EIO and with ENOSPC, for
// each of the program's three writers: the roster save, the text export and
// the rescue file. What a person must find afterwards: the earlier file as it
// was, no stray file, the message, the roster still unsaved; a rescue file in
// the next place that can take it.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>

#include "host/error_code.h"
#include "roster/model/rescue.h"
#include "roster/model/roster_file.h"
#include "roster/open_save.h"
#include "roster/roster_fixture.h"
#include "roster/text_export.h"
#include "tv/stream/memory_stream.h"

namespace {

using host::WriteStep;

struct Injection {
  WriteStep step;
  int error;
  std::size_t good_bytes;  // a short write: these many bytes go out first
};

const Injection kInjections[] = {
    {WriteStep::Create, EIO, 0},        {WriteStep::Create, ENOSPC, 0},        {WriteStep::Write, EIO, 0},
    {WriteStep::Write, ENOSPC, 0},      {WriteStep::Write, EIO, 20},           {WriteStep::Write, ENOSPC, 20},
    {WriteStep::Sync, EIO, 0},          {WriteStep::Sync, ENOSPC, 0},          {WriteStep::Close, EIO, 0},
    {WriteStep::Close, ENOSPC, 0},      {WriteStep::Rename, EIO, 0},           {WriteStep::Rename, ENOSPC, 0},
    {WriteStep::SyncDirectory, EIO, 0}, {WriteStep::SyncDirectory, ENOSPC, 0},
};

// What a save or an export over an existing file comes to.
enum class Then {
  Kept,      // failed before the file was touched: the earlier bytes
  Restored,  // no room for a second copy; written in place, failed, put back
  Saved,     // no room for a second file, but the bytes fit in place
  Renamed,   // the file is new and whole; its directory could not be flushed
};
Then ThenOf(const Injection& c) {
  if (c.step == WriteStep::SyncDirectory) return Then::Renamed;
  if (c.error != ENOSPC) return Then::Kept;
  if (c.step == WriteStep::Create) return Then::Saved;
  if (c.step == WriteStep::Rename) return Then::Kept;
  return Then::Restored;
}

std::string Describe(const Injection& c) {
  return "step " + std::to_string(static_cast<int>(c.step)) + ", errno " + std::to_string(c.error) +
         (c.good_bytes > 0 ? ", after a short write" : "");
}

std::unique_ptr<TStringCollection> ListOf(std::initializer_list<const char*> names) {
  auto list = std::make_unique<TStringCollection>(45, 15);
  for (const char* name : names) list->Insert(name);
  return list;
}

std::string RosterBytes(const TStringCollection& list) {
  TMemoryStream stream;
  WriteRosterFile(stream, list);
  return std::string(stream.Bytes().begin(), stream.Bytes().end());
}

class WriteFailureTest : public RosterCommandTest {
 protected:
  // A failed write shows its message; the script keeps the screen in
  // `into` and closes it.
  void CloseMessage(std::string& into) {
    Snap(into);
    terminal.PushKey(kbEnter);
  }
};

TEST_F(WriteFailureTest, TheRosterSave) {
  const std::string path = dir.File("CLASS.RST");
  const std::string earlier = RosterBytes(*ListOf({"Able, Ann"}));
  for (const Injection& c : kInjections) {
    SCOPED_TRACE(Describe(c));
    WriteFile(path, earlier);
    RosterDocument document(ListOf({"Able, Ann", "Baker, Bo", "Cole, Cy"}), path);
    FailingFileCalls calls(c.step, c.error);
    calls.AfterBytes(c.good_bytes);
    const Then then = ThenOf(c);
    std::string screen;
    if (then != Then::Saved) CloseMessage(screen);
    SaveOutcome outcome = SaveRoster(document, app.free_space, calls);
    EXPECT_EQ(terminal.ScriptLeft(), 0u);
    EXPECT_GT(calls.Failures(), 0);
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"CLASS.RST"});
    EXPECT_EQ(outcome, then == Then::Saved ? SaveOutcome::Saved : SaveOutcome::Failed);
    const bool new_bytes = then == Then::Saved || then == Then::Renamed;
    EXPECT_EQ(ReadFile(path), new_bytes ? RosterBytes(document.StudentList()) : earlier);
    if (then != Then::Saved) {
      EXPECT_TRUE(Shows(screen, kSaveFailedMessage)) << screen;
    }
    EXPECT_EQ(Shows(screen, "The file holds its earlier content."), then == Then::Restored) << screen;
  }
}

TEST_F(WriteFailureTest, TheTextExport) {
  const std::string path = dir.File("CLASS.TXT");
  const std::string earlier = "Able, Ann\r\n";
  app.OpenWindow(std::make_unique<RosterDocument>(ListOf({"Able, Ann", "Baker, Bo", "Cole, Cy"}),
                                                  dir.File("CLASS.RST")));
  for (const Injection& c : kInjections) {
    SCOPED_TRACE(Describe(c));
    WriteFile(path, earlier);
    FailingFileCalls calls(c.step, c.error);
    calls.AfterBytes(c.good_bytes);
    const Then then = ThenOf(c);
    TypeName("CLASS");
    terminal.PushText("y");  // replace the earlier export
    std::string screen;
    if (then != Then::Saved) CloseMessage(screen);
    SaveRosterAsText(app, calls);
    EXPECT_EQ(terminal.ScriptLeft(), 0u);
    EXPECT_GT(calls.Failures(), 0);
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"CLASS.TXT"});
    const bool new_bytes = then == Then::Saved || then == Then::Renamed;
    EXPECT_EQ(ReadFile(path), new_bytes ? NamesAsText(app.Roster()->StudentList()) : earlier);
    if (then != Then::Saved) {
      EXPECT_TRUE(Shows(screen, std::string(ExportFailureMessage(host::HostErrorCode(c.error))))) << screen;
    }
  }
}

// Sets an environment variable until the end of the scope.
class EnvironmentGuard {
 public:
  EnvironmentGuard(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  EnvironmentGuard(const EnvironmentGuard&) = delete;
  EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;
  ~EnvironmentGuard() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A step that fails in the roster's directory sends the rescue file to the
// next place ($HOME here); nothing is left behind where it failed. When
// every place fails, nothing is written and the reason names each place.
TEST_F(WriteFailureTest, TheRescueFile) {
  std::filesystem::create_directory(dir.File("class"));
  std::filesystem::create_directory(dir.File("home"));
  const std::string roster = dir.File("class/CLASS.RST");
  WriteFile(roster, "earlier");
  const std::string home = dir.File("home") + "/";
  EnvironmentGuard home_guard("HOME", home);
  EnvironmentGuard tmpdir_guard("TMPDIR", home);
  auto list = ListOf({"Able, Ann", "Baker, Bo"});
  for (const Injection& c : kInjections) {
    if (c.step == WriteStep::Rename) continue;  // a rescue file is made in its place
    SCOPED_TRACE(Describe(c));
    FailingFileCalls calls(c.step, c.error);
    calls.AfterBytes(c.good_bytes).OnlyIn(dir.File("class") + "/");
    RescueResult result = WriteRescueFile(*list, roster, calls);
    EXPECT_GT(calls.Failures(), 0);
    EXPECT_EQ(result.path, home + "CLASS.RST.save");
    EXPECT_NE(result.error.find(dir.File("class")), std::string::npos) << result.error;
    EXPECT_EQ(ReadFile(result.path), RosterBytes(*list));
    EXPECT_EQ(FilesIn(dir.File("class")), std::vector<std::string>{"CLASS.RST"});
    std::filesystem::remove(result.path);
  }

  FailingFileCalls everywhere(WriteStep::Write, ENOSPC);
  RescueResult result = WriteRescueFile(*list, roster, everywhere);
  EXPECT_EQ(result.path, "");
  EXPECT_NE(result.error.find("/tmp/"), std::string::npos) << result.error;
  EXPECT_NE(result.error.find(home), std::string::npos) << result.error;
  EXPECT_TRUE(std::filesystem::is_empty(dir.File("home")));
}

// The rescue file's mode: 0600, or the roster file's own where stricter; a
// name already there gets a number and stays as it was.
TEST_F(WriteFailureTest, TheRescueFileIsPrivateAndNeverReplacesAFile) {
  const std::string roster = dir.File("CLASS.RST");
  WriteFile(roster, "earlier");
  auto list = ListOf({"Able, Ann"});
  struct Case {
    mode_t roster_mode;
    mode_t rescue_mode;
  };
  for (const Case& c : {Case{0644, 0600}, Case{0400, 0400}}) {
    ::chmod(roster.c_str(), c.roster_mode);
    RescueResult result = WriteRescueFile(*list, roster);
    ASSERT_EQ(result.path, roster + ".save") << result.error;
    struct stat st {};
    ::stat(result.path.c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, c.rescue_mode);
    std::filesystem::remove(result.path);
  }
  std::filesystem::create_symlink(dir.File("planted"), roster + ".save");
  RescueResult result = WriteRescueFile(*list, roster);
  EXPECT_EQ(result.path, roster + ".save.1");
  EXPECT_FALSE(std::filesystem::exists(dir.File("planted")));
}

}  // namespace
