#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "host/clock.h"
#include "host/executable_path.h"
#include "host/free_space.h"

// Stand-ins for the operating system's services, for tests.
namespace host {

// Reports a fixed executable path, or none.
class FakeExecutablePath final : public ExecutablePathSource {
 public:
  explicit FakeExecutablePath(std::optional<std::string> path) : path_(std::move(path)) {}
  std::optional<std::string> ExecutablePath() const override { return path_; }

 private:
  std::optional<std::string> path_;
};

// Reports the same free bytes for every directory, or none; remembers the
// directory it was last asked about.
class FakeFreeSpace final : public FreeSpaceSource {
 public:
  explicit FakeFreeSpace(std::optional<std::uint64_t> bytes) : bytes_(bytes) {}
  void SetBytes(std::optional<std::uint64_t> bytes) { bytes_ = bytes; }
  const std::string& LastDirectory() const { return last_directory_; }
  std::optional<std::uint64_t> FreeBytes(const std::string& directory) const override {
    last_directory_ = directory;
    return bytes_;
  }

 private:
  std::optional<std::uint64_t> bytes_;
  mutable std::string last_directory_;
};

// A clock that stands still on one day.
class FixedClock final : public Clock {
 public:
  explicit FixedClock(CalendarDate date) : date_(date) {}
  void SetDate(CalendarDate date) { date_ = date; }
  CalendarDate Today() const override { return date_; }

 private:
  CalendarDate date_;
};

}  // namespace host
