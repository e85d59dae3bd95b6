// The one way to write a file: replacing whole, creating exclusively and
// writing in place, on real files, with every step made to fail, as other
// users, and on a real full filesystem.

#include "host/file_writer.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "host/error_code.h"
#include "support/failing_file_calls.h"
#include "support/small_tmpfs.h"
#include "support/temp_dir.h"

namespace host {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> FilesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

struct stat StatOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st;
}

// Runs `body` in a child process under another user and group, with the
// supplementary groups `groups` (the superuser only); the child's exit
// code, 0 when every check in it held.
int RunAs(uid_t uid, gid_t gid, const std::function<int()>& body, const std::vector<gid_t>& groups = {}) {
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgroups(groups.size(), groups.data()) != 0 || ::setresgid(gid, gid, gid) != 0 ||
        ::setresuid(uid, uid, uid) != 0)
      ::_exit(100);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

constexpr uid_t kOtherUser = 65534;  // nobody
constexpr gid_t kOtherGroup = 65534;
constexpr uid_t kThirdUser = 1;  // daemon: owns the file the other user saves
constexpr gid_t kThirdGroup = 1;

TEST(ReplaceFile, ReplacesWholeKeepingModeFollowingLinksAndFittingLongNames) {
  TempDir dir;
  const std::string path = dir.File("CLASS.RST");
  WriteFile(path, std::string(100, 'o'));
  ::chmod(path.c_str(), 0640);
  ASSERT_TRUE(ReplaceFile(path, "new").Ok());
  EXPECT_EQ(ReadFile(path), "new");  // no old bytes behind the shorter content
  EXPECT_EQ(StatOf(path).st_mode & 07777, 0640u);
  EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"CLASS.RST"});

  ASSERT_TRUE(ReplaceFile(dir.File("NEW.RST"), "fresh").Ok());
  EXPECT_EQ(ReadFile(dir.File("NEW.RST")), "fresh");

  std::filesystem::create_symlink(path, dir.File("LINK.RST"));
  ASSERT_TRUE(ReplaceFile(dir.File("LINK.RST"), "via link").Ok());
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("LINK.RST")));
  EXPECT_EQ(ReadFile(path), "via link");

  // The temporary file's name is cut to the system's limit on names.
  const std::string long_name = dir.File(std::string(246, 'L') + ".RST");
  WriteFile(long_name, "old");
  WriteResult result = ReplaceFile(long_name, "long");
  EXPECT_TRUE(result.Ok()) << result.Reason();
  EXPECT_EQ(ReadFile(long_name), "long");
  EXPECT_EQ(FilesIn(dir.Path()).size(), 4u);
}

TEST(ReplaceFile, RefusesWhatIsNotAWritableRegularFileWithoutWaiting) {
  TempDir dir;
  const std::string locked = dir.File("LOCKED.RST");
  WriteFile(locked, "old");
  ::chmod(locked.c_str(), 0444);  // read-only, for the superuser too
  WriteResult result = ReplaceFile(locked, "new");
  EXPECT_EQ(result.step, WriteStep::Check);
  EXPECT_EQ(result.error, EACCES);
  EXPECT_EQ(ReadFile(locked), "old");
  EXPECT_EQ(WriteInPlace(locked, "new").error, EACCES);
  EXPECT_EQ(ReadFile(locked), "old");

  // A named pipe with no reader would block an ordinary open for writing.
  ASSERT_EQ(::mkfifo(dir.File("PIPE.TXT").c_str(), 0666), 0);
  std::filesystem::create_directory(dir.File("ADIR.RST"));
  for (const char* name : {"PIPE.TXT", "ADIR.RST"}) {
    for (WriteResult refused : {ReplaceFile(dir.File(name), "new"), WriteInPlace(dir.File(name), "new")}) {
      EXPECT_TRUE(refused.NotRegularFile()) << name;
      EXPECT_EQ(refused.Reason(), "It is not a regular file.");
      EXPECT_NE(refused.Code(), kHostOk);
    }
  }
  EXPECT_EQ(ReplaceFile(dir.File("no-such-dir/X.RST"), "new").Code(), kHostFileNotFound);
  EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"ADIR.RST", "LOCKED.RST", "PIPE.TXT"}));
}

