#include "tv/terminal/capability.h"

#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>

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
