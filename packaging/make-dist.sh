#!/usr/bin/env bash
# Packs the built demo as BUILD/korpane-linux-x86_64.tar.gz: one folder with
# the program, its font and data, a launcher, a readme, its licence and a
# screenshot.
# Usage: make-dist.sh [BUILD]
set -euo pipefail
build=${1:-build}
src=$(cd "$(dirname "$0")/.." && pwd)
run=$build/run
for f in "$run/demo" "$run/font.png" "$run/data"; do
  [ -e "$f" ] || { echo "make-dist: $f is missing; build first (make build)" >&2; exit 1; }
done

stage=$build/dist
tree=$stage/korpane
rm -rf "$stage"
umask 022
mkdir -p "$tree/data"
# Debug information is of no use to whoever unpacks this; it is half the file.
strip --strip-unneeded -o "$tree/demo" "$run/demo"
install -m 0755 "$src/packaging/launcher.sh" "$tree/korpane"
install -m 0644 "$run/font.png" "$tree/"
install -m 0644 "$run"/data/* "$tree/data/"
install -m 0644 "$src/packaging/README.txt" "$tree/README.txt"
install -m 0644 "$src/LICENSE.txt" "$tree/LICENSE.txt"
install -m 0644 "$src/docs/contact-sheet.jpg" "$tree/screenshot.jpg"

# The same bytes from the same files: fixed owner, order and times.
stamp=$(git -C "$src" log -1 --format=%ct 2> /dev/null || echo 0)
out=$build/korpane-linux-x86_64.tar.gz
tar -C "$stage" --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$stamp" \
  -cf - korpane | gzip -9n > "$out"
echo "wrote $out" >&2
