#pragma once

#include <signal.h>

namespace host {

// Keeps SIGPIPE from ending the program while it writes to a printer. The
// program ignores SIGPIPE while it runs on the terminal, but the printers
// must be safe on their own (in tests, or before the terminal is taken):
// the signal is blocked for the life of this object, and one raised
// meanwhile is taken off the pending set before the block is lifted, so
// that only the write's EPIPE tells of the reader that went away. A SIGPIPE
// that was already pending before stays pending.
class SigpipeBlock {
 public:
  SigpipeBlock();
  ~SigpipeBlock();
  SigpipeBlock(const SigpipeBlock&) = delete;
  SigpipeBlock& operator=(const SigpipeBlock&) = delete;

 private:
  sigset_t previous_;
  bool blocked_ = false;
  bool was_pending_ = false;
};

}  // namespace host
