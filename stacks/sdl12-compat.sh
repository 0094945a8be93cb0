#!/usr/bin/env bash
# The SDL 1.2 over SDL2 that current systems ship, for the tests to run the
# demo on beside the system's own SDL 1.2. Built from its release source when
# that is at hand (with headers and a pkg-config file, so the demo can also be
# built against it); otherwise the distribution's runtime library.
# Usage: stacks/sdl12-compat.sh BUILD_DIR SOURCE_DIR
# Leaves in BUILD_DIR/sdl12-compat/:
#   libdir  the folder holding its libSDL-1.2.so.0
#   prefix  (from source only) its install tree: include/, lib/, lib/pkgconfig/
set -euo pipefail
. "$(dirname "$0")/../scripts/third-party.sh"
release=sdl12-compat-1.2.68
out=$(mkdir -p "$1/sdl12-compat" && cd "$1/sdl12-compat" && pwd)
tarball=${2:-}/$release.tar.gz

from_source() {
  local stamp=$out/prefix/.built-from
  local sum
  sum=$(sha256sum "$tarball" | cut -d' ' -f1)
  if [ "$(cat "$stamp" 2>/dev/null)" != "$sum" ]; then
    echo "sdl12-compat: building $release from $tarball" >&2
    rm -rf "$out/src" "$out/build" "$out/prefix"
    mkdir -p "$out/src"
    tar -xzf "$tarball" -C "$out/src" --strip-components=1
    cmake -S "$out/src" -B "$out/build" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_INSTALL_PREFIX="$out/prefix" -DCMAKE_INSTALL_LIBDIR=lib \
      -DSDL12TESTS=OFF > "$out/build.log" 2>&1 &&
      cmake --build "$out/build" -j"${JOBS:-2}" >> "$out/build.log" 2>&1 &&
      cmake --install "$out/build" >> "$out/build.log" 2>&1 ||
      { echo "sdl12-compat: build failed, see $out/build.log" >&2; exit 1; }
    # SDL_image's and SDL_mixer's pkg-config files require "sdl": as on a
    # system that ships this library, that name is this library.
    ln -sf sdl12_compat.pc "$out/prefix/lib/pkgconfig/sdl.pc"
    echo "$sum" > "$stamp"
  fi
  echo "$out/prefix/lib" > "$out/libdir"
}

# Debian 12 keeps it beside the classic library; where it is the system's
# SDL 1.2 (Debian 13, Ubuntu 24.04) it sits in the usual folder.
from_system() {
  local arch dir
  arch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || echo x86_64-linux-gnu)
  for dir in /usr/lib/$arch/sdl12-compat /usr/lib/$arch; do
    if [ -e "$dir/libSDL-1.2.so.0" ] && strings "$dir/libSDL-1.2.so.0" | grep SDL12COMPAT > /dev/null; then
      rm -rf "$out/prefix"
      echo "$dir" > "$out/libdir"
      return
    fi
  done
  echo "sdl12-compat: neither $tarball nor the libsdl1.2-compat package is there" >&2
  exit 1
}

case $(tarball_state "${2:-}" "$release.tar.gz") in
  ok) from_source ;;
  missing) from_system ;;
  *) exit 1 ;;
esac
