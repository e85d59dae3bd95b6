#pragma once

// A real file that holds the fuzzer's current input, so that a target can
// read it through the same buffered file stream the program uses. The file
// lives in a directory of its own, made once per process (in /dev/shm where
// there is one, so that no disk is touched) and removed at exit.

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

class FuzzInputFile {
 public:
  // The one file of this process.
  static FuzzInputFile& Get() {
    static FuzzInputFile file;
    return file;
  }

  // Makes the file hold exactly `size` bytes of `data`; gives its path.
  const std::string& Write(const std::uint8_t* data, std::size_t size) {
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) Fail("cannot create");
    std::size_t done = 0;
    while (done < size) {
      const ssize_t n = ::write(fd, data + done, size - done);
      if (n <= 0) Fail("cannot write");
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return path_;
  }

  // A directory of this process's own, for targets that need more files.
  const std::string& Directory() const { return directory_; }

  ~FuzzInputFile() {
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }

 private:
  FuzzInputFile() {
    std::string base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string pattern = base + "/rollkit-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) Fail("cannot make a directory");
    directory_ = pattern;
    path_ = directory_ + "/input";
  }
  [[noreturn]] static void Fail(const char* what) {
    std::perror(what);
    std::abort();
  }

  std::string directory_;
  std::string path_;
};
