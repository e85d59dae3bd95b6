#pragma once

// A private temporary directory for tests and benchmarks that use real files,
// removed with everything in it when the helper goes.

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

class TempDir {
 public:
  // Makes a fresh directory "<prefix>-XXXXXX" (mode 0700) in the system's
  // temporary directory ($TMPDIR, else /tmp). Its path is canonical, free of
  // symbolic links, so that it compares equal to the paths the program
  // reports for files inside it. Throws std::system_error when the directory
  // cannot be made; a test fixture reports that as a failure.
  explicit TempDir(std::string_view prefix = "rollkit") {
    std::string pattern = (std::filesystem::temp_directory_path() / std::string(prefix)).string() + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::system_error(errno, std::generic_category(), "cannot make a temporary directory " + pattern);
    }
    path_ = std::filesystem::canonical(pattern);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path& Path() const { return path_; }
  // The path of `name` inside the directory.
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};
