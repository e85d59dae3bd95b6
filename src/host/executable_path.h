#pragma once

#include <optional>
#include <string>

namespace host {

// Where the running program's own executable file lies.
class ExecutablePathSource {
 public:
  virtual ~ExecutablePathSource() = default;
  // The absolute path of the executable, or nothing when the system cannot
  // tell it.
  virtual std::optional<std::string> ExecutablePath() const = 0;
};

// Reads the link /proc/self/exe.
class ProcExecutablePath final : public ExecutablePathSource {
 public:
  std::optional<std::string> ExecutablePath() const override;
};

}  // namespace host
