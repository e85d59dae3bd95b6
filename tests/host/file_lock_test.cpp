// The lock on an open roster and the identity of a file read: real files,
// locks held through other descriptors and by other processes, and files
// changed, copied over and replaced by rename.

#include "host/file_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/file_identity.h"
#include "support/temp_dir.h"

namespace host {
namespace {

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// File calls whose lock always fails with a chosen errno value, as on a
// share mounted without locks.
class NoLockCalls : public FileCalls {
 public:
  explicit NoLockCalls(int error) : error_(error) {}
  int Lock(int, short) override { return error_; }

 private:
  int error_;
};

// A child process that takes the lock on `path` and waits to be killed;
// its pid once it holds the lock, or -1.
pid_t HoldInChild(const std::string& path) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ready[0]);
    LockResult held = LockFile(path);
    const char answer = held.outcome == LockOutcome::Held ? 'y' : 'n';
    (void)!::write(ready[1], &answer, 1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char answer = 0;
  const bool held = ::read(ready[0], &answer, 1) == 1 && answer == 'y';
  ::close(ready[0]);
  if (!held && pid > 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
  }
  return pid;
}

TEST(FileLockTest, ASecondLockOnTheFileMeetsTheFirstUntilItGoes) {
  TempDir dir;
  const std::string path = dir.File("P1.RST");
  WriteFile(path, "names");
  LockResult first = LockFile(path);
  ASSERT_EQ(first.outcome, LockOutcome::Held);
  EXPECT_TRUE(first.lock.Held());
  // Another open file description, even in the same process, is kept out.
  EXPECT_EQ(LockFile(path).outcome, LockOutcome::HeldElsewhere);
  EXPECT_TRUE(LockedElsewhere(path));

  FileLock moved = std::move(first.lock);
  EXPECT_FALSE(first.lock.Held());
  EXPECT_EQ(LockFile(path).outcome, LockOutcome::HeldElsewhere);
  moved.Release();
  EXPECT_FALSE(LockedElsewhere(path));
  EXPECT_EQ(LockFile(path).outcome, LockOutcome::Held);
}

TEST(FileLockTest, AFileThatMayOnlyBeReadIsReadLockedAndStillKeepsOutAWriter) {
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser opens any file for writing";
  TempDir dir;
  const std::string path = dir.File("P1.RST");
  WriteFile(path, "names");
  ::chmod(path.c_str(), 0444);
  LockResult held = LockFile(path);
  ASSERT_EQ(held.outcome, LockOutcome::Held);
  EXPECT_EQ(::fcntl(held.lock.Descriptor(), F_GETFL) & O_ACCMODE, O_RDONLY);
  EXPECT_TRUE(LockedElsewhere(path));
}

TEST(FileLockTest, NothingToLockGivesTheReason) {
  TempDir dir;
  EXPECT_EQ(LockFile(dir.File("MISSING.RST")).why.error, ENOENT);
  EXPECT_EQ(LockFile(dir.Path().string()).why.error, EISDIR);
  const std::string fifo = dir.File("FIFO.RST");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(LockFile(fifo).why.error, EINVAL);
  EXPECT_FALSE(LockedElsewhere(fifo));
  // A share without locks: the file stays unlocked, with the reason.
  WriteFile(dir.File("P1.RST"), "names");
  NoLockCalls no_locks(ENOLCK);
  LockResult unlocked = LockFile(dir.File("P1.RST"), no_locks);
  EXPECT_EQ(unlocked.outcome, LockOutcome::NotHeld);
  EXPECT_EQ(unlocked.why.error, ENOLCK);
  EXPECT_FALSE(unlocked.lock.Held());
}

// However its holder ends, the lock goes with it: nothing is left to go
// stale.
TEST(FileLockTest, AKilledHolderLeavesNoLockBehind) {
  TempDir dir;
  const std::string path = dir.File("P1.RST");
  WriteFile(path, "names");
  const pid_t holder = HoldInChild(path);
  ASSERT_GT(holder, 0);
  EXPECT_TRUE(LockedElsewhere(path));
  EXPECT_EQ(LockFile(path).outcome, LockOutcome::HeldElsewhere);
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  EXPECT_FALSE(LockedElsewhere(path));
  EXPECT_EQ(LockFile(path).outcome, LockOutcome::Held);
}

// The lock is on the file the name stands for: a file renamed over the
// name is a new file, unlocked, and the lock on the old one does not hold
// it.
TEST(FileLockTest, AFileRenamedOverTheNameIsNotTheLockedOne) {
  TempDir dir;
  const std::string path = dir.File("P1.RST");
  WriteFile(path, "names");
  LockResult old_file = LockFile(path);
  ASSERT_EQ(old_file.outcome, LockOutcome::Held);
  WriteFile(dir.File("NEW"), "other names");
  ASSERT_EQ(::rename(dir.File("NEW").c_str(), path.c_str()), 0);
  EXPECT_FALSE(LockedElsewhere(path));
  LockResult new_file = LockFile(path);
  ASSERT_EQ(new_file.outcome, LockOutcome::Held);
  EXPECT_NE(new_file.lock.Status().st_ino, old_file.lock.Status().st_ino);
}

TEST(FileIdentityTest, TheChecksumIsTheCrc32OfZipFiles) {
  EXPECT_EQ(Checksum(""), 0u);
  EXPECT_EQ(Checksum("123456789"), 0xCBF43926u);
  EXPECT_EQ(Checksum("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
  std::string every_byte;
  for (int i = 0; i < 40 * 256; ++i) every_byte += static_cast<char>(i & 0xFF);
  EXPECT_EQ(Checksum(every_byte), 0xBBCE3B9Du);
}

TEST(FileIdentityTest, TellsEveryChangeToTheFileAndNothingElse) {
  TempDir dir;
  const std::string path = dir.File("P1.RST");
  WriteFile(path, "Able, Ann");
  const FileNow read = ReadFileNow(path);
  ASSERT_TRUE(read.Ok());
  ASSERT_TRUE(read.identity.exists);
  EXPECT_EQ(read.bytes, "Able, Ann");
  EXPECT_TRUE(ReadFileNow(path).identity.Same(read.identity));

  // The same size, written over in place: the change time and the bytes
  // differ. Were the change time's resolution too coarse, the checksum still
  // tells.
  WriteFile(path, "Bell, Bob");
  FileNow now = ReadFileNow(path);
  EXPECT_FALSE(now.identity.Same(read.identity));
  FileIdentity same_time = now.identity;
  same_time.change_time = read.identity.change_time;
  EXPECT_FALSE(same_time.Same(read.identity));

  // Another file renamed into its place, with the very same bytes.
  const FileIdentity before_rename = now.identity;
  WriteFile(dir.File("NEW"), "Bell, Bob");
  ASSERT_EQ(::rename(dir.File("NEW").c_str(), path.c_str()), 0);
  now = ReadFileNow(path);
  EXPECT_NE(now.identity.inode, before_rename.inode);
  EXPECT_FALSE(now.identity.Same(before_rename));

  // Gone, and a directory in its place.
  std::filesystem::remove(path);
  now = ReadFileNow(path);
  EXPECT_TRUE(now.Ok());
  EXPECT_FALSE(now.identity.exists);
  EXPECT_TRUE(now.identity.Same(FileIdentity{}));
  std::filesystem::create_directory(path);
  const FileNow directory = ReadFileNow(path);
  ASSERT_FALSE(directory.Ok());
  EXPECT_EQ(directory.Error().error, EISDIR);
  EXPECT_EQ(directory.Error().reason, "Is a directory");
}

}  // namespace
}  // namespace host
