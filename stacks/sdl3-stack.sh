#!/usr/bin/env bash
# The newest systems' SDL 1.2: sdl12-compat over sdl2-compat (the SDL2 API
# over SDL3) over SDL3, each built from its release source, for the tests to
# run the demo on beside the other two libraries. Each layer is kept until its
# source, or a layer below it, changes.
# Usage: stacks/sdl3-stack.sh BUILD_DIR SOURCE_DIR
# Leaves in BUILD_DIR/sdl3-stack/:
#   libdir   the three lib folders, top first, as LD_LIBRARY_PATH takes them;
#            empty when a source is missing, and "missing" then says which
#   prefix   the top layer's install tree: include/, lib/, lib/pkgconfig/
set -euo pipefail
. "$(dirname "$0")/../scripts/third-party.sh"
sdl3=SDL3-3.4.14
sdl2=sdl2-compat-2.32.70
sdl12=sdl12-compat-1.2.76
out=$(mkdir -p "$1/sdl3-stack" && cd "$1/sdl3-stack" && pwd)
src=${2:-}

# SDL3 with the back ends a desktop needs (X11, Wayland, PipeWire,
# PulseAudio) beside the built-in dummy, disk and offscreen ones; the others,
# the tests and the examples are left out to keep the build short.
sdl3_options=(-DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TESTS=OFF -DSDL_TEST_LIBRARY=OFF
  -DSDL_EXAMPLES=OFF -DSDL_INSTALL_DOCS=OFF -DSDL_INSTALL_CPACK=OFF
  -DSDL_X11=ON -DSDL_WAYLAND=ON -DSDL_PIPEWIRE=ON -DSDL_PULSEAUDIO=ON
  -DSDL_ALSA=OFF -DSDL_JACK=OFF -DSDL_SNDIO=OFF -DSDL_OSS=OFF -DSDL_KMSDRM=OFF
  -DSDL_DISKAUDIO=ON -DSDL_DUMMYAUDIO=ON -DSDL_DUMMYVIDEO=ON -DSDL_OFFSCREEN=ON)
sdl2_options=(-DSDL2COMPAT_TESTS=OFF -DSDL2COMPAT_INSTALL_CPACK=OFF)
sdl12_options=(-DSDL12TESTS=OFF)

# Fixes made upstream after a release, applied to it: patches/NAME-*.patch.
patches=$(cd "$(dirname "$0")/patches" && pwd)

# build_layer NAME BELOW OPTION...: NAME's release, with its patches, built
# into $out/NAME/prefix against the prefix of BELOW (none for SDL3). Its stamp
# holds the tarball's and the patches' sha256, the options and the stamp
# below, so a rebuilt lower layer rebuilds this one.
build_layer() {
  local name=$1 below=$2
  shift 2
  local dir=$out/$name tarball=$src/$name.tar.gz
  local stamp=$dir/prefix/.built-from want p
  local fixes=("$patches/$name"-*.patch)
  [ -e "${fixes[0]}" ] || fixes=()
  want="$(cat "$tarball" ${fixes[@]+"${fixes[@]}"} | sha256sum | cut -d' ' -f1) $*"
  [ -z "$below" ] || want="$want | $(cat "$out/$below/prefix/.built-from")"
  [ "$(cat "$stamp" 2>/dev/null)" != "$want" ] || return 0
  echo "sdl3-stack: building $name from $tarball" >&2
  rm -rf "$dir"
  mkdir -p "$dir/src"
  tar -xzf "$tarball" -C "$dir/src" --strip-components=1
  for p in ${fixes[@]+"${fixes[@]}"}; do
    patch -d "$dir/src" -p1 --quiet < "$p" ||
      { echo "sdl3-stack: $p does not apply to $name" >&2; exit 1; }
  done
  cmake -S "$dir/src" -B "$dir/build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$dir/prefix" -DCMAKE_INSTALL_LIBDIR=lib \
    ${below:+-DCMAKE_PREFIX_PATH="$out/$below/prefix"} "$@" > "$dir/build.log" 2>&1 &&
    cmake --build "$dir/build" -j"${JOBS:-2}" >> "$dir/build.log" 2>&1 &&
    cmake --install "$dir/build" >> "$dir/build.log" 2>&1 ||
    { echo "sdl3-stack: $name failed to build, see $dir/build.log" >&2; exit 1; }
  echo "$want" > "$stamp"
}

rm -f "$out/missing"
for name in $sdl3 $sdl2 $sdl12; do
  case $(tarball_state "$src" "$name.tar.gz") in
    ok) ;;
    missing)
      echo "no $name.tar.gz in $src" > "$out/missing"
      : > "$out/libdir"
      exit 0
      ;;
    *) exit 1 ;;
  esac
done
build_layer $sdl3 "" "${sdl3_options[@]}"
build_layer $sdl2 $sdl3 "${sdl2_options[@]}"
build_layer $sdl12 $sdl2 "${sdl12_options[@]}"
# SDL_image's and SDL_mixer's pkg-config files require "sdl": as on a system
# that ships this library, that name is this library.
ln -sf sdl12_compat.pc "$out/$sdl12/prefix/lib/pkgconfig/sdl.pc"
ln -sfn "$sdl12/prefix" "$out/prefix"
echo "$out/$sdl12/prefix/lib:$out/$sdl2/prefix/lib:$out/$sdl3/prefix/lib" > "$out/libdir"
