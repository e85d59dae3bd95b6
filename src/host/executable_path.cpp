#include "host/executable_path.h"

#include <unistd.h>

#include <vector>

namespace host {

std::optional<std::string> ProcExecutablePath::ExecutablePath() const {
  // readlink does not say whether it cut the path, so the buffer grows until
  // the result leaves room to spare.
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return std::nullopt;
    if (static_cast<std::size_t>(length) < buffer.size()) {
      return std::string(buffer.data(), static_cast<std::size_t>(length));
    }
    if (buffer.size() >= 1 << 20) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace host
