#!/bin/sh
# Makes the Debian package of the build tree $1 (project version $2) in a
# scratch folder, unpacks it there and checks what a user gets: the file
# name, the control fields, the files, and an unpacked program that runs and
# still carries its resource data.
set -u
build=$1
version=$2
for tool in dpkg-shlibdeps file; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing (packages dpkg-dev and file): no package can be made here"
    exit 77
  fi
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

arch=$(dpkg --print-architecture)
deb="$scratch/rollkit_${version}_${arch}.deb"
if ! (cd "$scratch" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch" >cpack.log 2>&1); then
  cat "$scratch/cpack.log"
  fail "cpack -G DEB"
  exit 1
fi
[ -f "$deb" ] || { fail "no $deb; made: $(ls "$scratch")"; exit 1; }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = rollkit ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
# Computed from the program: each library it links, with the lowest version
# its symbols need (a hand-written list would rarely carry those).
depends=$(field Depends)
for library in libc6 libncursesw6 libutf8proc2; do
  echo "$depends" | grep -Eq "(^|, )$library \(>= [^)]+\)" || fail "Depends lacks $library with a version: $depends"
done

dpkg-deb -x "$deb" "$scratch/root" || fail "dpkg-deb -x"
program="$scratch/root/usr/bin/rollkit"
[ -x "$program" ] || fail "no executable /usr/bin/rollkit"
manual="$scratch/root/usr/share/man/man1/rollkit.1.gz"
gzip -t "$manual" 2>/dev/null || fail "no gzip-compressed /usr/share/man/man1/rollkit.1.gz"
others=$(cd "$scratch/root" && find . -type f ! -path ./usr/bin/rollkit ! -path ./usr/share/man/man1/rollkit.1.gz)
[ -z "$others" ] || fail "files besides the program and its manual: $others"

out=$("$program" --version 2>&1)
[ "$out" = "rollkit $version" ] || fail "rollkit --version printed: $out"
# Without a terminal the program stops for that reason alone, after it has
# read its resource data: the packaging kept that data whole.
err=$("$program" </dev/null 2>&1 >/dev/null)
code=$?
[ "$code" -eq 1 ] || fail "without a terminal the exit code is $code"
case "$err" in
  *resource*) fail "the unpacked program lost its resource data: $err" ;;
  "rollkit: "*) ;;
  *) fail "without a terminal it said: $err" ;;
esac

[ "$failures" -eq 0 ] || exit 1
echo "rollkit_${version}_${arch}.deb: $(field Depends)"