// Every step of a save made to fail, every time it comes. Where the copy
// beside the file has no room (ENOSPC) the file is written in place, and a
// failure there puts the old bytes back.
TEST(ReplaceFile, EveryFailingStepLeavesTheEarlierFileAndNoOtherFile) {
  TempDir dir;
  const std::string path = dir.File("CLASS.RST");
  const std::string old_content(3000, 'o');
  const std::string new_content(2000, 'n');
  enum class Then { Kept, Restored, WrittenInPlace, Renamed };
  struct Case {
    WriteStep step;
    int error;
    std::size_t good_bytes;
    Then then;
  };
  const Case cases[] = {
      {WriteStep::Create, EIO, 0, Then::Kept},
      {WriteStep::Create, ENOSPC, 0, Then::WrittenInPlace},  // no inode for a second file
      {WriteStep::Write, EIO, 0, Then::Kept},
      {WriteStep::Write, ENOSPC, 0, Then::Restored},
      {WriteStep::Write, EIO, 1000, Then::Kept},  // a short write, then the failure
      {WriteStep::Write, ENOSPC, 1000, Then::Restored},
      {WriteStep::Sync, EIO, 0, Then::Kept},
      {WriteStep::Sync, ENOSPC, 0, Then::Restored},
      {WriteStep::Close, EIO, 0, Then::Kept},
      {WriteStep::Close, ENOSPC, 0, Then::Restored},
      {WriteStep::Rename, EIO, 0, Then::Kept},
      {WriteStep::Rename, EPERM, 0, Then::WrittenInPlace},  // a shared sticky directory
      // The rename has happened when the directory's flush fails: the file
      // is new and whole, and the failure is still reported.
      {WriteStep::SyncDirectory, EIO, 0, Then::Renamed},
      {WriteStep::SyncDirectory, ENOSPC, 0, Then::Renamed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "step " << static_cast<int>(c.step) << " errno " << c.error
                                    << " after " << c.good_bytes);
    WriteFile(path, old_content);
    FailingFileCalls calls(c.step, c.error);
    calls.AfterBytes(c.good_bytes);
    WriteResult result = ReplaceFile(path, new_content, calls);
    EXPECT_GT(calls.Failures(), 0);
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"CLASS.RST"});
    switch (c.then) {
      case Then::Kept:
      case Then::Restored:
        EXPECT_EQ(result.step, c.step);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.Code(), HostErrorCode(c.error));
        EXPECT_EQ(ReadFile(path), old_content);
        EXPECT_EQ(result.restoration, c.then == Then::Kept ? Restoration::NotNeeded : Restoration::Restored);
        break;
      case Then::WrittenInPlace:
        EXPECT_TRUE(result.Ok()) << result.Reason();
        EXPECT_EQ(ReadFile(path), new_content);
        break;
      case Then::Renamed:
        EXPECT_EQ(result.step, WriteStep::SyncDirectory);
        EXPECT_EQ(ReadFile(path), new_content);
        break;
    }
  }
}

TEST(WriteInPlace, AFailureHalfWayPutsTheOldBytesBackAndSaysWhetherItCould) {
  TempDir dir;
  const std::string path = dir.File("CLASS.RST");
  const std::string old_content(3000, 'o');
  struct Case {
    WriteStep step;
    std::size_t good_bytes;  // for a failing write: what reached the file first
    Restoration restoration;
  };
  const Case cases[] = {
      {WriteStep::Write, 3000 + 1500, Restoration::Restored},  // the backup, then half the new bytes
      {WriteStep::Truncate, 0, Restoration::Restored},        {WriteStep::Sync, 0, Restoration::Restored},
      {WriteStep::Close, 0, Restoration::Restored},           {WriteStep::Read, 0, Restoration::NotNeeded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.step));
    WriteFile(path, old_content);
    FailingFileCalls calls(c.step, EIO);
    calls.AfterBytes(c.good_bytes);
    WriteResult result = WriteInPlace(path, std::string(5000, 'n'), calls);
    EXPECT_EQ(result.step, c.step);
    EXPECT_EQ(result.restoration, c.restoration);
    EXPECT_EQ(ReadFile(path), old_content);
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"CLASS.RST"});
  }

  // When the old bytes cannot go back, the backup beside the file keeps
  // them, and the result names it.
  WriteFile(path, old_content);
  struct Both : FailingFileCalls {
    using FailingFileCalls::FailingFileCalls;
    int Truncate(int, off_t) override { return ENOSPC; }
  } both(WriteStep::Restore, EIO);
  WriteResult result = WriteInPlace(path, "short", both);
  EXPECT_EQ(result.step, WriteStep::Truncate);
  EXPECT_EQ(result.restoration, Restoration::Failed);
  ASSERT_FALSE(result.backup.empty());
  EXPECT_EQ(ReadFile(result.backup), old_content);
  EXPECT_EQ(FilesIn(dir.Path()).size(), 2u);
}

