// The file dialog: its directory model (wildcards, the listing, names on the
// screen and on the host) and the dialog itself on a memory terminal.

#include "tv/file_dialog.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tv/desktop.h"
#include "tv/file_list_model.h"
#include "tv/program.h"
#include "tv/terminal/memory_terminal.h"
#include "tv/type_ahead.h"

namespace {

// The temporary stream is closed at the end of the statement, so the content is in the file, and
// its size right, before a listing reads it. An existing file is overwritten.
void Touch(const std::string& path, const std::string& content = "x") { std::ofstream(path) << content; }

std::vector<std::string> Shown(const std::vector<TFileEntry>& entries) {
  std::vector<std::string> out;
  for (const TFileEntry& e : entries) out.push_back(e.shown);
  return out;
}

TEST(FileListModel, WildcardsMatchWithoutRegardToCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  // A '?' takes exactly one character, so A?C misses "ac", while a '*' may take none, so *.RST
  // matches ".RST". *.* also matches a name without a dot. For *a*b*c the letters must come in
  // that order and c must end the name: "xxaxxcxxb" has all three but fails.
  const Case cases[] = {
      {"*.RST", "CLASS.RST", true},
      {"*.RST", "class.rst", true},
      {"*.RST", "Class.Rst", true},
      {"*.RST", "CLASS.TXT", false},
      {"*.RST", "CLASS.RSTX", false},
      {"*.RST", ".RST", true},
      {"A?C", "abc", true},
      {"A?C", "ac", false},
      {"*", "anything", true},
      {"*.*", "NOEXT", true},
      {"*a*b*c", "xxaxxbxxc", true},
      {"*a*b*c", "xxaxxcxxb", false},
      {"\xE9.RST", "\xC9.RST", false},  // only ASCII letters fold
      {"*", "*.RST", true},             // a '*' in a name is no wildcard, one in the pattern is
      {"*.RST", "*x.RST", true},
      {"A*", "A*", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
  EXPECT_TRUE(HasWildcard("*.RST"));
  EXPECT_TRUE(HasWildcard("A?"));
  EXPECT_FALSE(HasWildcard("CLASS.RST"));
}

TEST(FileListModel, ListsMatchingFilesThenDirectoriesThenTheParent) {
  TempDir dir;
  std::string base = dir.Path().string() + "/";
  // The names differ in case so that the order A.RST, b.rst, C.RST shows a sort that ignores it;
  // by plain bytes b.rst would come last.
  Touch(base + "b.rst");
  Touch(base + "A.RST", "12345");
  Touch(base + "C.RST");
  Touch(base + "NOTES.TXT");
  // Matches *.RST by its letters, yet is expected only for a pattern that itself starts with a
  // dot.
  Touch(base + ".hidden.RST");
  ::mkdir((base + "zeta").c_str(), 0755);
  ::mkdir((base + "Alpha").c_str(), 0755);
  ::mkdir((base + ".git").c_str(), 0755);
  // A link counts as what it points to: this one leads to a file and is listed, while the next
  // leads nowhere and is left out, as is the pipe, though both names match.
  ASSERT_EQ(::symlink((base + "C.RST").c_str(), (base + "link.RST").c_str()), 0);
  ASSERT_EQ(::symlink((base + "missing").c_str(), (base + "dangling.RST").c_str()), 0);
  ::mkfifo((base + "pipe.RST").c_str(), 0644);

  // The wildcard filters files only: Alpha and zeta are listed although neither ends in .RST. The
  // groups keep their order, files, directories, parent, whatever the names are.
  std::vector<TFileEntry> entries = ReadDirectory(base, "*.RST");
  EXPECT_EQ(Shown(entries),
            (std::vector<std::string>{"A.RST", "b.rst", "C.RST", "link.RST", "Alpha/", "zeta/", "../"}));
  // Entry 0 is A.RST, written with the five bytes "12345".
  EXPECT_EQ(entries[0].size, 5u);
  EXPECT_EQ(entries.back().kind, TFileEntry::Kind::Parent);
  // The slash belongs to the shown form "../" only; the name used on the host is plain "..".
  EXPECT_EQ(entries.back().name, "..");

  // The leading dot brings in .hidden.RST but not the directory .git, which stays out under either
  // pattern.
  EXPECT_EQ(Shown(ReadDirectory(base, ".*")),
            (std::vector<std::string>{".hidden.RST", "Alpha/", "zeta/", "../"}));
  // The root has no parent entry; a directory that cannot be read lists nothing else.
  for (const TFileEntry& e : ReadDirectory("/", "*")) EXPECT_NE(e.kind, TFileEntry::Kind::Parent);
  // The parent entry remains even here, so that a user has a way out of a directory that cannot be
  // read.
  EXPECT_EQ(Shown(ReadDirectory(base + "no-such-dir/", "*.RST")), (std::vector<std::string>{"../"}));
}

TEST(FileListModel, HostNamesAndScreenTextConvertBothWays) {
  EXPECT_EQ(HostNameToDisplay("CLASS.RST"), "CLASS.RST");
  EXPECT_EQ(HostNameToDisplay("M\xC3\xBCller.RST"), "M\x81ller.RST");    // ü is 0x81 in code page 437
  // 0xE9 would open a three-byte UTF-8 character, but a '.' follows it, so the name is not valid
  // UTF-8.
  EXPECT_EQ(HostNameToDisplay("caf\xE9.RST"), "caf\xE9.RST");            // not UTF-8: shown byte for byte
  EXPECT_EQ(HostNameToDisplay("\xE2\x82\xAC.RST"), "\xE2\x82\xAC.RST");  // € has no code page 437 form
  // The way back gives UTF-8 for 0x81, so this conversion alone cannot name a host file that holds
  // the raw byte 0x81. The look-alike test below deals with such files.
  EXPECT_EQ(DisplayToHostName("M\x81ller.RST"), "M\xC3\xBCller.RST");
  EXPECT_EQ(DisplayToHostName("CLASS.RST"), "CLASS.RST");
}

TEST(FileListModel, DirectoriesAreMadeAbsoluteAndNormal) {
  // A relative directory is taken from the second argument, an absolute one ignores it, and an
  // empty one gives it back. The result ends in one '/' with or without one typed. In "../../.."
  // from /a/b/ the third step has nothing left to remove and stays at the root.
  EXPECT_EQ(NormalDirectory("sub", "/a/b/"), "/a/b/sub/");
  EXPECT_EQ(NormalDirectory("sub/", "/a/b/"), "/a/b/sub/");
  EXPECT_EQ(NormalDirectory("..", "/a/b/"), "/a/");
  EXPECT_EQ(NormalDirectory("../../..", "/a/b/"), "/");
  EXPECT_EQ(NormalDirectory("/x/./y/../z", "/a/b/"), "/x/z/");
  EXPECT_EQ(NormalDirectory("", "/a/b/"), "/a/b/");
}

// The program's own reading of "." and ".." against the C++ library's, which
// the program does not carry.
TEST(FileListModel, PathsAreNormalAsTheLibraryMakesThem) {
  // The work is on the text alone, so none of these paths need exist. Among the less obvious
  // results, "a/.." becomes ".", not an empty path, "a/../../b/./" becomes "../b/" with its final
  // slash, and "/../a" becomes "/a", as nothing lies above the root.
  for (const char* path : {"",
                           ".",
                           "./",
                           "..",
                           "../",
                           "../..",
                           "a",
                           "a/",
                           "a/.",
                           "a/./",
                           "a/..",
                           "a/../",
                           "a/../..",
                           "a/b/../c",
                           "a//b",
                           "/",
                           "/.",
                           "/..",
                           "/../a",
                           "//a//b/",
                           "/a/./b/../../..",
                           "a/../../b/./",
                           "./a",
                           "../a/..",
                           "/x/./y/../z",
                           "a/b/c/../../..",
                           "M\xC3\xBCller/./P1.RST"}) {
    EXPECT_EQ(LexicallyNormal(path), std::filesystem::path(path).lexically_normal().string())
        << "'" << path << "'";
  }
}

TEST(FileListModel, LongPathsKeepTheNameWholeAndShortenTheDirectory) {
  struct Case {
    const char* path;
    std::size_t width;
    const char* shown;
  };
  // At width 20 the three dots leave 17 characters, "lasses/2026/A.RST", and the cut moves on to
  // the first '/' there: ".../2026/A.RST". At 13 the ten left are "2026/A.RST", whose one '/'
  // stands before the name, so the directory is cut where the room ends. The width is a wish, not
  // a limit: at 8 the result has 9 characters, because the name is kept whole.
  const Case cases[] = {
      {"/home/ann/A.RST", 20, "/home/ann/A.RST"},              // fits
      {"/home/ann/classes/2026/A.RST", 20, ".../2026/A.RST"},  // cut at a '/'
      {"/home/ann/classes/2026/A.RST", 17, ".../2026/A.RST"},  //
      {"/home/ann/classes/2026/A.RST", 13, "...2026/A.RST"},   // no '/' within the room
      {"/home/ann/classes/2026/A.RST", 8, ".../A.RST"},        // no room: the '/' before the name
      {"/averyveryverylongdirectory/A.RST", 20, "...ngdirectory/A.RST"},
      {"/x/A_NAME_LONGER_THAN_THE_ROOM.RST", 10, ".../A_NAME_LONGER_THAN_THE_ROOM.RST"},
      {"NAME_ALONE_AND_LONG.RST", 5, "NAME_ALONE_AND_LONG.RST"},
      {"/home/ann/classes/2026/", 9, ".../2026/"},  // a directory keeps its last part
  };
  for (const Case& c : cases) EXPECT_EQ(ShortenedPath(c.path, c.width), c.shown) << c.path << " " << c.width;

  // A 700-character path in a message box: three lines at most, the name whole.
  std::string deep;
  // Seven parts of a slash and 99 letters make the 700 characters, each part with its own letter,
  // so a failure shows where the cut fell.
  for (int i = 0; i < 7; ++i) deep += "/" + std::string(99, static_cast<char>('a' + i));
  // The path goes in as UTF-8 and comes out in code page 437, one byte a cell, so its size can be
  // compared with a width. The name is 11 bytes going in and 10 coming out, hence the 10 below.
  const std::string message = PathForMessage(deep + "/M\xC3\xBCller.RST");
  EXPECT_LE(message.size(), kMessagePathWidth);
  EXPECT_EQ(message.substr(0, 3), "...");
  EXPECT_EQ(message.substr(message.size() - 10), "M\x81ller.RST");
}

// A program with only a desktop, the current directory moved into a
// temporary one with a few files.
class FileDialogTest : public ::testing::Test {
 protected:
  // The terminal is made before the application that draws on it, which the order of the members
  // below ensures.
  FileDialogTest() : terminal_(52, 21), app_(terminal_) {
    app_.InitViews();
    base_ = dir_.Path().string() + "/";
    saved_cwd_ = std::filesystem::current_path();
    // A new dialog starts in the process's current directory, so this is what makes it list the
    // test's own files.
    std::filesystem::current_path(dir_.Path());
  }
  // The destructor's body runs before the members are destroyed, so the process has left the
  // temporary directory by the time dir_ goes.
  ~FileDialogTest() override { std::filesystem::current_path(saved_cwd_); }

  std::string Rows(int from, int to) const {
    std::string out;
    for (int y = from; y <= to; ++y) out += terminal_.Row(y) + "\n";
    return out;
  }
  // Gives every file of the directory one time, shown in UTC.
  void SetTimes() {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // Stamps what is there at the time of the call, so it comes after the files are made. A
    // symbolic link gets the time itself, not its target.
    for (const auto& e : std::filesystem::directory_iterator(dir_.Path())) {
      struct timespec times[2] = {{kTime, 0}, {kTime, 0}};
      ::utimensat(AT_FDCWD, e.path().c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
  }
  static constexpr std::time_t kTime = 1709544600;  // 2024-03-04 09:30 UTC

  // Runs the dialog on the desktop over the script; gives the ending.
  TCommand Run(std::unique_ptr<TFileDialog>& dialog) { return Desktop->ExecView(dialog); }

  // Members are destroyed from the last to the first: the application goes before its terminal,
  // and the directory after both.
  TempDir dir_;
  std::string base_;
  std::filesystem::path saved_cwd_;
  MemoryTerminal terminal_;
  TApplication app_;
};

TEST_F(FileDialogTest, ShowsNameFieldListButtonsAndInfoPane) {
  Touch(base_ + "CLASS.RST", "12345");
  Touch(base_ + "period1.rst");
  Touch(base_ + "NOTES.TXT");
  ::mkdir((base_ + "SUB").c_str(), 0755);
  // Without a fixed time and zone the last line of the picture below would change with the run and
  // the machine.
  SetTimes();
  auto held_dialog = std::make_unique<TFileDialog>("*.RST", "Open a Roster File ( .RST)",
                                                   "Select a .RST file", fdOpenButton, 100);
  TFileDialog& dialog = *held_dialog;
  EXPECT_EQ(dialog.Directory(), base_);
  std::string screen;
  // Taken by the script while the dialog is up; after the Esc there is nothing left to see.
  terminal_.PushCall([&] { screen = Rows(1, 19); });
  terminal_.PushKey(kbEsc);
  EXPECT_EQ(Run(held_dialog), cmCancel);
  // The directory's name differs from run to run, so this line of the picture is built here and
  // padded with blanks to the 46 columns that follow the pane's first blank.
  std::string location = base_ + "*.RST";
  location.resize(46, ' ');
  // The field still holds *.RST while the pane below already describes CLASS.RST, the list's
  // focused entry: the list fills the field only once it is used. NOTES.TXT is missing because the
  // wildcard rejects it.
  EXPECT_EQ(screen,
            "░╔═[■]═════ Open a Roster File ( .RST) ══════════╗░░\n"
            "░║                                               ║░░\n"
            "░║  Select a .RST file                           ║░░\n"
            "░║   *.RST                      ▐↓▌    Open   ▄  ║░░\n"
            "░║                                   ▀▀▀▀▀▀▀▀▀▀  ║░░\n"
            "░║  Files                                        ║░░\n"
            "░║   CLASS.RST     │                  Cancel  ▄  ║░░\n"
            "░║   period1.rst   │                 ▀▀▀▀▀▀▀▀▀▀  ║░░\n"
            "░║   SUB/          │                             ║░░\n"
            "░║   ../           │                             ║░░\n"
            "░║                 │                             ║░░\n"
            "░║                 │                             ║░░\n"
            "░║                 │                             ║░░\n"
            "░║                 │                             ║░░\n"
            "░║  ◄■▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒►              ║░░\n"
            "░║                                               ║░░\n"
            "░║ " +
                location +
                "║░░\n"
                "░║ CLASS.RST               5 Mar  4, 2024  09:30 ║░░\n"
                "░╚═══════════════════════════════════════════════╝░░\n");
}

// Navigation and name building: one dialog per case over the same
// directory, driven by keys and the mouse.
TEST_F(FileDialogTest, NavigationAndNameBuilding) {
  // Under *.RST the list reads caf\xE9.RST, CLASS.RST, M\x81ller.RST, period1.rst, SUB/, ../. The
  // cases count on these places: one Down from the top is CLASS.RST, row 2 is M\x81ller.RST and
  // row 4 is SUB/. A file added here moves them.
  Touch(base_ + "CLASS.RST");
  Touch(base_ + "period1.rst");
  Touch(base_ + "NOTES.TXT");
  Touch(base_ + "M\xC3\xBCller.RST");  // UTF-8, shown in code page 437
  Touch(base_ + "caf\xE9.RST");        // not UTF-8: shown and kept byte for byte
  ::mkdir((base_ + "SUB").c_str(), 0755);
  Touch(base_ + "SUB/INNER.RST");
  Touch(base_ + "SUB/LIST.TXT");
  // base_ ends in a slash, so the first parent_path only takes that off and the second one goes
  // up.
  const std::string parent = std::filesystem::path(base_).parent_path().parent_path().string() + "/";
  // The list's first column on the screen: the dialog stands at (1, 1).
  const int list_x = 5;
  const int list_y = 7;

  // An empty field or file_name means that it is not compared. The case of the parent entry needs
  // this, as what else lies beside the temporary directory is not known.
  struct Case {
    const char* what;
    std::function<void(MemoryTerminal&)> script;
    TCommand ending;
    std::string directory;
    std::string wildcard;
    std::string field;      // the name field's text at the end
    std::string file_name;  // GetFileName at the end
    std::size_t left = 0;   // script items the dialog did not read
  };
  // Types each line of the text and presses Enter after it: "SUB/\nINNER" gives SUB/, Enter,
  // INNER, Enter. The last line gets its Enter without a newline, and a final newline adds none.
  // The typed text replaces the *.RST the field starts with.
  auto type = [](std::string text) {
    return [text](MemoryTerminal& t) {
      // A copy to cut pieces from, as the captured text is const inside the lambda.
      std::string rest = text;
      while (!rest.empty()) {
        std::size_t cut = rest.find('\n');
        t.PushText(rest.substr(0, cut));
        t.PushKey(kbEnter);
        rest = cut == std::string::npos ? std::string() : rest.substr(cut + 1);
      }
    };
  };
  // For scripts that leave the dialog open, such as entering a directory. The ending is then
  // cmCancel, but the directory, wildcard and field can still be read as the script left them.
  auto then_esc = [](std::function<void(MemoryTerminal&)> first) {
    return [first](MemoryTerminal& t) {
      first(t);
      t.PushKey(kbEsc);
    };
  };
  const Case cases[] = {
      {"a typed name gets the wildcard's extension", type("CLASS"), cmFileOpen, base_, "*.RST", "CLASS",
       base_ + "CLASS.RST"},
      {"a typed extension stays", type("CLASS.DAT"), cmFileOpen, base_, "*.RST", "CLASS.DAT",
       base_ + "CLASS.DAT"},
      {"an absolute name", type("/elsewhere/x"), cmFileOpen, base_, "*.RST", "/elsewhere/x",
       "/elsewhere/x.RST"},
      {"dots resolved", type("SUB/../Y"), cmFileOpen, base_, "*.RST", "SUB/../Y", base_ + "Y.RST"},
      {"a typed directory is entered", then_esc(type("SUB")), cmCancel, base_ + "SUB/", "*.RST", "*.RST",
       base_ + "SUB/*.RST"},
      {"then a name in it", type("SUB/\nINNER"), cmFileOpen, base_ + "SUB/", "*.RST", "INNER",
       base_ + "SUB/INNER.RST"},
      {"the parent typed", then_esc(type("..")), cmCancel, parent, "*.RST", "*.RST", parent + "*.RST"},
      {"a new wildcard", then_esc(type("*.TXT")), cmCancel, base_, "*.TXT", "*.TXT", base_ + "*.TXT"},
      {"a wildcard with a directory", then_esc(type("SUB/*.TXT")), cmCancel, base_ + "SUB/", "*.TXT", "*.TXT",
       base_ + "SUB/*.TXT"},
      {"moving in the list fills the field", then_esc([](MemoryTerminal& t) {
         t.PushKey(kbTab);
         t.PushKey(kbDown);
       }),
       cmCancel, base_, "*.RST", "CLASS.RST", base_ + "CLASS.RST"},
      {"Enter on a file in the list chooses it",
       [](MemoryTerminal& t) {
         // Down to the third entry and back to the second: the field must follow the focus upwards
         // as well.
         t.PushKey(kbTab);
         t.PushKey(kbDown);
         t.PushKey(kbDown);
         t.PushKey(kbUp);
         t.PushKey(kbEnter);
       },
       cmFileOpen, base_, "*.RST", "CLASS.RST", base_ + "CLASS.RST"},
      {"Tab and Enter choose the entry focused in the list",
       [](MemoryTerminal& t) {
         // No arrow key here: Enter has to take the first entry although the focus has not moved
         // within the list.
         t.PushKey(kbTab);
         t.PushKey(kbEnter);
       },
       cmFileOpen, base_, "*.RST", "caf\xE9.RST", base_ + "caf\xE9.RST"},
      {"Enter on a directory enters it",
       [](MemoryTerminal& t) {
         t.PushKey(kbTab);
         // End goes to ../, the last entry, and Up from it to SUB/, wherever the number of files
         // puts it.
         t.PushKey(kbEnd);
         t.PushKey(kbUp);
         t.PushKey(kbEnter);  // SUB/: its first file takes the field
         t.PushKey(kbEnter);  // INNER.RST
       },
       cmFileOpen, base_ + "SUB/", "*.RST", "INNER.RST", base_ + "SUB/INNER.RST"},
      {"Enter on the parent entry", then_esc([](MemoryTerminal& t) {
         t.PushKey(kbTab);
         t.PushKey(kbEnd);
         t.PushKey(kbEnter);
       }),
       cmCancel, parent, "*.RST", "", ""},
      {"a double click on a directory enters it",
       then_esc([&](MemoryTerminal& t) { t.DoubleClick(list_x, list_y + 4); }), cmCancel, base_ + "SUB/",
       "*.RST", "INNER.RST", base_ + "SUB/INNER.RST"},
      {"a name that is not UTF-8 keeps its bytes",
       [](MemoryTerminal& t) {
         // Down and Up come back to the first entry, so this time its name reaches the field by a
         // move of the focus.
         t.PushKey(kbTab);
         t.PushKey(kbDown);
         t.PushKey(kbUp);
         t.PushKey(kbEnter);
       },
       cmFileOpen, base_, "*.RST", "caf\xE9.RST", base_ + "caf\xE9.RST"},
      {"an empty field ends nothing", then_esc([](MemoryTerminal& t) {
         // The field's text is selected at the start, so one Backspace empties it. Enter then has
         // nothing to choose and the dialog stays open.
         t.PushKey(kbBack);
         t.PushKey(kbEnter);
       }),
       cmCancel, base_, "*.RST", "", base_},
      // Last: the dialog ends at the second press, and its release is left.
      {"a double click on a file chooses it with its real name",
       [&](MemoryTerminal& t) { t.DoubleClick(list_x, list_y + 2); }, cmFileOpen, base_, "*.RST",
       "M\x81ller.RST", base_ + "M\xC3\xBCller.RST", 1},
  };
  // Each case has a new dialog, which starts in base_ again, but all share one terminal. Input a
  // dialog leaves unread would go to the next one, which is why the case with a release left over
  // stands last.
  for (const Case& c : cases) {
    auto held_dialog = std::make_unique<TFileDialog>("*.RST", "Pick", "~N~ame", fdOKButton, 100);
    // The reference is used after Run, which takes the holder by reference and leaves the dialog
    // in it.
    TFileDialog& dialog = *held_dialog;
    c.script(terminal_);
    EXPECT_EQ(Run(held_dialog), c.ending) << c.what;
    EXPECT_EQ(dialog.Directory(), c.directory) << c.what;
    EXPECT_EQ(dialog.WildCard(), c.wildcard) << c.what;
    if (!c.field.empty()) {
      EXPECT_EQ(dialog.fileName->Text(), c.field) << c.what;
    }
    if (!c.file_name.empty()) {
      EXPECT_EQ(dialog.GetFileName(), c.file_name) << c.what;
    }
    // Shows that the dialog ended at the expected key: an earlier end would leave more of the
    // script.
    EXPECT_EQ(terminal_.ScriptLeft(), c.left) << c.what;
  }
}

TEST_F(FileDialogTest, AMissingDirectoryIsReportedAndTheListStays) {
  auto held_dialog = std::make_unique<TFileDialog>("*.RST", "Pick", "~N~ame", fdOKButton, 100);
  TFileDialog& dialog = *held_dialog;
  std::string screen;
  // The final slash marks the text as a directory; without it NODIR would be a new file name and
  // get .RST.
  terminal_.PushText("NODIR/");
  terminal_.PushKey(kbEnter);
  // Read while the message is up. The next Enter closes the message and the Esc the dialog, so
  // both are needed for Run to return.
  terminal_.PushCall([&] { screen = terminal_.Dump(); });
  terminal_.PushKey(kbEnter);
  terminal_.PushKey(kbEsc);
  EXPECT_EQ(Run(held_dialog), cmCancel);
  EXPECT_NE(screen.find("There is no directory"), std::string::npos) << screen;
  EXPECT_EQ(dialog.Directory(), base_);
}

TEST_F(FileDialogTest, TheDataRecordIsAHostPath) {
  Touch(base_ + "NOTES.TXT");
  auto held_dialog = std::make_unique<TFileDialog>("*.RST", "Pick", "~N~ame", fdOKButton, 100);
  TFileDialog& dialog = *held_dialog;
  // One string serves both ways: a bare UTF-8 name goes in, and GetData replaces it with the full
  // path, extension included. The dialog is not run for this.
  std::string data = "M\xC3\xBCller";
  dialog.SetData(&data);
  EXPECT_EQ(dialog.fileName->Text(), "M\x81ller");
  dialog.GetData(&data);
  EXPECT_EQ(data, base_ + "M\xC3\xBCller.RST");
  // The record is a std::string object, not a character buffer, so SetData and GetData must be
  // given the address of one.
  EXPECT_EQ(dialog.DataSize(), sizeof(std::string));
}

// A UTF-8 "\xC3\xBC.RST" and a code page 437 "\x81.RST" both show as
// "\x81.RST" (u with diaeresis). The name acted on is the one chosen: from
// the list by its own bytes, typed by its UTF-8 form first, then its code
// page 437 form.
TEST_F(FileDialogTest, LookAlikeNamesStandForTheFileChosen) {
  const std::string utf8 = "\xC3\xBC.RST";
  const std::string dos = "\x81.RST";
  // choices lists the host names the field may stand for, the preferred one first. A name picked
  // in the list has one, its own bytes; a typed one has two, and file_name is the first that
  // exists, or the UTF-8 one if neither does.
  struct Case {
    const char* what;
    std::vector<std::string> files;
    std::function<void(MemoryTerminal&)> script;
    std::string field;
    std::string file_name;
    std::vector<std::string> choices;
    std::size_t left = 0;  // script items the dialog did not read
  };
  // Down and Up first, so that the focus has moved and the field holds the first entry even with
  // no further downs; then pick(1) goes on to the second.
  auto pick = [](int downs) {
    return [downs](MemoryTerminal& t) {
      t.PushKey(kbTab);
      t.PushKey(kbDown);
      t.PushKey(kbUp);
      for (int i = 0; i < downs; ++i) t.PushKey(kbDown);
      t.PushKey(kbEnter);
    };
  };
  auto typed = [](MemoryTerminal& t) {
    // The terminal takes keys as UTF-8, while the field keeps 0x81. No extension is typed, so the
    // .RST comes from the wildcard.
    t.PushText("\xC3\xBC");  // the key u with diaeresis
    t.PushKey(kbEnter);
  };
  // 0x81 sorts before 0xC3, so pick(0) is the code page 437 name and pick(1) the UTF-8 one. Both
  // fill the field with the same text, so only the entry remembered from the list tells them
  // apart.
  const Case cases[] = {
      // The list is sorted by bytes: the code page 437 name comes first.
      {"the first look-alike from the list", {utf8, dos}, pick(0), dos, base_ + dos, {base_ + dos}},
      {"the second look-alike from the list", {utf8, dos}, pick(1), dos, base_ + utf8, {base_ + utf8}},
      {"typed, both there: the UTF-8 one",
       {utf8, dos},
       typed,
       "\x81",
       base_ + utf8,
       {base_ + utf8, base_ + dos}},
      {"typed, only the DOS one there", {dos}, typed, "\x81", base_ + dos, {base_ + utf8, base_ + dos}},
      {"typed, neither there: a new UTF-8 name",
       {},
       typed,
       "\x81",
       base_ + utf8,
       {base_ + utf8, base_ + dos}},
      {"chosen, then edited back to the same text: typed",
       {utf8, dos},
       [](MemoryTerminal& t) {
         t.PushKey(kbTab);
         t.PushKey(kbDown);
         t.PushKey(kbUp);  // the DOS name
         t.PushKey(kbShiftTab);
         t.PushKey(kbEnd);
         // Removes the last T, which is then typed again. The text ends as it was, but the edit
         // breaks its tie to the chosen entry, so the name counts as typed and the UTF-8 file wins
         // over the one picked.
         t.PushKey(kbBack);
         t.PushText("T");
         t.PushKey(kbEnter);
       },
       dos,
       base_ + utf8,
       {base_ + utf8, base_ + dos}},
      // Last: the dialog ends at the second press, and its release is left.
      {"a double click on the second",
       {utf8, dos},
       [](MemoryTerminal& t) { t.DoubleClick(5, 8); },
       dos,
       base_ + utf8,
       {base_ + utf8},
       1},
  };
  for (const Case& c : cases) {
    // The cases differ in which files exist, so those of the case before are removed first.
    for (const auto& e : std::filesystem::directory_iterator(dir_.Path())) std::filesystem::remove(e.path());
    for (const std::string& f : c.files) Touch(base_ + f);
    auto held_dialog = std::make_unique<TFileDialog>("*.RST", "Pick", "~N~ame", fdOKButton, 100);
    TFileDialog& dialog = *held_dialog;
    c.script(terminal_);
    // Stops the test on any other ending, as the names below mean something only for a file that
    // was chosen.
    ASSERT_EQ(Run(held_dialog), cmFileOpen) << c.what;
    EXPECT_EQ(terminal_.ScriptLeft(), c.left) << c.what;
    EXPECT_EQ(dialog.fileName->Text(), c.field) << c.what;
    EXPECT_EQ(dialog.GetFileName(), c.file_name) << c.what;
    EXPECT_EQ(dialog.FileNameChoices(), c.choices) << c.what;
  }
}

// Type-ahead in the list, on a clock the test moves.
std::int64_t fake_now = 0;

TEST_F(FileDialogTest, LettersTypedInTheListMoveToTheFirstEntryStartingWithThem) {
  for (const char* f :
       {"APPLE.RST", "banana.rst", "BAND.RST", "CHERRY.RST", "OLIVE.RST", "PERIOD1.RST", "PERIOD2.RST"})
    Touch(base_ + f);
  ::mkdir((base_ + "BIN").c_str(), 0755);
  // The clock is shared by the whole program, so it is kept here and put back at the end. The
  // checks in between are all EXPECT, which do not leave the function early.
  TMillisecondClock saved = TypeAheadClock();
  TypeAheadClock() = [] { return fake_now; };
  // One key of a case: text if there is any, otherwise key. The default pause of 100 ms keeps the
  // letters within one run.
  struct Key {
    std::string text;  // typed; empty for `key`
    TKeyCode key = kbNoKey;
    std::int64_t pause_ms = 100;  // before the key
  };
  struct Case {
    const char* what;
    std::vector<Key> keys;
    std::string field;
  };
  const Case cases[] = {
      {"letters in a run narrow the prefix", {{"b"}, {"a"}, {"n"}, {"d"}}, "BAND.RST"},
      {"case does not matter", {{"B"}, {"A"}, {"N"}, {"A"}}, "banana.rst"},
      {"digits go on with the name", {{"p"}, {"e"}, {"r"}, {"i"}, {"o"}, {"d"}, {"2"}}, "PERIOD2.RST"},
      {"a pause of more than a second starts anew", {{"b"}, {"c", kbNoKey, 1001}}, "CHERRY.RST"},
      {"a second is not yet a pause", {{"b"}, {"a", kbNoKey, 1000}}, "banana.rst"},
      {"a key that is not part of a name starts anew", {{"b"}, {"", kbHome}, {"a"}}, "APPLE.RST"},
      {"a letter no entry goes on with starts anew", {{"b"}, {"c"}}, "CHERRY.RST"},
      {"directories are entries too", {{"b"}, {"i"}}, "BIN/*.RST"},
      {"no entry starts so: the focus stays", {{"c"}, {"z"}}, "CHERRY.RST"},
      {"a hot letter moves, it does not press Open", {{"o"}}, "OLIVE.RST"},
  };
  for (const Case& c : cases) {
    auto held_dialog = std::make_unique<TFileDialog>("*.RST", "Pick", "~N~ame", fdOpenButton, 100);
    TFileDialog& dialog = *held_dialog;
    terminal_.PushKey(kbTab);
    for (const Key& k : c.keys) {
      // The clock moves as part of the script, just before its key. Moved here directly, all the
      // pauses would have passed before the dialog read its first letter.
      terminal_.PushCall([&k] { fake_now += k.pause_ms; });
      if (k.text.empty())
        terminal_.PushKey(k.key);
      else
        terminal_.PushText(k.text);
    }
    std::string field;
    // Read before the Esc, while the list still has the focus the letters gave it.
    terminal_.PushCall([&] { field = dialog.fileName->Text(); });
    terminal_.PushKey(kbEsc);
    EXPECT_EQ(Run(held_dialog), cmCancel) << c.what;
    EXPECT_EQ(field, c.field) << c.what;
  }
  // Alt+letter still presses the button.
  auto held_dialog = std::make_unique<TFileDialog>("*.RST", "Pick", "~N~ame", fdOpenButton, 100);
  TFileDialog& dialog = *held_dialog;
  terminal_.PushKey(kbTab);
  terminal_.PushText("c");
  // The plain "c" has put CHERRY.RST into the field; with Alt the O goes to the Open button, which
  // then chooses that file.
  terminal_.PushKey(kbAltO);
  EXPECT_EQ(Run(held_dialog), cmFileOpen);
  EXPECT_EQ(dialog.GetFileName(), base_ + "CHERRY.RST");
  TypeAheadClock() = saved;
}

}  // namespace
