#!/usr/bin/env bash
# One of the other SDL 1.2 libraries (sdl2: over SDL2; sdl3: over sdl2-compat
# over SDL3) in BUILD_DIR, and the demo against its headers in DEMO_DIR.
# Usage: stacks/build-stack.sh sdl2|sdl3 BUILD_DIR SOURCE_DIR DEMO_DIR
# (JOBS jobs, 2 unless set).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -eq 4 ] || { echo "usage: $0 sdl2|sdl3 BUILD_DIR SOURCE_DIR DEMO_DIR" >&2; exit 2; }
stack=$1 build=$2 sources=$3 demo=$4

# The demo built into DEMO_DIR against the headers and .pc files of the
# library installed in prefix $1.
demo_against() {
  PKG_CONFIG_PATH=$1/lib/pkgconfig cmake -S "$here/.." -B "$demo" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DDEMO_TESTS=OFF -DDEMO_BENCH=OFF > /dev/null
  cmake --build "$demo" --target demo -j"${JOBS:-2}"
}

case $stack in
  # Built from source, the demo is built against it too; the system's
  # library has no headers of its own beside the classic one's.
  sdl2)
    "$here/sdl12-compat.sh" "$build" "$sources"
    [ -d "$build/sdl12-compat/prefix" ] || exit 0
    demo_against "$(cd "$build" && pwd)/sdl12-compat/prefix"
    ;;
  # Without the sources there is nothing to build, and the tests on it say
  # so and are skipped.
  sdl3)
    "$here/sdl3-stack.sh" "$build" "$sources"
    [ -s "$build/sdl3-stack/libdir" ] || exit 0
    demo_against "$(cd "$build" && pwd)/sdl3-stack/prefix"
    ;;
  *) echo "build-stack: no SDL 1.2 named '$stack' (sdl2 or sdl3)" >&2; exit 2 ;;
esac
