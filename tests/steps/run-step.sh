#!/usr/bin/env bash
# One build step of the suite. make test has ctest run these beside the
# real-time tests, which mostly sleep, so the steps use the CPU while the
# demos wait; the Makefile's own targets run the same steps. A step and all
# it starts (configure scripts, compilers, archivers) run at a low priority,
# so that the demos beside it keep their pace.
# Usage: tests/steps/run-step.sh STEP, STEP one of the cases below; the
# folders come from the environment (defaults as in the Makefile).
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

# The Windows libraries cross-built from their sources, the demo against an
# SDL 1.2 and a zip of it, one step for each: the classic SDL 1.2.15
# (windows), and the SDL 1.2 over SDL3 (windows_sdl3), whose zip is the
# default (windows/README.md says why).
windows() {
  windows_zip classic korpane-win64-classic windows/README-classic.txt
}

windows_sdl3() {
  windows_zip sdl3 korpane-win64 windows/README.txt
}

# windows_zip STACK NAME README: the libraries of STACK, the demo against its
# SDL 1.2, built in WIN_BUILD/demo-STACK, packed as WIN_BUILD/NAME.zip.
windows_zip() {
  local stack=$1 name=$2 readme=$3 win
  if [ ! -f "$THIRD_PARTY/SDL-1.2.15.tar.gz" ]; then
    echo "step windows: no library sources in $THIRD_PARTY, no Windows build" >&2
    exit $skip
  fi
  windows/windows-libs.sh "$WIN_BUILD" "$THIRD_PARTY" "$stack"
  win=$(cd "$WIN_BUILD" && pwd)
  # The program links libpng itself, whose .pc names zlib's: Debian's MinGW one.
  PKG_CONFIG_LIBDIR=$win/$stack/lib/pkgconfig:$win/common/lib/pkgconfig:/usr/x86_64-w64-mingw32/lib/pkgconfig \
    PKG_CONFIG_PATH='' \
    cmake -S . -B "$win/demo-$stack" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$src/windows/mingw-w64.cmake" > /dev/null
  cmake --build "$win/demo-$stack" --target demo -j"$JOBS"
  windows/windows-package.sh "$win" "$name" "$win/demo-$stack/run/demo.exe" "$BUILD/run" \
    "$readme" "$win/$stack" "$win/common"
}

wine_prefix() {
  if ! command -v wine > /dev/null; then
    echo "step wine_prefix: wine is not installed, no Windows runs" >&2
    exit $skip
  fi
  # One for each zip, so that their runs go side by side; made at once.
  windows/wine-prefix.sh "$WIN_BUILD/wine" &
  local first=$!
  windows/wine-prefix.sh "$WIN_BUILD/wine-classic" || { wait $first; exit 1; }
  wait $first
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

# The fuzz targets of the loading paths, built with clang and libFuzzer.
fuzz_build() {
  CC=clang CXX=clang++ cmake -S . -B "$FUZZ_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DDEMO_FUZZ=ON -DDEMO_TESTS=OFF -DDEMO_BENCH=OFF > /dev/null
  cmake --build "$FUZZ_BUILD" --target fuzz_picture fuzz_font fuzz_track -j"$JOBS"
}

fuzz() {
  tests/fuzz/run-fuzz.sh "$FUZZ_BUILD" "$BUILD/run" "$FUZZ_TEST_SECONDS" "$@"
}

case ${1:-} in
  sdl2) stacks/build-stack.sh sdl2 "$BUILD" "$THIRD_PARTY" "$SDL2_BUILD" ;;
  sdl3) stacks/build-stack.sh sdl3 "$BUILD" "$THIRD_PARTY" "$SDL3_BUILD" ;;
  web) web/web-build.sh "$BUILD" "$WEB_BUILD" ;;
  windows | windows_sdl3 | wine_prefix | asan | fuzz_build) "$1" ;;
  fuzz) shift; fuzz "$@" ;;
  dist) packaging/make-dist.sh "$BUILD" ;;
  package) packaging/make-package.sh "$BUILD" ;;
  video) video/make-video.sh "$BUILD" ;;
  *) echo "run-step: no step named '${1:-}'" >&2; exit 2 ;;
esac
