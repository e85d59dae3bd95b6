#!/bin/sh
# Runs every shell example of the manual page ($1) and of the README ($2)
# with the built program ($3), each block of examples as one script in a
# scratch folder holding the files the examples name; a block in which a
# command fails (in a pipeline too) fails the test. The manual's examples are taken
# from the page as man shows it, so that what a reader copies is what runs.
#
# On PATH the examples find `rollkit`, which runs the commands without the
# screen as they are and the full-screen program in a tmux pane of its own,
# closing its greeting and leaving it with Alt+X (its status is the
# program's), and `lp`, which takes a raw printout of a file that exists.
#
# The README's commands that build, install or test this tree itself, or
# name a placeholder, are listed in `skipped` with the reason; one of them
# that is no longer in the README fails the test, so the list stays true.
set -u
page=$1
readme=$2
program=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
for tool in man tmux iconv bash; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing: the examples cannot be run here"
    exit 77
  fi
done
[ -x "$program" ] || { echo "FAILED: no program at $program"; exit 1; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/rollkit-examples.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
bin=$scratch/bin
work=$scratch/work
mkdir -p "$bin" "$work" "$scratch/home/rosters" "$work/classes"

skipped='git clone URL-OF-THIS-REPOSITORY rollkit && cd rollkit|a placeholder address
tools/setup|installs packages and builds this tree
tools/setup test|builds this tree and runs its tests
ctest --test-dir build -R '"'"'Group.APostedEvent'"'"'        # by name (a regular expression)|runs the tests of a build folder
./build/tests/tv/tv_tests --gtest_filter='"'"'ViewDrawing.*'"'"'|runs the tests of a build folder
tools/setup package && sudo apt-get install ./build/rollkit_1.0.0_amd64.deb|builds and installs the Debian package'

cat > "$bin/rollkit" <<WRAPPER
#!/bin/sh
case "\${1-}" in
  import|export|print|--help|-h|--version) exec "$program" "\$@" ;;
esac
sock=\$(mktemp -u "$scratch/tmux.XXXXXX")
status=\$sock.status
args=""
for a in "\$@"; do args="\$args '\$a'"; done
tmux -S "\$sock" -f /dev/null new-session -d -x 80 -y 25 -c "\$PWD" \
  "TERM=xterm-256color '$program' \$args; echo \\\$? > '\$status'"
screen() { tmux -S "\$sock" capture-pane -p -t 0 2>/dev/null; }
i=0
while [ ! -s "\$status" ] && [ \$i -lt 100 ]; do
  case "\$(screen)" in
    *"WELCOME TO THE CLASSROLLKIT"*) tmux -S "\$sock" send-keys Enter ;;
    *"File modified"*) tmux -S "\$sock" send-keys n ;;
    *"Student Name"*) tmux -S "\$sock" send-keys Escape ;;
    *"F10 Menu"*) tmux -S "\$sock" send-keys M-x ;;
  esac
  sleep 0.1
  i=\$((i + 1))
done
tmux -S "\$sock" kill-server 2>/dev/null
[ -s "\$status" ] || { echo "rollkit \$*: the full-screen program did not end" >&2; exit 124; }
exit "\$(cat "\$status")"
WRAPPER
cat > "$bin/lp" <<'LP'
#!/bin/sh
[ "$1" = -o ] && [ "$2" = raw ] && [ -s "$3" ]
LP
chmod +x "$bin/rollkit" "$bin/lp"

# The files the examples name.
printf 'Last name,First name\nAble,Ann\nBaker,Bo\n' > "$work/7a.csv"
cp "$work/7a.csv" "$work/classes/7a.csv"
printf 'Cole,Cy\n' > "$work/classes/7b.csv"
printf 'Able, Ann\nBaker, Bo\nM\303\274ller, J\303\274rgen\n' > "$work/class-list.csv"
(cd "$work" && "$program" import class-list.csv PERIOD1 >/dev/null &&
  "$program" export --dos PERIOD1 PERIOD1.TXT &&
  ROLLKIT_PRINTER=./printouts.prn "$program" print PERIOD1 >/dev/null) ||
  { echo "FAILED: the examples' files could not be made"; exit 1; }

# The blocks, one file each: the manual's .EX blocks as rendered, then the
# README's sh blocks.
marked=$scratch/marked.1
sed -e 's/^\.EX$/.EX\n@@EXAMPLE@@/' -e 's/^\.EE$/@@END@@\n.EE/' "$page" > "$marked"
MANWIDTH=200 LC_ALL=C.UTF-8 man -E UTF-8 -l "$marked" 2>/dev/null | awk -v dir="$scratch" '
  /@@EXAMPLE@@/ { n++; inside = 1; indent = -1; count = 0; next }
  /@@END@@/ {
    file = sprintf("%s/manual-%02d.sh", dir, n)
    for (i = 1; i <= count; i++) print substr(lines[i], indent + 1) > file
    close(file); inside = 0; next
  }
  inside {
    lines[++count] = $0
    match($0, /^ */)
    if ($0 != "" && (indent < 0 || RLENGTH < indent)) indent = RLENGTH
  }'
awk -v dir="$scratch" '
  /^```sh$/ { n++; inside = 1; file = sprintf("%s/readme-%02d.sh", dir, n); next }
  /^```$/ { if (inside) close(file); inside = 0; next }
  inside { print > file }' "$readme"

failures=0
# The README's lines that are not run: each must still be in the README.
echo "$skipped" | while IFS='|' read -r line why; do
  grep -qxF -- "$line" "$readme" || { echo "FAILED: the skipped line is no longer in the README: $line"; exit 1; }
done || failures=$((failures + 1))

ran=0
for block in "$scratch"/manual-*.sh "$scratch"/readme-*.sh; do
  [ -f "$block" ] || continue
  script=$block.run
  echo "$skipped" | cut -d'|' -f1 | grep -vxF -f - "$block" > "$script"
  grep -q '[^[:space:]]' "$script" || continue
  ran=$((ran + 1))
  if ! out=$(cd "$work" && HOME=$scratch/home PATH="$bin:$PATH" ROLLKIT_PRINTER="$work/printer.prn" \
    bash -e -o pipefail "$script" 2>&1 </dev/null); then
    echo "FAILED: $(basename "$block"):"
    sed 's/^/  | /' "$script"
    echo "$out" | sed 's/^/  > /'
    failures=$((failures + 1))
  fi
done
[ "$ran" -ge 10 ] || { echo "FAILED: only $ran blocks of examples were found"; failures=$((failures + 1)); }

# What the examples should have made.
expect() {
  if [ "$(cat "$work/$1" 2>/dev/null)" != "$2" ]; then
    echo "FAILED: $1 holds:"
    cat "$work/$1" 2>/dev/null
    failures=$((failures + 1))
  fi
}
expect period1.txt "$(printf 'Able, Ann\nBaker, Bo\nM\303\274ller, J\303\274rgen')"
for made in classes/7a.RST classes/7b.RST 7a.RST 7A.TXT 7a.pdf order.pdf period1.pdf names.txt; do
  [ -s "$work/$made" ] || { echo "FAILED: the examples made no $made"; failures=$((failures + 1)); }
done
[ "$failures" -eq 0 ]
