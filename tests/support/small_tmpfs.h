#pragma once

// A real filesystem that can be filled to its last byte: a tmpfs of a few
// pages mounted on a temporary directory, in the test process's own mount
// namespace, so that no mount outlives the test. Where the process may not
// make one (it is not the superuser, or runs in a container that forbids
// it), Mounted() is false and the test skips.

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

// Mounts a tmpfs of `kilobytes` on the existing directory `dir`; false when
// that cannot be done here.
inline bool MountSmallTmpfs(const std::filesystem::path& dir, int kilobytes) {
  if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return false;
  const std::string options = "size=" + std::to_string(kilobytes) + "k";
  return ::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

// Uses up all the space of the filesystem that holds `dir` with the file
// ".filler": whole blocks first, then single bytes.
inline void FillFilesystem(const std::filesystem::path& dir) {
  const int fd = ::open((dir / ".filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  std::vector<char> block(4096, 'f');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  while (::write(fd, block.data(), 1) > 0) {
  }
  ::close(fd);
}

// A temporary directory with a small tmpfs on it, unmounted at the end.
class SmallTmpfs {
 public:
  explicit SmallTmpfs(int kilobytes) : mounted_(MountSmallTmpfs(dir_.Path(), kilobytes)) {}
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;
  ~SmallTmpfs() {
    if (mounted_) ::umount2(dir_.Path().c_str(), MNT_DETACH);
  }

  bool Mounted() const { return mounted_; }
  std::string File(const std::string& name) const { return dir_.File(name); }
  const std::filesystem::path& Path() const { return dir_.Path(); }
  void Fill() { FillFilesystem(dir_.Path()); }

 private:
  TempDir dir_;
  bool mounted_;
};
