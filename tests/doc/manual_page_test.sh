#!/bin/sh
# Formats the manual page $1 as man shows it and with every warning of groff
# turned on, and reads its NAME line as the manual's index does; any warning
# fails the test and is shown.
set -u
page=$1
for tool in man lexgrog groff; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing (packages man-db and groff-base): the manual page cannot be checked here"
    exit 77
  fi
done
failures=0
check() {
  what=$1
  shift
  warnings=$("$@" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    echo "FAILED: $what:"
    echo "$warnings"
    failures=$((failures + 1))
  fi
}
# As a reader sees it in an 80-column terminal.
check "man --warnings" env MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l "$page"
# Every warning groff has, line breaking and missing characters included.
check "groff -ww" groff -k -man -Tutf8 -ww -z "$page"
check "groff -ww, 80 columns" groff -k -man -Tutf8 -ww -z -rLL=78n "$page"

index=$(lexgrog "$page" 2>&1)
case "$index" in
  *'"rollkit - '*) ;;
  *)
    echo "FAILED: lexgrog does not read the NAME line: $index"
    failures=$((failures + 1))
    ;;
esac
[ "$failures" -eq 0 ]
