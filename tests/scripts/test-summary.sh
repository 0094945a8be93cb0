#!/usr/bin/env bash
# make test's last lines (tests/steps/summary.sh) on made-up folders: each
# build left out with the reason of each source it lacks, the tests ctest
# skipped, the runs set aside, the count last; and the lines of a complete run.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/build" "$dir/src" "$dir/bin"
sum() { printf '%s' "$1" | sha256sum | cut -d' ' -f1; }
export THIRD_PARTY_SUMS=$dir/sums
{
  echo "$(sum a)  SDL-1.2.15.tar.gz"
  echo "$(sum b)  SDL3-3.4.14.tar.gz"
  echo "$(sum c)  sdl2-compat-2.32.70.tar.gz"
} > "$THIRD_PARTY_SUMS"
printf 'a' > "$dir/src/SDL-1.2.15.tar.gz"
printf 'x' > "$dir/src/sdl2-compat-2.32.70.tar.gz"  # not the recorded sum
printf 'SDL3-3.4.14.tar.gz\tcould not be fetched from https://example/SDL3: curl: (6) no host\n' \
  > "$dir/src/unavailable.txt"
cat > "$dir/build/ctest.xml" <<'XML'
<testsuite>
	<testcase name="e2e_sdl3.full_run" classname="e2e_sdl3.full_run" time="0" status="notrun">
		<skipped message="SKIP_RETURN_CODE=77"/>
	</testcase>
	<testcase name="e2e.full_run" classname="e2e.full_run" time="1" status="run">
	</testcase>
	<testcase name="pipewire_sdl3.pulseaudio" classname="pipewire_sdl3.pulseaudio" time="0" status="notrun">
	</testcase>
	<testcase name="e2e.quit" classname="e2e.quit" time="2" status="fail">
		<failure message="Failed"/>
	</testcase>
</testsuite>
XML
printf 'pipewire.pulse\trun 1 of 3: a jump of +23.2 ms (CPU 3 was not run for 120 ms)\n' \
  > "$dir/build/set-aside.txt"
# A wine on the PATH, so that only the sources decide.
printf '#!/bin/sh\n' > "$dir/bin/wine"
chmod +x "$dir/bin/wine"

failed=0
check() {  # what, output, a text it must hold
  if [[ $2 != *"$3"* ]]; then
    echo "FAIL $1: no '$3' in:" >&2
    echo "$2" >&2
    failed=1
  else
    echo "ok $1"
  fi
}
out=$(PATH=$dir/bin:$PATH "$here/tests/steps/summary.sh" "$dir/build" "$dir/src")
check "SDL3 left out, with each source's reason" "$out" \
  "left out: the SDL 1.2 over SDL3 and its runs (e2e_sdl3.*, wayland_sdl3.*, pipewire_sdl3.*); SDL3-3.4.14.tar.gz: could not be fetched from https://example/SDL3: curl: (6) no host; sdl2-compat-2.32.70.tar.gz: $dir/src/sdl2-compat-2.32.70.tar.gz differs"
if grep -q Windows <<< "$out"; then
  echo "FAIL Windows left out, its sources all there: $out" >&2
  failed=1
fi
check "skipped tests" "$out" "skipped: 2 tests: e2e_sdl3.full_run pipewire_sdl3.pulseaudio"
check "set aside" "$out" "set aside: 1 run, pipewire.pulse run 1 of 3: a jump of +23.2 ms"
check "the count last" "$(tail -n 1 <<< "$out")" "tests: 1 passed, 1 failed, 2 skipped"
[ "$(wc -l <<< "$out")" = 4 ] || { echo "FAIL expected four lines, got: $out" >&2; failed=1; }

# No wine: the zip is built, its runs are left out. The PATH holds the
# tools the summary uses and no wine, whatever this system has.
mkdir "$dir/tools"
for t in bash awk sed grep paste cut cat sha256sum dirname wc; do
  ln -s "$(command -v "$t")" "$dir/tools/$t"
done
out=$(PATH=$dir/tools "$here/tests/steps/summary.sh" "$dir/build" "$dir/src")
check "no wine" "$out" \
  "left out: the Windows runs (windows.*), the zip built all the same; this system has no wine"

# Everything there, nothing skipped or set aside: the lines say so.
printf 'b' > "$dir/src/SDL3-3.4.14.tar.gz"
printf 'c' > "$dir/src/sdl2-compat-2.32.70.tar.gz"
rm "$dir/build/set-aside.txt" "$dir/src/unavailable.txt"
sed -i 's/status="notrun"/status="run"/' "$dir/build/ctest.xml"
out=$(PATH=$dir/bin:$PATH "$here/tests/steps/summary.sh" "$dir/build" "$dir/src")
check "complete run" "$out" "left out: nothing; every release source was there and checked
skipped: no test
set aside: no run
tests: 3 passed, 1 failed, 0 skipped"
exit $failed
