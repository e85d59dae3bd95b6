#pragma once

// Gives the test a home and a temporary directory of its own ($HOME and
// $TMPDIR, both empty at first) until the end of the scope, so that files
// other programs left in the real ones (rescue files above all, which the
// program offers back when it opens a roster) cannot change what it sees.
// Programs the test starts inherit them.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "support/temp_dir.h"

class PrivateHome {
 public:
  PrivateHome() : saved_home_(Get("HOME")), saved_tmpdir_(Get("TMPDIR")) {
    std::filesystem::create_directory(dir_.Path() / "home");
    std::filesystem::create_directory(dir_.Path() / "tmp");
    ::setenv("HOME", (dir_.Path() / "home").c_str(), 1);
    ::setenv("TMPDIR", (dir_.Path() / "tmp").c_str(), 1);
  }
  PrivateHome(const PrivateHome&) = delete;
  PrivateHome& operator=(const PrivateHome&) = delete;
  ~PrivateHome() {
    Put("HOME", saved_home_);
    Put("TMPDIR", saved_tmpdir_);
  }

  std::filesystem::path Home() const { return dir_.Path() / "home"; }
  std::filesystem::path Tmp() const { return dir_.Path() / "tmp"; }

 private:
  static std::optional<std::string> Get(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
  }
  static void Put(const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }

  std::optional<std::string> saved_home_;
  std::optional<std::string> saved_tmpdir_;
  TempDir dir_{"rollkit-home"};
};
