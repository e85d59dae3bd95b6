/*
 * Brackets a stretch of writes: the constructor blocks SIGPIPE after noting whether one was
 * pending, and the destructor restores the thread's mask.
 */
#include "host/sigpipe_block.h"

#include <cerrno>
#include <ctime>

namespace host {

namespace {

sigset_t PipeOnly() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  return set;
}

}  // namespace

SigpipeBlock::SigpipeBlock() {
  sigset_t pending;
  sigemptyset(&pending);
  sigpending(&pending);
  was_pending_ = sigismember(&pending, SIGPIPE) == 1;
  const sigset_t pipe_only = PipeOnly();
  blocked_ = pthread_sigmask(SIG_BLOCK, &pipe_only, &previous_) == 0;
}

SigpipeBlock::~SigpipeBlock() {
  if (!blocked_) return;
  if (!was_pending_) {
    const sigset_t pipe_only = PipeOnly();
    const timespec no_wait{};
    // The zero timeout makes this a poll: with nothing pending it fails with EAGAIN, which ends
    // the loop.
    while (sigtimedwait(&pipe_only, nullptr, &no_wait) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace host
