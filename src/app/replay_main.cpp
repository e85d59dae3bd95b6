// rollkit-replay TRACE: plays a trace of the program's terminal input
// (recorded with ROLLKIT_TRACE=FILE) into the program on a memory terminal,
// in the current directory, and prints the screen it ends on.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "app/trace_replay.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("Usage: rollkit-replay TRACE\n", stderr);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "rollkit-replay: %s: cannot be read\n", argv[1]);
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::string error;
  const std::optional<std::string> screen = ReplayTrace(text.str(), error);
  if (!screen) {
    std::fprintf(stderr, "rollkit-replay: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  std::fputs(screen->c_str(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
