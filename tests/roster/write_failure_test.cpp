// Every step of writing a file made to fail, with EIO and with ENOSPC, for
// each of the program's three writers: the roster save, the text export and
// the rescue file; then each of them under the fault loop, every call made
// to fail in turn. What a person must find afterwards: the earlier file as it
// was, no stray file, the message, the roster still unsaved; a rescue file in
// the next place that can take it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "host/error_code.h"
#include "roster/model/rescue.h"
#include "roster/model/roster_file.h"
#include "roster/open_save.h"
#include "roster/roster_fixture.h"
#include "roster/text_export.h"
#include "support/fault_loop.h"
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
    EXPECT_NE(result.Refusals().find(dir.File("class")), std::string::npos) << result.Refusals();
    EXPECT_EQ(ReadFile(result.path), RosterBytes(*list));
    EXPECT_EQ(FilesIn(dir.File("class")), std::vector<std::string>{"CLASS.RST"});
    std::filesystem::remove(result.path);
  }

  FailingFileCalls everywhere(WriteStep::Write, ENOSPC);
  RescueResult result = WriteRescueFile(*list, roster, everywhere);
  EXPECT_FALSE(result.Ok());
  EXPECT_EQ(result.path, "");
  ASSERT_FALSE(result.refused.empty());
  for (const base::Failure& refused : result.refused) {
    EXPECT_EQ(refused.error, ENOSPC);
    EXPECT_TRUE(refused.reason.ends_with(": No space left on device")) << refused.reason;
  }
  EXPECT_NE(result.Refusals().find("/tmp/"), std::string::npos) << result.Refusals();
  EXPECT_NE(result.Refusals().find(home), std::string::npos) << result.Refusals();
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
    ASSERT_EQ(result.path, roster + ".save") << result.Refusals();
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

// --- The fault loop ---------------------------------------------------------------
//
// Each writer run with its first, second, third ... file call failing, until a
// run meets no fault (see support/fault_loop.h), with a failing device (EIO),
// a full disk (ENOSPC) and a refusal (EPERM), the last two sending a save to
// write in place, failing the one call or every call from it on. After every run: the earlier file
// whole or the new one whole, or else a message saying where the earlier
// content is; the file's mode, owner, group, ACL and attributes as they
// were; no file left behind that no message names; the roster still
// unsaved and a reason shown when the save failed.

const int kLoopErrors[] = {EIO, ENOSPC, EPERM};
const FaultSpan kLoopSpans[] = {FaultSpan::OneCall, FaultSpan::FromThenOn};

// Whether the temporary folder takes ACLs and user extended attributes.
bool AclsWork(const TempDir& dir) {
  const std::string probe = dir.File(".probe");
  WriteFile(probe, "");
  bool works = std::system(("setfacl -m u:nobody:r-- " + probe + " 2>/dev/null").c_str()) == 0 &&
               ::setxattr(probe.c_str(), "user.probe", "x", 1, 0) == 0;
  std::filesystem::remove(probe);
  return works;
}

class FaultLoopTest : public WriteFailureTest {
 protected:
  FaultLoopTest() {
    // Every message box a run shows is kept and closed with Enter; the
    // question before replacing a file is answered Yes.
    terminal.SetOnDry([this] {
      std::string screen = terminal.Dump();
      if (Shows(screen, "already exists. Replace it?")) {
        terminal.PushText("y");
        return;
      }
      shown_ += screen;
      terminal.PushKey(kbEnter);
    });
  }

  // The message boxes shown since the last call, one screen after another.
  std::string TakeShown() { return std::exchange(shown_, std::string()); }

