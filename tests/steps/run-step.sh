#!/usr/bin/env bash
# One build step of the suite. make test has ctest run these beside the
# real-time tests, which mostly sleep, so the steps use the CPU while the
# demos wait. Each calls its target's recipe (stacks/, web/, windows/,
# tests/fuzz/, packaging/, video/), as the Makefile's targets do. A step and
# all it starts (configure scripts, compilers, archivers) run at a low
# priority, so that the demos beside it keep their pace.
# Usage: tests/steps/run-step.sh STEP [ARG...], STEP one of the cases below;
# the folders come from the environment (defaults as in the Makefile).
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
cd "$src"
BUILD=${BUILD:-build}
ASAN_BUILD=${ASAN_BUILD:-build-asan}
FUZZ_BUILD=${FUZZ_BUILD:-build-fuzz}
SDL2_BUILD=${SDL2_BUILD:-build-sdl2}
SDL3_BUILD=${SDL3_BUILD:-build-sdl3}
WIN_BUILD=${WIN_BUILD:-build-win}
WEB_BUILD=${WEB_BUILD:-build-web}
THIRD_PARTY=${THIRD_PARTY:-../shared/third_party}
FUZZ_TEST_SECONDS=${FUZZ_TEST_SECONDS:-60}
JOBS=${JOBS:-2}
export JOBS
# ctest's exit code for a skipped test.
skip=77
renice -n 15 -p $$ > /dev/null

# A Windows step with nothing to build from, or to run on, is a skip.
windows_zip() {
  if [ ! -f "$THIRD_PARTY/SDL-1.2.15.tar.gz" ]; then
    echo "step windows: no library sources in $THIRD_PARTY, no Windows build" >&2
    exit $skip
  fi
  windows/windows-zip.sh "$1" "$BUILD" "$WIN_BUILD" "$THIRD_PARTY"
}

wine_prefix() {
  if ! command -v wine > /dev/null; then
    echo "step wine_prefix: wine is not installed, no Windows runs" >&2
    exit $skip
  fi
  windows/wine-prefixes.sh "$WIN_BUILD"
}

# The in-process and virtual-time tests once more under AddressSanitizer and
# UndefinedBehaviorSanitizer.
asan() {
  # -O1, as the sanitizers' own guides advise: at -O0 the sound analysis's
  # tests took two minutes each.
  cmake -S . -B "$ASAN_BUILD" -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" \
    "-DCMAKE_C_FLAGS_DEBUG=-g -O1" -DDEMO_SANITIZE=ON -DDEMO_TESTS=ON > /dev/null
  cmake --build "$ASAN_BUILD" --target in_process_tests -j"$JOBS"
  cd "$ASAN_BUILD"
  ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest -L 'unit|vt' -j"$JOBS" --output-on-failure
}

case ${1:-} in
  sdl2) stacks/build-stack.sh sdl2 "$BUILD" "$THIRD_PARTY" "$SDL2_BUILD" ;;
  sdl3) stacks/build-stack.sh sdl3 "$BUILD" "$THIRD_PARTY" "$SDL3_BUILD" ;;
  web) web/web-build.sh "$BUILD" "$WEB_BUILD" ;;
  # The classic zip, then the default one over SDL3 (windows/README.md says
  # why it is the default), each a step of its own.
  windows) windows_zip classic ;;
  windows_sdl3) windows_zip sdl3 ;;
  wine_prefix) wine_prefix ;;
  asan) asan ;;
  fuzz_build) tests/fuzz/fuzz-build.sh "$FUZZ_BUILD" ;;
  fuzz) shift; tests/fuzz/run-fuzz.sh "$FUZZ_BUILD" "$BUILD/run" "$FUZZ_TEST_SECONDS" "$@" ;;
  dist) packaging/make-dist.sh "$BUILD" ;;
  package) packaging/make-package.sh "$BUILD" ;;
  video) video/make-video.sh "$BUILD" ;;
  *) echo "run-step: no step named '${1:-}'" >&2; exit 2 ;;
esac
