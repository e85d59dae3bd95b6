#include "tv/terminal/capability.h"

#define NCURSES_NOMACROS
#include <curses.h>
#include <fcntl.h>
#include <term.h>
#include <unistd.h>

namespace {

// Where PutToTarget appends; set only during AppendCapability.
std::string* g_target = nullptr;

int PutToTarget(int c) {
  g_target->push_back(static_cast<char>(c));
  return c;
}

}  // namespace

void AppendCapability(std::string& out, const char* capability) {
  if (capability == nullptr) return;
  g_target = &out;
  tputs(capability, 1, PutToTarget);
  g_target = nullptr;
}

bool WithDescription(const char* term_type, const std::function<void()>& use) {
  // A whole screen made for this with newterm would leave part of itself
  // behind when it is deleted; a description alone is dropped whole.
  const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null_fd < 0) return false;
  TERMINAL* const previous = cur_term;
  int status = 0;
  const bool loaded = setupterm(term_type, null_fd, &status) == OK;
  if (loaded) use();
  TERMINAL* const taken = set_curterm(previous);
  if (taken != nullptr && taken != previous) del_curterm(taken);
  close(null_fd);
  return loaded;
}