TEST(ReplaceFile, AHardLinkedFileIsWrittenInPlaceAndKeepsItsLinks) {
  TempDir dir;
  const std::string path = dir.File("CLASS.RST");
  WriteFile(path, "old content");
  std::filesystem::create_hard_link(path, dir.File("OTHER.RST"));
  const ino_t inode = StatOf(path).st_ino;
  ASSERT_TRUE(ReplaceFile(path, "new").Ok());
  EXPECT_EQ(ReadFile(dir.File("OTHER.RST")), "new");
  EXPECT_EQ(StatOf(path).st_ino, inode);
  EXPECT_EQ(StatOf(path).st_nlink, 2u);
  EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"CLASS.RST", "OTHER.RST"}));
}

// A file another user owns and lets others write, saved by a user who may
// not give files away: the file stays its owner's, with its bits and inode.
// The same in a shared sticky directory (where the rename is refused), in a
// directory the user may not write, and in one the user may write but not
// list (where the directory cannot be flushed: the save still counts).
TEST(ReplaceFile, AnotherUsersFileKeepsItsOwnerInEveryKindOfDirectory) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to act as other users";
  struct Case {
    const char* what;
    mode_t directory_mode;
    bool foreign_file;
  };
  const Case cases[] = {
      {"an open directory", 0777, true},
      {"a sticky shared directory", 01777, true},
      {"a directory the user may not write", 0755, true},
      {"a directory the user may write but not list", 0311, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ::chmod(dir.Path().c_str(), 0755);
    const std::filesystem::path sub = dir.Path() / "shared";
    std::filesystem::create_directory(sub);
    const std::string path = (sub / "CLASS.RST").string();
    WriteFile(path, "old content of the class");
    uid_t owner = c.foreign_file ? kThirdUser : kOtherUser;
    gid_t group = c.foreign_file ? kThirdGroup : kOtherGroup;
    ASSERT_EQ(::chown(path.c_str(), owner, group), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0664 | (c.foreign_file ? 0002 : 0)), 0);
    ASSERT_EQ(::chown(sub.c_str(), c.foreign_file ? kThirdUser : kOtherUser, kThirdGroup), 0);
    ASSERT_EQ(::chmod(sub.c_str(), c.directory_mode), 0);
    const ino_t inode = StatOf(path).st_ino;
    EXPECT_EQ(RunAs(kOtherUser, kOtherGroup,
                    [&] {
                      WriteResult result = ReplaceFile(path, "new");
                      return result.Ok() ? 0 : 10 + static_cast<int>(result.step);
                    }),
              0);
    EXPECT_EQ(ReadFile(path), "new");
    struct stat st = StatOf(path);
    EXPECT_EQ(st.st_uid, owner);
    EXPECT_EQ(st.st_gid, group);
    EXPECT_EQ(st.st_mode & 07777, 0664u | (c.foreign_file ? 0002u : 0u));
    if (c.foreign_file) {
      EXPECT_EQ(st.st_ino, inode);
    }
    ::chmod(sub.c_str(), 0755);
    EXPECT_EQ(FilesIn(sub), std::vector<std::string>{"CLASS.RST"});
  }
}

// --- What a file is besides its bytes ----------------------------------------

// The standard output of a shell line.
std::string Output(const std::string& line) {
  std::string out;
  if (FILE* pipe = ::popen(line.c_str(), "r")) {
    std::array<char, 4096> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) out.append(buffer.data(), n);
    ::pclose(pipe);
  }
  return out;
}

// Whether the filesystem of `dir` takes ACLs and user extended attributes
// (tmpfs takes user attributes only on newer kernels); the reason when not.
std::string AclsAndAttributesMissing(const std::filesystem::path& dir) {
  const std::string probe = (dir / ".probe").string();
  WriteFile(probe, "");
  std::string missing;
  if (std::system(("setfacl -m u:nobody:r-- " + probe + " 2>/dev/null").c_str()) != 0) {
    missing = "the temporary folder's filesystem takes no ACLs (or setfacl is missing)";
  } else if (::setxattr(probe.c_str(), "user.probe", "x", 1, 0) != 0) {
    missing = "the temporary folder's filesystem takes no user extended attributes";
  }
  std::filesystem::remove(probe);
  return missing;
}

