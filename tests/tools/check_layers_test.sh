#!/usr/bin/env bash
# tools/check-layers on a copy of the tree with one fault of each kind
# planted: each must be reported with its file and line, or its link.
set -euo pipefail
check=$1
source_dir=$2
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
cp -r "$source_dir/CMakeLists.txt" "$source_dir/cmake" "$source_dir/src" "$source_dir/doc" "$tree/"

# 1. An include against the layers.
printf '#include "tv/view.h"\n' >>"$tree/src/tv/terminal/terminal.h"
# 2. A system header outside the library that owns it.
printf '#include <iconv.h>\n' >>"$tree/src/host/clock.cpp"
printf '#include <sys/acl.h>\n' >>"$tree/src/roster/roster_window.cpp"
# 3. An include that climbs out of its library with "..".
printf '#include "../host/clock.h"\n' >>"$tree/src/text/cp437.cpp"
# 4. An include of a header of a library that the layers allow but that is
# not linked.
sed -i 's/target_link_libraries(cli PUBLIC roster_model sheet print host text)/target_link_libraries(cli PUBLIC roster_model sheet host text)/' \
  "$tree/src/cli/CMakeLists.txt"
# 5. A link written over two lines, which closes a cycle.
printf 'target_link_libraries(text\n  PUBLIC host)\n' >>"$tree/src/text/CMakeLists.txt"
# And a system library linked PUBLIC where nothing above needs it.
sed -i 's/target_link_libraries(tv_terminal PRIVATE PkgConfig::NCURSESW)/target_link_libraries(tv_terminal PUBLIC PkgConfig::NCURSESW)/' \
  "$tree/src/tv/terminal/CMakeLists.txt"

if out=$("$check" "$tree" 2>&1); then
  echo "faults against the layers passed:"
  echo "$out"
  exit 1
fi
status=0
lines() { grep -c '' "$1"; }
for expected in \
  "src/tv/terminal/terminal.h:$(lines "$tree/src/tv/terminal/terminal.h"): tv_terminal includes tv/view.h of tv, against the layers" \
  "src/host/clock.cpp:$(lines "$tree/src/host/clock.cpp"): host includes <iconv.h>, which only text may use" \
  "src/roster/roster_window.cpp:$(lines "$tree/src/roster/roster_window.cpp"): roster includes <sys/acl.h>, which only host may use" \
  "src/text/cp437.cpp:$(lines "$tree/src/text/cp437.cpp"): the include \"../host/clock.h\" climbs out" \
  "src/cli/command_line.cpp:$(grep -n '#include "print/order_form.h"' "$tree/src/cli/command_line.cpp" | cut -d: -f1): cli includes print/order_form.h of print, which cli does not link" \
  "link: text links host, against the layers" \
  "link: a cycle: " \
  "link: tv_terminal links PkgConfig::NCURSESW PUBLIC"; do
  if ! grep -qF "$expected" <<<"$out"; then
    echo "missing from the report: $expected"
    status=1
  fi
done
[ "$status" -eq 0 ] || echo "$out"
exit "$status"
