#pragma once

// A pseudo-terminal made by a test, with the terminal under test on its
// program side (Slave) and the test typing and reading on the other.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "tv/terminal/screen_buffer.h"

class Pty {
 public:
  Pty(int width, int height) {
    struct winsize ws {};
    ws.ws_col = static_cast<unsigned short>(width);
    ws.ws_row = static_cast<unsigned short>(height);
    if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) throw std::runtime_error("openpty failed");
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ~Pty() {
    CloseMaster();
    close(slave_);
  }
  int Slave() const { return slave_; }
  void CloseMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }
  void Type(const std::string& bytes) const {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  void SetSize(int width, int height) const {
    struct winsize ws {};
    ws.ws_col = static_cast<unsigned short>(width);
    ws.ws_row = static_cast<unsigned short>(height);
    ioctl(master_, TIOCSWINSZ, &ws);
  }
  // What the terminal side received, once output has settled.
  std::string Received() const {
    std::string out;
    char buf[65536];
    for (;;) {
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n > 0) {
        out.append(buf, static_cast<std::size_t>(n));
        continue;
      }
      struct pollfd pfd = {master_, POLLIN, 0};
      if (poll(&pfd, 1, 20) <= 0) break;
    }
    return out;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

// A screen of `width` x `height` cells, each a '.' in `attr`.
inline TScreenBuffer Screen(int width, int height, std::uint8_t attr = 0x07) {
  TScreenBuffer screen(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) screen.At(x, y) = {'.', attr};
  }
  return screen;
}
