#!/usr/bin/env bash
# make test's last lines, after ctest's summary: each build the suite left
# out and why (a release source it could not have, no Wine), the tests
# ctest skipped, and the PipeWire runs set aside as the machine's, so that
# nothing is left out in silence. Usage: summary.sh BUILD SOURCES
# BUILD: the test tree (its ctest.xml, ctest's JUnit report, and
# set-aside.txt); SOURCES: the folder of the release sources. Its last line
# counts the tests passed, failed and skipped.
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
. "$here/scripts/third-party.sh"
build=$1 sources=$2

# The builds each release source is needed for, and what their absence costs.
windows="the Windows build and its runs (windows.*)"
sdl3="the SDL 1.2 over SDL3 and its runs (e2e_sdl3.*, wayland_sdl3.*, pipewire_sdl3.*)"
sdl2="sdl12-compat 1.2.68 from source: the runs over SDL2 take the system's libsdl1.2-compat"
declare -A needed_by=(
  [SDL-1.2.15.tar.gz]=$windows [SDL_image-1.2.12.tar.gz]=$windows
  [SDL_mixer-1.2.12.tar.gz]=$windows [libogg-1.3.5.tar.gz]=$windows
  [libvorbis-1.3.7.tar.gz]=$windows [libpng-1.6.43.tar.gz]=$windows
  [SDL3-3.4.14.tar.gz]=$sdl3 [sdl2-compat-2.32.70.tar.gz]=$sdl3
  [sdl12-compat-1.2.76.tar.gz]=$sdl3 [sdl12-compat-1.2.68.tar.gz]=$sdl2
)

# Why NAME is not in SOURCES: the fetch's words, else the check's.
why_not() {
  local why
  why=$(awk -F'\t' -v n="$1" '$1 == n { print $2 }' "$sources/unavailable.txt" 2> /dev/null)
  [ -n "$why" ] || why=$(tarball_state "$sources" "$1" 2>&1 > /dev/null | sed 's/^third-party: //')
  echo "$why"
}

declare -A out_why=()
for name in $(awk '!/^#/ && NF == 2 { print $2 }' "$third_party_sums"); do
  [ "$(tarball_state "$sources" "$name" 2> /dev/null)" = ok ] && continue
  what=${needed_by[$name]:-"nothing known"}
  out_why[$what]+="${out_why[$what]:+; }$name: $(why_not "$name")"
done
wine="the Windows runs (windows.*), the zip built all the same"
if [ -z "${out_why[$windows]:-}" ] && ! command -v wine > /dev/null; then
  out_why[$wine]="this system has no wine"
fi
left=0
for what in "$windows" "$wine" "$sdl3" "$sdl2"; do
  [ -n "${out_why[$what]:-}" ] || continue
  echo "left out: $what; ${out_why[$what]}"
  left=1
done
[ $left = 1 ] || echo "left out: nothing; every release source was there and checked"

# The tests ctest skipped, from its JUnit report.
if [ -f "$build/ctest.xml" ]; then
  skipped=$(grep -o '<testcase name="[^"]*"[^>]*status="notrun"' "$build/ctest.xml" |
              sed 's/<testcase name="\([^"]*\)".*/\1/')
  n=$(printf '%s' "$skipped" | grep -c . || true)
  if [ "$n" -gt 0 ]; then
    echo "skipped: $n test$([ "$n" = 1 ] || echo s): $(printf '%s\n' $skipped | paste -sd' ')"
  else
    echo "skipped: no test"
  fi
fi

# The PipeWire runs made again, each with the faults the machine explained.
if [ -s "$build/set-aside.txt" ]; then
  n=$(grep -c . "$build/set-aside.txt")
  echo "set aside: $n run$([ "$n" = 1 ] || echo s), $(sed 's/\t/ /' "$build/set-aside.txt" | paste -sd'|' | sed 's/|/; /g')"
else
  echo "set aside: no run"
fi

# Last, the suite's count in the plain words any reader of a test log knows,
# so that the log still ends on a test summary.
if [ -f "$build/ctest.xml" ]; then
  count() { grep -o "<testcase [^>]*status=\"$1\"" "$build/ctest.xml" | wc -l; }
  echo "tests: $(count run) passed, $(count fail) failed, $(count notrun) skipped"
fi