// What a person sees of a file besides its bytes: its mode, owner and
// group, its ACL (getfacl) and every extended attribute the user may see
// (getfattr).
std::string Permissions(const std::string& path) {
  const std::filesystem::path file(path);
  const std::string name = file.filename().string();
  return Output("cd " + file.parent_path().string() + " && stat -c '%a %u %g' " + name +
                " && getfacl -n --omit-header " + name + " && getfattr -d -m - " + name +
                " 2>/dev/null | grep -v '^# file:'");
}

// A file with an ACL and extended attributes is saved with both kept, and
// its mode is never made wider: not from the ACL's mask, not from a default
// ACL of its directory, which a new file in its place would take.
TEST(ReplaceFile, KeepsTheFilesAclAndExtendedAttributes) {
  TempDir dir;
  if (std::string missing = AclsAndAttributesMissing(dir.Path()); !missing.empty()) GTEST_SKIP() << missing;
  struct Case {
    const char* what;
    const char* file_acl;       // for setfacl -m, or empty
    const char* directory_acl;  // a default ACL for setfacl -d -m, or empty
  };
  const Case cases[] = {
      {"a named user and an attribute", "u:nobody:rw-", ""},
      {"no ACL, in a directory whose default ACL gives more", "", "u:nobody:rwx,g::rwx,o::rw-"},
      {"an ACL, in a directory with a default ACL", "u:nobody:r--,g:nogroup:rw-", "u:daemon:rwx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path sub = dir.Path() / "class";
    std::filesystem::create_directory(sub);
    const std::string path = (sub / "P1.RST").string();
    WriteFile(path, "old content");
    ::chmod(path.c_str(), 0640);
    if (*c.file_acl != '\0') {
      ASSERT_EQ(std::system(("setfacl -m " + std::string(c.file_acl) + " " + path).c_str()), 0);
    }
    if (*c.directory_acl != '\0') {
      ASSERT_EQ(std::system(("setfacl -d -m " + std::string(c.directory_acl) + " " + sub.string()).c_str()),
                0);
    }
    ASSERT_EQ(::setxattr(path.c_str(), "user.note", "x", 1, 0), 0);
    if (::geteuid() == 0) {
      ASSERT_EQ(::setxattr(path.c_str(), "trusted.tag", "y\0z", 3, 0), 0);
    }
    const std::string before = Permissions(path);

    WriteResult result = ReplaceFile(path, "new");
    ASSERT_TRUE(result.Ok()) << result.Reason();
    EXPECT_EQ(ReadFile(path), "new");
    EXPECT_EQ(Permissions(path), before);
    EXPECT_EQ(FilesIn(sub), std::vector<std::string>{"P1.RST"});
    std::filesystem::remove_all(sub);
  }
}

// Where the new file cannot be given all that the old one is, the old one
// is written in place: its inode, and everything on it, stays. A backup
// that cannot be removed afterwards is named.
TEST(ReplaceFile, WritesInPlaceWhereWhatTheFileIsCannotBeCopied) {
  TempDir dir;
  if (std::string missing = AclsAndAttributesMissing(dir.Path()); !missing.empty()) GTEST_SKIP() << missing;
  const std::string path = dir.File("P1.RST");
  struct Case {
    const char* call;
    int error;
  };
  const Case cases[] = {
      {"SetAcl", EPERM},       {"SetAcl", ENOTSUP},      {"SetAttribute", ENOTSUP},
      {"SetAttribute", EPERM}, {"GetAttribute", EACCES}, {"ListAttributes", EIO},
      {"GetAcl", EIO},         {"ChangeMode", EPERM},    {"ChangeOwner", EPERM},
  };
  for (const Case& c : cases) {
    const bool superuser = ::geteuid() == 0;
    if (!superuser && std::string_view(c.call) == "ChangeOwner") continue;  // gives the file a group first
    SCOPED_TRACE(testing::Message() << c.call << " failing with errno " << c.error);
    std::filesystem::remove(path);
    WriteFile(path, "old content");
    ::chmod(path.c_str(), 0640);
    ASSERT_EQ(std::system(("setfacl -m u:nobody:rw- " + path).c_str()), 0);
    ASSERT_EQ(::setxattr(path.c_str(), "user.note", "x", 1, 0), 0);
    // A group the new file does not get by itself, so that it is given.
    if (superuser) {
      ASSERT_EQ(::chown(path.c_str(), 0, 1), 0);
    }
    const std::string before = Permissions(path);
    const ino_t inode = StatOf(path).st_ino;

    FailingFileCalls calls = FailingFileCalls::OnCall(c.call, c.error);
    WriteResult result = ReplaceFile(path, "new", calls);
    ASSERT_TRUE(result.Ok()) << result.Reason();
    EXPECT_GT(calls.Failures(), 0);
    EXPECT_EQ(ReadFile(path), "new");
    EXPECT_EQ(StatOf(path).st_ino, inode);
    EXPECT_EQ(Permissions(path), before);
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"P1.RST"});
  }

  FailingFileCalls calls = FailingFileCalls::OnCall("Remove", EIO);
  WriteResult result = WriteInPlace(path, "newer", calls);
  ASSERT_TRUE(result.Ok()) << result.Reason();
  EXPECT_EQ(ReadFile(path), "newer");
  ASSERT_EQ(result.left_behind.size(), 1u);
  EXPECT_EQ(result.left_behind[0].holds, LeftFile::Holds::EarlierBytes);
  EXPECT_EQ(result.left_behind[0].error, EIO);
  EXPECT_EQ(ReadFile(result.left_behind[0].path), "new");
}