  // Checks that each file in `folder` but `expected` is named in `told`
  // (by its name alone or in full), and removes it, so that the next run
  // starts as this one did. A file `told` says the earlier content is kept
  // in must hold `earlier`. Gives whether one such file was named.
  bool StraysNamed(const std::filesystem::path& folder, const std::vector<std::string>& expected,
                   const std::string& told, bool by_name, const std::string& earlier) {
    bool earlier_kept = false;
    for (const std::string& name : FilesIn(folder)) {
      if (std::find(expected.begin(), expected.end(), name) != expected.end()) continue;
      const std::string path = (folder / name).string();
      if (by_name) {
        EXPECT_TRUE(Shows(told, name + " could not be removed.") || Shows(told, "kept in " + name))
            << name << " is not named in:\n"
            << told;
        if (Shows(told, "Its earlier content is kept in " + name)) {
          EXPECT_EQ(ReadFile(path), earlier);
          earlier_kept = true;
        }
      } else {
        EXPECT_NE(told.find(path), std::string::npos) << path << " is not named in:\n" << told;
      }
      std::filesystem::remove(path);
    }
    return earlier_kept;
  }

 private:
  std::string shown_;
};

TEST_F(FaultLoopTest, TheRosterSave) {
  enum class Start { Plain, AclAndAttributes, HardLinked, NoFile };
  struct Fixture {
    const char* what;
    Start start;
  };
  const Fixture fixtures[] = {
      {"the save over a roster file", Start::Plain},
      {"the save over a roster file with an ACL and an attribute", Start::AclAndAttributes},
      {"the save over a hard-linked roster file (in place)", Start::HardLinked},
      {"the save of a new roster file", Start::NoFile},
  };
  const bool acls = AclsWork(dir);
  const std::string path = dir.File("CLASS.RST");
  const std::string link = dir.File("OTHER.RST");
  // Longer than the new content, so that a write in place cut short shows.
  const std::string earlier = RosterBytes(*ListOf({"Able, Ann", "Baker, Bo", "Cole, Cy"}));
  for (const Fixture& f : fixtures) {
    if (f.start == Start::AclAndAttributes && !acls) {
      std::printf("[fault loop] %s: skipped, the temporary folder takes no ACLs\n", f.what);
      continue;
    }
    for (int error : kLoopErrors) {
      for (FaultSpan span : kLoopSpans) {
        FaultLoopCount count = RunFaultLoop(f.what, error, span, [&](FailingFileCalls& calls) {
          if (f.start != Start::NoFile) {
            WriteFile(path, earlier);
            ::chmod(path.c_str(), 0640);
          }
          if (f.start == Start::AclAndAttributes) {
            ASSERT_EQ(std::system(("setfacl -m u:nobody:rw- " + path).c_str()), 0);
            ASSERT_EQ(::setxattr(path.c_str(), "user.note", "x", 1, 0), 0);
          }
          if (f.start == Start::HardLinked) std::filesystem::create_hard_link(path, link);
          const std::string before = WhatAFileIs(path);
          struct stat st {};
          ::stat(path.c_str(), &st);

          RosterDocument document(ListOf({"Able, Ann", "Dunn, Dee"}), path);
          document.Modified = true;
          const SaveOutcome outcome = SaveRoster(document, app.free_space, calls);
          const std::string told = TakeShown();
          const std::string saved = RosterBytes(document.StudentList());
          const bool exists = std::filesystem::exists(path);
          const std::string now = exists ? ReadFile(path) : std::string();

          if (calls.Failures() == 0) {
            EXPECT_EQ(outcome, SaveOutcome::Saved);
            EXPECT_EQ(told, "");
          }
          if (outcome == SaveOutcome::Saved) {
            EXPECT_EQ(now, saved);
            EXPECT_FALSE(document.Modified);
            EXPECT_TRUE(told.empty() || Shows(told, "The roster is saved.")) << told;
          } else {
            EXPECT_EQ(outcome, SaveOutcome::Failed);
            EXPECT_TRUE(document.Modified);
            EXPECT_TRUE(Shows(told, kSaveFailedMessage)) << told;
            EXPECT_TRUE(Shows(told, std::strerror(error))) << told;
          }
          if (f.start == Start::NoFile) {
            EXPECT_TRUE(!exists || now == saved);
          } else {
            EXPECT_EQ(WhatAFileIs(path), before);
          }
          if (f.start == Start::HardLinked) {
            struct stat after {};
            ::stat(path.c_str(), &after);
            EXPECT_EQ(after.st_ino, st.st_ino);
            EXPECT_EQ(ReadFile(link), now);
          }
          const bool earlier_kept = StraysNamed(dir.Path(), {"CLASS.RST", "OTHER.RST"}, told, true, earlier);
          if (exists && now != earlier && now != saved) {
            EXPECT_TRUE(earlier_kept || Shows(told, "Its earlier content could not be put back.")) << told;
          }
          std::filesystem::remove(path);
          std::filesystem::remove(link);
        });
        EXPECT_TRUE(count.clean);
      }
    }
  }
}

