#!/usr/bin/env bash
# tools/check-layers on a small tree of its own: a tree that follows the
# layers passes, and each kind of fault is reported with its file and line.
set -euo pipefail
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/src/{text,tv/core,tv/terminal,tv,host,roster}
printf '#include "text/cp437.h"\n#include "tv/core/event.h"\n#include <curses.h>\n' >"$tree/src/tv/terminal/terminal.h"
printf '#include "tv/terminal/terminal.h"\n#include "host/clock.h"\n' >"$tree/src/roster/window.cpp"
printf 'target_link_libraries(tv_terminal PUBLIC tv_core text)\n' >"$tree/src/tv/terminal/CMakeLists.txt"
if ! out=$("$check" "$tree" 2>&1); then
  echo "a tree that follows the layers failed:"
  echo "$out"
  exit 1
fi

printf '#include "tv/view.h"\n' >>"$tree/src/tv/terminal/terminal.h"
printf '#include <iconv.h>\n' >"$tree/src/host/clock.cpp"
printf '#include "tv/terminal/terminal.h"\n#include "host/clock.h"\n#include <sys/acl.h>\n' >"$tree/src/roster/window.cpp"
printf 'target_link_libraries(text PUBLIC host)\n' >"$tree/src/text/CMakeLists.txt"
if out=$("$check" "$tree" 2>&1); then
  echo "faults against the layers passed:"
  echo "$out"
  exit 1
fi
status=0
for expected in \
  "src/tv/terminal/terminal.h:4: tv_terminal includes tv/view.h of tv" \
  "src/host/clock.cpp:1: host includes <iconv.h>, which only text may use" \
  "src/roster/window.cpp:3: roster includes <sys/acl.h>, which only host may use" \
  "src/text/CMakeLists.txt:1: text links host"; do
  if ! grep -qF "$expected" <<<"$out"; then
    echo "missing from the report: $expected"
    status=1
  fi
done
[ "$status" -eq 0 ] || echo "$out"
exit "$status"