// The superuser saving a file of another user's: the file stays that
// user's, in its group, with its inode, mode and ACL.
TEST(ReplaceFile, TheSuperuserSavingAnotherUsersFileKeepsItsOwnerGroupAndInode) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser";
  TempDir dir;
  const std::string path = dir.File("P1.RST");
  WriteFile(path, "old content");
  ASSERT_EQ(::chown(path.c_str(), kOtherUser, kOtherGroup), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  const std::string before = Permissions(path);
  const ino_t inode = StatOf(path).st_ino;
  WriteResult result = ReplaceFile(path, "saved by root");
  ASSERT_TRUE(result.Ok()) << result.Reason();
  EXPECT_EQ(ReadFile(path), "saved by root");
  struct stat st = StatOf(path);
  EXPECT_EQ(st.st_uid, kOtherUser);
  EXPECT_EQ(st.st_gid, kOtherGroup);
  EXPECT_EQ(st.st_ino, inode);
  EXPECT_EQ(Permissions(path), before);
  EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"P1.RST"});
}

// Two teachers in a shared folder: set-group-ID, with a default ACL for
// their group. A new roster gets the folder's group and the ACL any new
// file there gets; saved by the other teacher, and again by its owner, it
// keeps its owner, group, mode and ACL.
TEST(ReplaceFile, ASharedSetGroupIdFolderKeepsEachRostersGroupModeAndAcl) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to act as other users";
  TempDir dir;
  if (std::string missing = AclsAndAttributesMissing(dir.Path()); !missing.empty()) GTEST_SKIP() << missing;
  constexpr gid_t kTeachers = 4242;
  ::chmod(dir.Path().c_str(), 0755);
  const std::filesystem::path shared = dir.Path() / "shared";
  std::filesystem::create_directory(shared);
  ASSERT_EQ(::chown(shared.c_str(), 0, kTeachers), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 02770), 0);
  ASSERT_EQ(std::system(
                ("setfacl -d -m g:" + std::to_string(kTeachers) + ":rw-,o::--- " + shared.string()).c_str()),
            0);
  const std::string path = (shared / "P1.RST").string();
  const std::string reference = (shared / "REF.RST").string();
  auto as_teacher = [&](uid_t uid, const std::function<bool()>& body) {
    return RunAs(uid, uid,
                 [&] {
                   ::umask(022);
                   return body() ? 0 : 1;
                 },
                 {kTeachers});
  };

  ASSERT_EQ(as_teacher(kThirdUser,
                       [&] {
                         int fd = ::open(reference.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
                         return fd >= 0 && ::close(fd) == 0 && ReplaceFile(path, "first").Ok();
                       }),
            0);
  EXPECT_EQ(StatOf(path).st_gid, kTeachers);
  const std::string made = Permissions(path);
  EXPECT_EQ(made, Permissions(reference));

  const ino_t inode = StatOf(path).st_ino;
  ASSERT_EQ(as_teacher(kOtherUser, [&] { return ReplaceFile(path, "second").Ok(); }), 0);
  EXPECT_EQ(ReadFile(path), "second");
  EXPECT_EQ(StatOf(path).st_ino, inode);
  EXPECT_EQ(Permissions(path), made);
  ASSERT_EQ(as_teacher(kThirdUser, [&] { return ReplaceFile(path, "third").Ok(); }), 0);
  EXPECT_EQ(ReadFile(path), "third");
  EXPECT_EQ(Permissions(path), made);
  EXPECT_EQ(StatOf(path).st_uid, kThirdUser);
  EXPECT_EQ(FilesIn(shared), (std::vector<std::string>{"P1.RST", "REF.RST"}));
}

