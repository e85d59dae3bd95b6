// Names kept at a hang-up, offered back: a roster opened with a rescue file
// of its own in any of the places one is written, the untitled roster's at
// the start, and the rescue files that are never offered (older than the
// roster, another user's, writable by others, a link, damaged).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "roster/model/roster_document.h"
#include "roster/roster_window.h"
#include "support/app_fixture.h"
#include "support/private_home.h"
#include "support/temp_dir.h"
#include "tv/desktop.h"

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// When the roster files were written, and the later moment of the rescue.
constexpr std::time_t kRosterTime = 1766300000;
constexpr std::time_t kRescueTime = kRosterTime + 3600;

void SetTime(const fs::path& path, std::time_t when) {
  const struct timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// `when` as the program's messages write it: "Mon, Dec 21 2026 14:05".
std::string ShownTime(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char day[16];
  char rest[32];
  std::strftime(day, sizeof day, "%a, %b ", &local);
  std::strftime(rest, sizeof rest, " %Y %H:%M", &local);
  return day + std::to_string(local.tm_mday) + rest;
}

struct RescueOffer : AppFixture {
  RescueOffer() : saved_cwd(fs::current_path()) { fs::current_path(dir.Path()); }
  ~RescueOffer() {
    std::error_code ignored;
    fs::current_path(saved_cwd, ignored);
  }

  // A roster file of `names` at `path`, written at `when`.
  static void Write(const fs::path& path, const Names& names, std::time_t when) {
    RegisterProgramTypes();
    TStringCollection list(45, 15);
    for (const std::string& n : names) list.Insert(n);
    ASSERT_TRUE(WriteRosterFileAt(path.string(), list).Ok());
    ::chmod(path.c_str(), 0600);
    SetTime(path, when);
  }
  // The screen at this point of the script.
  void Snap(std::string& into) {
    term.PushCall([this, &into] { into = term.Dump(); });
  }
  Names ShownNames() {
    const RosterDocument* roster = app->Roster();
    return roster ? Names(roster->StudentList().begin(), roster->StudentList().end()) : Names{};
  }
  static Names FileNames(const fs::path& path) {
    RosterLoadResult read = LoadRosterFile(path.string());
    return read.document ? Names(read.document->StudentList().begin(), read.document->StudentList().end())
                         : Names{"(not a roster)"};
  }
  // The whole screen's text with blanks and frame lines left out.
  static std::string Squeezed(const std::string& screen) {
    std::string out;
    for (std::size_t i = 0; i < screen.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(screen[i]);
      if (c == ' ' || c == '\n') continue;
      if (c == 0xE2 && i + 2 < screen.size()) {  // box drawing and shades: U+2500 to U+259F
        i += 2;
        continue;
      }
      out += screen[i];
    }
    return out;
  }
  static bool Shows(const std::string& screen, const std::string& text) {
    return Squeezed(screen).find(Squeezed(text)) != std::string::npos;
  }

  PrivateHome home;
  TempDir dir;
  fs::path saved_cwd;
};

const Names kFile = {"Able, Ann", "Baker, Bo"};
const Names kKept = {"Able, Ann", "Cole, Cy", "Dunn, Dee", "Eck, Eva"};

TEST(RescueOfferTest, ARostersKeptNamesAreOfferedFromEveryPlaceAndTheirSaveRemovesTheFile) {
  struct Place {
    const char* label;
    std::function<fs::path(RescueOffer&)> where;
  };
  // The name is the test's own, so that a file in the shared /tmp is this
  // run's alone.
  const std::string name = "R" + std::to_string(::getpid()) + ".RST";
  const Place places[] = {
      {"beside the roster", [](RescueOffer& f) { return f.dir.Path() / "class"; }},
      {"in $HOME", [](RescueOffer& f) { return f.home.Home(); }},
      {"in $TMPDIR", [](RescueOffer& f) { return f.home.Tmp(); }},
      {"in /tmp", [](RescueOffer&) { return fs::path("/tmp"); }},
  };
  for (const Place& place : places) {
    SCOPED_TRACE(place.label);
    RescueOffer f;
    fs::create_directory(f.dir.Path() / "class");
    const fs::path roster = f.dir.Path() / "class" / name;
    f.Write(roster, kFile, kRosterTime);
    const fs::path rescue = place.where(f) / (name + ".save");
    f.Write(rescue, kKept, kRescueTime);
    f.Start();
    std::string asked;
    f.Snap(asked);
    f.term.PushKey(kbEnter);  // Yes, the default
    f.app->OpenRosterAtStart(roster.string());
    EXPECT_TRUE(f.Shows(asked, "Names of " + name + " were kept when the program was stopped on " +
                                   ShownTime(kRescueTime) +
                                   ": 3 names not in the file, 1 missing from it. Open the kept names?"))
        << asked;
    ASSERT_NE(f.app->Roster(), nullptr);
    EXPECT_EQ(f.ShownNames(), kKept);
    EXPECT_TRUE(f.app->Roster()->Modified);
    EXPECT_EQ(f.app->Roster()->FileName, roster.string());
    EXPECT_TRUE(fs::exists(rescue));

    // Saved under the roster's own name, without a dialog; then the rescue
    // file has done its work.
    f.term.PushKey(kbF2);
    f.Run();
    EXPECT_EQ(f.term.ScriptLeft(), 0u);
    EXPECT_EQ(f.FileNames(roster), kKept);
    EXPECT_FALSE(fs::exists(rescue));
    fs::remove(rescue);
  }
}

TEST(RescueOfferTest, NoOpensTheFileAsItIsAndLeavesTheRescueFile) {
  RescueOffer f;
  const fs::path roster = f.dir.Path() / "P1.RST";
  f.Write(roster, kFile, kRosterTime);
  f.Write(f.dir.Path() / "P1.RST.save", kKept, kRescueTime);
  f.Start();
  f.term.PushText("n");
  f.app->OpenRosterAtStart(roster.string());
  EXPECT_EQ(f.ShownNames(), kFile);
  EXPECT_FALSE(f.app->Roster()->Modified);
  f.Run();  // nothing to save: no question
  EXPECT_EQ(f.term.ScriptLeft(), 0u);
  EXPECT_EQ(f.FileNames(f.dir.Path() / "P1.RST.save"), kKept);
}

// Of several rescue files of the roster, the newest whole one; the ones
// that are no roster are named and left.
TEST(RescueOfferTest, TheNewestIsOfferedAndADamagedOneIsNamedAndKept) {
  RescueOffer f;
  const fs::path roster = f.dir.Path() / "P1.RST";
  f.Write(roster, kFile, kRosterTime);
  f.Write(f.dir.Path() / "P1.RST.save", {"Old, One"}, kRescueTime);
  f.Write(f.home.Home() / "P1.RST.save.1", kKept, kRescueTime + 60);
  f.Write(f.dir.Path() / "P1.RST.save.2", {"Older, Two"}, kRescueTime - 60);
  const fs::path damaged = f.dir.Path() / "P1.RST.save.3";
  std::ofstream(damaged) << "not a roster";
  ::chmod(damaged.c_str(), 0600);
  SetTime(damaged, kRescueTime + 120);
  f.Start();
  std::string told;
  std::string asked;
  f.Snap(told);
  f.term.PushKey(kbEnter);
  f.Snap(asked);
  f.term.PushKey(kbEnter);
  f.app->OpenRosterAtStart(roster.string());
  EXPECT_TRUE(f.Shows(told, damaged.string())) << told;
  EXPECT_TRUE(f.Shows(told, "is not a whole roster file. It is left as it is.")) << told;
  EXPECT_TRUE(f.Shows(asked, ShownTime(kRescueTime + 60))) << asked;
  EXPECT_EQ(f.ShownNames(), kKept);
  f.term.PushKey(kbF2);
  f.Run();
  EXPECT_TRUE(fs::exists(damaged));
  EXPECT_FALSE(fs::exists(f.home.Home() / "P1.RST.save.1"));
  EXPECT_TRUE(fs::exists(f.dir.Path() / "P1.RST.save"));
}

// Rescue files that are not offered: nothing is asked and the file opens
// as it is.
TEST(RescueOfferTest, OnlyTheUsersOwnNewerFileWithOtherNamesIsOffered) {
  struct Case {
    const char* label;
    std::function<void(const fs::path& rescue)> spoil;
  };
  const Case cases[] = {
      {"older than the roster", [](const fs::path& rescue) { SetTime(rescue, kRosterTime - 60); }},
      {"writable by the group", [](const fs::path& rescue) { ::chmod(rescue.c_str(), 0620); }},
      {"writable by anyone", [](const fs::path& rescue) { ::chmod(rescue.c_str(), 0606); }},
      {"another user's",
       [](const fs::path& rescue) {
         if (::geteuid() == 0) {
           ASSERT_EQ(::lchown(rescue.c_str(), 65534, 65534), 0);
         } else {
           ::chmod(rescue.c_str(), 0622);  // without the superuser: a file no better than another's
         }
       }},
      {"a link to the user's own file",
       [](const fs::path& rescue) {
         const fs::path real = rescue.parent_path() / "elsewhere.RST";
         fs::rename(rescue, real);
         fs::create_symlink(real, rescue);
       }},
      {"the file's own names",
       [](const fs::path& rescue) { RescueOffer::Write(rescue, kFile, kRescueTime); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    RescueOffer f;
    const fs::path roster = f.dir.Path() / "P1.RST";
    f.Write(roster, kFile, kRosterTime);
    const fs::path rescue = f.home.Tmp() / "P1.RST.save";
    f.Write(rescue, kKept, kRescueTime);
    c.spoil(rescue);
    f.Start();
    std::string screen;
    f.app->OpenRosterAtStart(roster.string());
    f.Snap(screen);
    f.Run();
    EXPECT_FALSE(f.Shows(screen, "were kept")) << screen;
    EXPECT_EQ(f.term.ScriptLeft(), 0u);
    EXPECT_TRUE(fs::exists(fs::symlink_status(rescue)));
  }
}

TEST(RescueOfferTest, AnUntitledRostersKeptNamesAreOfferedAtTheStartFromEveryPlace) {
  struct Place {
    const char* label;
    std::function<fs::path(RescueOffer&)> where;
  };
  const Place places[] = {
      {"in the current directory", [](RescueOffer& f) { return f.dir.Path(); }},
      {"in $HOME", [](RescueOffer& f) { return f.home.Home(); }},
      {"in $TMPDIR", [](RescueOffer& f) { return f.home.Tmp(); }},
  };
  for (const Place& place : places) {
    SCOPED_TRACE(place.label);
    RescueOffer f;
    const fs::path rescue = place.where(f) / "Untitled.RST.save";
    f.Write(rescue, kKept, kRescueTime);
    f.Start();
    std::string asked;
    f.Snap(asked);
    f.term.PushKey(kbEnter);
    f.app->OfferKeptNamesAtStart();
    EXPECT_TRUE(f.Shows(asked, "Names of Untitled.RST were kept when the program was stopped on " +
                                   ShownTime(kRescueTime) + ": 4 names. Open the kept names?"))
        << asked;
    ASSERT_NE(f.app->Roster(), nullptr);
    EXPECT_EQ(f.ShownNames(), kKept);
    EXPECT_TRUE(f.app->Roster()->IsNew);
    EXPECT_TRUE(f.app->Roster()->Modified);
    // No name box opens for kept names; Save asks for the roster's name.
    std::string saving;
    f.term.PushKey(kbF2);
    f.Snap(saving);
    f.term.PushText("KEPT");
    f.term.PushKey(kbEnter);
    f.Run();
    EXPECT_TRUE(f.Shows(saving, "Save Roster")) << saving;
    EXPECT_FALSE(f.Shows(saving, "Student Name")) << saving;
    EXPECT_EQ(f.term.ScriptLeft(), 0u);
    EXPECT_EQ(f.FileNames(f.dir.Path() / "KEPT.RST"), kKept);
    EXPECT_FALSE(fs::exists(rescue));
  }
}

}  // namespace
