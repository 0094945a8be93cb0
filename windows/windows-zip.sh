#!/usr/bin/env bash
# One Windows zip: the libraries of STACK cross-built from SOURCE_DIR, the
# demo against its SDL 1.2 in WIN_DIR/demo-STACK, packed with the native
# build's files (BUILD_DIR/run) as WIN_DIR/korpane-win64.zip (sdl3, the
# default) or WIN_DIR/korpane-win64-classic.zip (classic).
# Usage: windows/windows-zip.sh classic|sdl3 BUILD_DIR WIN_DIR SOURCE_DIR
# (JOBS jobs, 2 unless set).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -eq 4 ] || { echo "usage: $0 classic|sdl3 BUILD_DIR WIN_DIR SOURCE_DIR" >&2; exit 2; }
stack=$1 build=$2
case $stack in
  classic) name=korpane-win64-classic readme=$here/README-classic.txt ;;
  sdl3) name=korpane-win64 readme=$here/README.txt ;;
  *) echo "windows-zip: no SDL 1.2 named '$stack' (classic or sdl3)" >&2; exit 2 ;;
esac
"$here/windows-libs.sh" "$3" "$4" "$stack"
win=$(cd "$3" && pwd)
# The program links libpng itself, whose .pc names zlib's: Debian's MinGW one.
PKG_CONFIG_LIBDIR=$win/$stack/lib/pkgconfig:$win/common/lib/pkgconfig:/usr/x86_64-w64-mingw32/lib/pkgconfig \
  PKG_CONFIG_PATH='' \
  cmake -S "$here/.." -B "$win/demo-$stack" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$here/mingw-w64.cmake" > /dev/null
cmake --build "$win/demo-$stack" --target demo -j"${JOBS:-2}"
"$here/windows-package.sh" "$win" "$name" "$win/demo-$stack/run/demo.exe" "$build/run" \
  "$readme" "$win/$stack" "$win/common"
