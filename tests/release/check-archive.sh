#!/usr/bin/env bash
# The archive as a user meets it: unpacked, write-protected, its contents
# complete, and the whole timeline played by starting its launcher from
# another folder. Usage: check-archive.sh ARCHIVE E2E_TESTS
set -euo pipefail
archive=$1
e2e=$2
[ -f "$archive" ] || { echo "check-archive: $archive is missing; run make dist" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'chmod -R u+w "$tmp"; rm -rf "$tmp"' EXIT
tar -C "$tmp" -xzf "$archive"
tree=$tmp/korpane
failed=0
fail() { echo "check-archive: $*" >&2; failed=1; }

for f in korpane demo; do
  [ -x "$tree/$f" ] || fail "$f is missing or not executable"
done
for f in font.png README.txt LICENSE.txt screenshot.jpg data/mmh.png data/arrow.png \
  data/swastika.png data/riimu.png data/vorlak.png data/hautakivi.png data/velmon_hautakivi.png \
  data/pilvikuja.ogg data/viking_rastuvo.ogg; do
  [ -s "$tree/$f" ] || fail "$f is missing or empty"
done
extra=$(cd "$tmp" && find korpane -mindepth 1 -maxdepth 1 \
  ! -name korpane ! -name demo ! -name font.png ! -name data ! -name README.txt \
  ! -name LICENSE.txt ! -name screenshot.jpg)
[ -z "$extra" ] || fail "unexpected files: $extra"
# What the readme must tell: how to run it, the libraries by system, how to
# end it, and whose the assets are.
for word in ./korpane libsdl1.2debian libsdl-image1.2 libsdl-mixer1.2 "dnf install" \
  Escape Credits; do
  grep -F -- "$word" "$tree/README.txt" > /dev/null || fail "README.txt does not mention $word"
done
[ "$(head -c 2 "$tree/screenshot.jpg" | od -An -tx1 | tr -d ' ')" = ffd8 ] ||
  fail "screenshot.jpg is not a JPEG"
[ $failed -eq 0 ] || exit 1

chmod -R a-w "$tree"
elsewhere=$tmp/elsewhere
mkdir "$elsewhere"
E2E_DEMO=$tree/korpane E2E_RUN_DIR=$tree E2E_CWD=$elsewhere \
  "$e2e" --gtest_filter='FullRun.*'