TEST_F(FaultLoopTest, TheTextExport) {
  app.OpenWindow(std::make_unique<RosterDocument>(ListOf({"Able, Ann", "Dunn, Dee"}), dir.File("CLASS.RST")));
  const std::string path = dir.File("CLASS.TXT");
  const std::string earlier = "Able, Ann\r\nBaker, Bo\r\nCole, Cy\r\n";
  const std::string exported = NamesAsText(app.Roster()->StudentList());
  for (bool replacing : {true, false}) {
    for (int error : kLoopErrors) {
      for (FaultSpan span : kLoopSpans) {
        const char* what = replacing ? "the text export over a text file" : "the text export to a new file";
        FaultLoopCount count = RunFaultLoop(what, error, span, [&](FailingFileCalls& calls) {
          if (replacing) WriteFile(path, earlier);
          TypeName("CLASS");
          SaveRosterAsText(app, calls);
          EXPECT_EQ(terminal.ScriptLeft(), 0u);
          const std::string told = TakeShown();
          const bool exists = std::filesystem::exists(path);
          const std::string now = exists ? ReadFile(path) : std::string();
          const bool failed = Shows(told, "Sorry,");
          if (calls.Failures() == 0) {
            EXPECT_EQ(told, "");
          }
          if (failed) {
            EXPECT_TRUE(Shows(told, std::strerror(error))) << told;
          } else {
            EXPECT_EQ(now, exported);
            EXPECT_TRUE(told.empty() || Shows(told, "The text file is saved.")) << told;
          }
          if (!replacing) {
            EXPECT_TRUE(!exists || now == exported);
          }
          const bool earlier_kept = StraysNamed(dir.Path(), {"CLASS.TXT"}, told, true, earlier);
          if (replacing && now != earlier && now != exported) {
            EXPECT_TRUE(earlier_kept || Shows(told, "Its earlier content could not be put back.")) << told;
          }
          std::filesystem::remove(path);
        });
        EXPECT_TRUE(count.clean);
      }
    }
  }
}

TEST_F(FaultLoopTest, TheRescueFile) {
  const std::filesystem::path class_dir = dir.Path() / "class";
  const std::filesystem::path home_dir = dir.Path() / "home";
  std::filesystem::create_directory(class_dir);
  std::filesystem::create_directory(home_dir);
  // A name of this test's own, so that what reaches /tmp is this test's.
  const std::string name = dir.Path().filename().string() + ".RST";
  const std::string roster = (class_dir / name).string();
  WriteFile(roster, "earlier");
  EnvironmentGuard home_guard("HOME", home_dir.string());
  EnvironmentGuard tmpdir_guard("TMPDIR", home_dir.string());
  const std::string in_tmp = "/tmp/" + name + ".save";
  auto list = ListOf({"Able, Ann", "Baker, Bo"});
  for (int error : kLoopErrors) {
    for (FaultSpan span : kLoopSpans) {
      FaultLoopCount count = RunFaultLoop("the rescue file", error, span, [&](FailingFileCalls& calls) {
        RescueResult result = WriteRescueFile(*list, roster, calls);
        if (calls.Failures() == 0) {
          EXPECT_EQ(result.path, roster + ".save");
          EXPECT_EQ(result.Refusals(), "");
        }
        if (result.path.empty()) {
          EXPECT_NE(result.Refusals().find("/tmp/"), std::string::npos) << result.Refusals();
        } else {
          EXPECT_EQ(ReadFile(result.path), RosterBytes(*list));
          std::filesystem::remove(result.path);
        }
        if (result.path != roster + ".save") {
          EXPECT_NE(result.Refusals().find(class_dir.string()), std::string::npos) << result.Refusals();
        }
        EXPECT_EQ(ReadFile(roster), "earlier");
        StraysNamed(class_dir, {name}, result.Refusals(), false, "");
        StraysNamed(home_dir, {}, result.Refusals(), false, "");
        if (std::filesystem::exists(in_tmp)) {
          EXPECT_NE(result.Refusals().find(in_tmp), std::string::npos) << result.Refusals();
          std::filesystem::remove(in_tmp);
        }
      });
      EXPECT_TRUE(count.clean);
    }
  }
}

