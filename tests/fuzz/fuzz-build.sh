#!/usr/bin/env bash
# The fuzz targets of the loading paths (fuzz_picture, fuzz_font,
# fuzz_track), built with clang and libFuzzer into FUZZ_BUILD; run-fuzz.sh
# runs them.
# Usage: tests/fuzz/fuzz-build.sh FUZZ_BUILD (JOBS jobs, 2 unless set).
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 FUZZ_BUILD" >&2; exit 2; }
CC=clang CXX=clang++ cmake -S "$(dirname "$0")/../.." -B "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDEMO_FUZZ=ON -DDEMO_TESTS=OFF -DDEMO_BENCH=OFF > /dev/null
cmake --build "$1" --target fuzz_picture fuzz_font fuzz_track -j"${JOBS:-2}"
