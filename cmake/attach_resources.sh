#!/bin/sh
# Writes the program: the executable image ($1) with the resource data ($2)
# behind it, to $3, replacing it in one step.
set -e
cat "$1" "$2" > "$3.tmp"
chmod 755 "$3.tmp"
mv "$3.tmp" "$3"