TEST_F(FaultLoopTest, TheMergeWithAFileChangedElsewhere) {
  const std::string path = dir.File("CLASS.RST");
  const std::string read = RosterBytes(*ListOf({"Able, Ann", "Baker, Bo", "Cole, Cy"}));
  // Another program added Dunn; this one removed Cole and added Eve.
  const std::string elsewhere = RosterBytes(*ListOf({"Able, Ann", "Baker, Bo", "Cole, Cy", "Dunn, Dee"}));
  const std::string merged = RosterBytes(*ListOf({"Able, Ann", "Baker, Bo", "Dunn, Dee", "Eve, Em"}));
  const std::string screen = RosterBytes(*ListOf({"Able, Ann", "Baker, Bo", "Eve, Em"}));
  for (int error : kLoopErrors) {
    for (FaultSpan span : kLoopSpans) {
      FaultLoopCount count = RunFaultLoop("the merge", error, span, [&](FailingFileCalls& calls) {
        WriteFile(path, read);
        RosterLoadResult loaded = LoadRosterFile(path);
        ASSERT_TRUE(loaded.document) << base::AsClause(loaded.why);
        RosterDocument& document = *loaded.document;
        ASSERT_EQ(document.AddName("Eve, Em"), AddNameResult::Added);
        int at = 0;
        ASSERT_TRUE(document.StudentList().Search("Cole, Cy", at));
        document.StudentList().AtFree(at);
        WriteFile(path, elsewhere);

        const RosterMergeResult result = MergeRosterFile(document, calls);
        const std::string now = ReadFile(path);
        const std::string held = RosterBytes(document.StudentList());
        if (calls.Failures() == 0) {
          EXPECT_EQ(result.outcome, MergeOutcome::Saved);
        }
        switch (result.outcome) {
          case MergeOutcome::Saved:
            EXPECT_EQ(now, merged);
            EXPECT_EQ(held, merged);
            EXPECT_FALSE(document.Modified);
            break;
          case MergeOutcome::SaveFailed:
            // The merged names stay on the screen, to be saved again; the
            // file is whole, as the other program left it or as merged.
            EXPECT_EQ(held, merged);
            EXPECT_TRUE(document.Modified);
            EXPECT_TRUE(now == elsewhere || now == merged) << "the file is neither side's";
            EXPECT_FALSE(result.save.Ok());
            break;
          case MergeOutcome::Unreadable:
            EXPECT_EQ(held, screen);
            EXPECT_EQ(now, elsewhere);
            EXPECT_FALSE(result.why.reason.empty());
            break;
          case MergeOutcome::TooMany:
            ADD_FAILURE() << "four names are not too many";
            break;
        }
        // A file the save made and could not remove is named in its result,
        // for the message to name; nothing else is left beside the roster.
        for (const std::string& name : FilesIn(dir.Path())) {
          if (name == "CLASS.RST") continue;
          const std::string stray = dir.File(name);
          EXPECT_TRUE(std::any_of(result.save.left_behind.begin(), result.save.left_behind.end(),
                                  [&](const host::LeftFile& left) { return left.path == stray; }))
              << name << " was left beside the roster unnamed";
          std::filesystem::remove(stray);
        }
      });
      EXPECT_TRUE(count.clean);
    }
  }
}

}  // namespace
