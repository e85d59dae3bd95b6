/*
 * Serializes the list in memory first, then stores the bytes under a name not yet in use.
 * WriteRescueFile goes through candidate names; WriteNewFile's errno tells it whether to try the
 * next or give up.
 */
#include "roster/rescue.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "roster/roster_file.h"
#include "tv/stream/memory_stream.h"

namespace {

// Writes all of `bytes` to a new file at `path`; false with errno set when
// the file exists already or any step fails.
bool WriteNewFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  // O_EXCL makes the existence test and the creation one step, so a taken name fails with EEXIST
  // and its file stays untouched.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Kept because close and unlink may overwrite errno, which the caller reads.
      const int e = errno;
      ::close(fd);
      ::unlink(path.c_str());
      errno = e;
      return false;
    }
    // A write may take fewer bytes than asked; the next pass continues after them.
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    const int e = errno;
    ::unlink(path.c_str());
    errno = e;
    return false;
  }
  return true;
}

}  // namespace

RescueResult WriteRescueFile(const TStringCollection& list, const std::string& file_name) {
  TMemoryStream stream;
  WriteRosterFile(stream, list);
  const std::vector<std::uint8_t> bytes(stream.Bytes().begin(), stream.Bytes().end());
  const std::string base = (file_name.empty() ? std::string("Untitled.RST") : file_name) + ".save";
  RescueResult result;
  // Tries .save, then .save.1 up to .save.999.
  for (int n = 0; n < 1000; ++n) {
    const std::string path = n == 0 ? base : base + "." + std::to_string(n);
    if (WriteNewFile(path, bytes)) {
      result.path = path;
      return result;
    }
    if (errno != EEXIST) {
      result.error = path + ": " + std::strerror(errno);
      return result;
    }
  }
  result.error = base + ": too many rescue files already";
  return result;
}
