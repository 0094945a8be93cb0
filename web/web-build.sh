#!/usr/bin/env bash
# The browser version: the demo's sources through CMake's Emscripten support
# into WEB_DIR, with the files the native build made in BUILD_DIR/run.
# Usage: web/web-build.sh BUILD_DIR WEB_DIR (JOBS jobs, 2 unless set).
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 BUILD_DIR WEB_DIR" >&2; exit 2; }
run=$(cd "$1/run" 2> /dev/null && pwd) ||
  { echo "web-build: no $1/run; the native build makes it first" >&2; exit 1; }
emcmake cmake -S "$(dirname "$0")/.." -B "$2" -DDEMO_WEB_RUN_DIR="$run" > /dev/null
cmake --build "$2" -j"${JOBS:-2}"