TEST(CreateNewFile, MakesOnlyNewFilesAndRemovesAFailedOne) {
  TempDir dir;
  const std::string path = dir.File("CLASS.RST.save");
  ASSERT_TRUE(CreateNewFile(path, "rescued", 0600).Ok());
  EXPECT_EQ(ReadFile(path), "rescued");
  EXPECT_EQ(StatOf(path).st_mode & 07777, 0600u);

  WriteResult taken = CreateNewFile(path, "again", 0600);
  EXPECT_EQ(taken.step, WriteStep::Create);
  EXPECT_EQ(taken.error, EEXIST);
  EXPECT_EQ(ReadFile(path), "rescued");
  // A link planted under the name is not followed.
  std::filesystem::create_symlink(dir.File("elsewhere"), dir.File("PLANTED.save"));
  EXPECT_EQ(CreateNewFile(dir.File("PLANTED.save"), "names", 0600).error, EEXIST);
  EXPECT_FALSE(std::filesystem::exists(dir.File("elsewhere")));

  for (WriteStep step : {WriteStep::Write, WriteStep::Sync, WriteStep::Close, WriteStep::SyncDirectory}) {
    FailingFileCalls calls(step, ENOSPC);
    WriteResult result = CreateNewFile(dir.File("NEW.save"), "names", 0600, calls);
    EXPECT_EQ(result.step, step);
    EXPECT_EQ(result.Code(), kHostDiskFull);
    EXPECT_FALSE(std::filesystem::exists(dir.File("NEW.save"))) << static_cast<int>(step);
  }
}

TEST(ReplaceFile, AFullDiskKeepsTheOldFileOrTakesWhatFitsInItsPlace) {
  SmallTmpfs fs(64);
  if (!fs.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  const std::string path = fs.File("CLASS.RST");
  const std::string old_content(3000, 'o');
  WriteFile(path, old_content);
  fs.Fill();
  // Longer than the old file's room: the old bytes stay.
  WriteResult result = ReplaceFile(path, std::string(8000, 'n'));
  EXPECT_EQ(result.Code(), kHostDiskFull);
  EXPECT_NE(result.restoration, Restoration::Failed);
  EXPECT_EQ(ReadFile(path), old_content);
  // No room for a second copy, but the new bytes fit where the old ones were.
  result = ReplaceFile(path, std::string(2000, 'n'));
  EXPECT_TRUE(result.Ok()) << result.Reason();
  EXPECT_EQ(ReadFile(path), std::string(2000, 'n'));
  EXPECT_EQ(FilesIn(fs.Path()), (std::vector<std::string>{".filler", "CLASS.RST"}));
}

}  // namespace
}  // namespace host

namespace host {
namespace {

// Raises a request to end in the middle of every write, as a hang-up or a
// kill that comes while a command saves.
class EndRequestDuringWrite : public FileCalls {
 public:
  explicit EndRequestDuringWrite(int signal_number) : signal_(signal_number) {}
  int Write(int fd, std::string_view bytes) override {
    ::raise(signal_);
    return FileCalls::Write(fd, bytes);
  }

 private:
  int signal_;
};

TEST(WriteAndEndRequests, ARequestToEndDuringAWriteEndsTheProcessOnlyOnceTheFileIsWhole) {
  for (int signal_number : {SIGHUP, SIGINT, SIGTERM}) {
    for (bool exists : {true, false}) {
      TempDir dir;
      const std::string path = dir.File("P1.RST");
      if (exists) std::ofstream(path) << "old bytes";
      const pid_t pid = ::fork();
      if (pid == 0) {
        // A command without the screen keeps the default action, which ends it.
        std::signal(signal_number, SIG_DFL);
        EndRequestDuringWrite calls(signal_number);
        const WriteResult result =
            exists ? ReplaceFile(path, "new bytes", calls) : CreateNewFile(path, "new bytes", 0600, calls);
        ::_exit(result.Ok() ? 0 : 1);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number)
          << "signal " << signal_number << ", status " << status;
      EXPECT_EQ(ReadFile(path), "new bytes") << "signal " << signal_number;
      std::size_t files = 0;
      for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path())) ++files;
      EXPECT_EQ(files, 1U) << "a temporary file was left beside the file";
    }
  }
}

}  // namespace
}  // namespace host
