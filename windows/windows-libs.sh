#!/usr/bin/env bash
# Cross-builds with MinGW-w64 the libraries the demo links, from their release
# sources, for one of the two zips: libpng, libogg and libvorbis into common/
# (shared by both, built once); then an SDL 1.2 with an SDL_image (PNG only)
# and an SDL_mixer (Ogg only) built against it: the classic SDL 1.2.15 into
# classic/, or sdl12-compat over sdl2-compat over SDL3 (CMake) into sdl3/.
# zlib is Debian's libz-mingw-w64-dev. Each library leaves a stamp (its
# tarball's sha256, its options and, for an SDL's, common/'s), so a second
# run rebuilds only a library whose source or options changed, and those
# built on it.
# Usage: windows/windows-libs.sh BUILD_DIR SOURCE_DIR STACK, STACK classic or
# sdl3
# Leaves in BUILD_DIR: common/ and STACK/ (bin/*.dll, include/,
# lib/pkgconfig/, the libraries' licences in share/licences/; sdl3/ also
# share/loaded-dlls, the DLLs its SDL.dll loads by name), src/ and logs/ per
# library.
set -euo pipefail
. "$(dirname "$0")/../scripts/third-party.sh"
host=x86_64-w64-mingw32
here=$(cd "$(dirname "$0")" && pwd)
out=$(mkdir -p "$1" && cd "$1" && pwd)
sources=$(cd "$2" 2> /dev/null && pwd) || {
  echo "windows-libs: no library sources at '$2' (set THIRD_PARTY, see README)" >&2
  exit 1
}
stack=${3:-}
case $stack in
  classic | sdl3) ;;
  *) echo "windows-libs: no SDL 1.2 named '$stack' (classic or sdl3)" >&2; exit 2 ;;
esac
common=$out/common
mkdir -p "$out/stamps" "$out/logs"
# What an SDL's libraries are built on: common/'s stamps, once it is built.
below=
# These releases predate GCC 14, whose C front end makes errors of what they
# do with function pointer types; older compilers only warned of it.
lenient=(-Wno-error=incompatible-pointer-types -Wno-error=int-conversion
         -Wno-error=implicit-function-declaration)
export CFLAGS="-g -O2 ${lenient[*]}"
jobs=${JOBS:-2}
# Once one library is rebuilt, those after it on the same stack are too:
# they link it.
rebuilt=no

# The tree the next libraries go into, and what they see besides it; only the
# cross trees' packages, the build machine's must not leak in. Each SDL 1.2
# has its own tree: libtool would take the first libSDL.la it finds on the
# search path, whichever SDL it belongs to.
into() {
  prefix=$1
  mkdir -p "$prefix/bin" "$prefix/lib/pkgconfig" "$prefix/include" "$prefix/share/licences"
  local trees=("$prefix")
  [ "$prefix" = "$common" ] || trees+=("$common")
  PKG_CONFIG_LIBDIR=$(printf '%s/lib/pkgconfig:' "${trees[@]}")
  CPPFLAGS=$(printf -- '-I%s/include ' "${trees[@]}")
  LDFLAGS=$(printf -- '-L%s/lib ' "${trees[@]}")
  export PKG_CONFIG_LIBDIR=${PKG_CONFIG_LIBDIR%:} PKG_CONFIG_PATH='' CPPFLAGS LDFLAGS
}

# The make targets a library is built with; empty means all and install.
targets=

# started NAME TARBALL WANT: true when NAME must be built afresh (its stamp
# differs, or a library below it was rebuilt); then its source is unpacked.
started() {
  local name=$1 tarball=$2 want=$3
  local src=$out/src/$name stamp=$out/stamps/$name
  if [ $rebuilt = no ] && [ "$(cat "$stamp" 2> /dev/null)" = "$want" ]; then
    return 1
  fi
  echo "windows-libs: building $name" >&2
  rm -rf "$src" "$stamp"
  mkdir -p "$src"
  tar -xzf "$tarball" -C "$src" --strip-components=1
}

finished() {
  echo "$2" > "$out/stamps/$1"
  rebuilt=yes
}

# build NAME RELEASE [configure options...]: an autotools release.
build() {
  local name=$1 release=$2
  shift 2
  local tarball want
  tarball=$(checked_tarball "$sources" "$release.tar.gz")
  want="$(sha256sum "$tarball" | cut -d' ' -f1) $prefix $* $CFLAGS $below"
  started "$name" "$tarball" "$want" || return 0
  (
    cd "$out/src/$name"
    # Tarballs taken from a release tag may lack the generated configure.
    if [ ! -x configure ]; then
      if [ -x autogen.sh ]; then ./autogen.sh; else autoreconf -fi; fi
    fi
    ./configure --host=$host --prefix="$prefix" "$@"
    make -j"$jobs" $targets
    make ${targets:+install-hdrs install-lib} ${targets:-install}
  ) > "$out/logs/$name.log" 2>&1 ||
    { echo "windows-libs: $release failed, see $out/logs/$name.log" >&2; exit 1; }
  finished "$name" "$want"
}

# build_cmake NAME RELEASE [cmake options...]: a CMake release, against what
# is already in the tree.
build_cmake() {
  local name=$1 release=$2
  shift 2
  local tarball want src=$out/src/$name
  tarball=$(checked_tarball "$sources" "$release.tar.gz")
  want="$(sha256sum "$tarball" | cut -d' ' -f1) $prefix $* $CFLAGS $below"
  started "$name" "$tarball" "$want" || return 0
  {
    cmake -S "$src" -B "$src/build" -DCMAKE_TOOLCHAIN_FILE="$here/mingw-w64.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib \
      -DCMAKE_PREFIX_PATH="$prefix" "$@" &&
      cmake --build "$src/build" -j"$jobs" && cmake --install "$src/build"
  } > "$out/logs/$name.log" 2>&1 ||
    { echo "windows-libs: $release failed, see $out/logs/$name.log" >&2; exit 1; }
  finished "$name" "$want"
}

# licence NAME FILE AS: FILE of NAME's source, as AS in the tree's licences;
# the zips take them from there, one file per library.
licence() {
  local file=$out/src/$1/$2
  [ -s "$file" ] || { echo "windows-libs: $file is missing" >&2; exit 1; }
  cp "$file" "$prefix/share/licences/$3"
}

# SDL_image and SDL_mixer on the SDL 1.2 of the current tree; TAG- names
# their sources and stamps.
image_and_mixer() {
  local tag=$1
  build "$tag-SDL_image" SDL_image-1.2.12 --disable-static --disable-sdltest \
    --enable-png --disable-png-shared --disable-jpg --disable-tif --disable-webp \
    --disable-bmp --disable-gif --disable-lbm --disable-pcx --disable-pnm --disable-tga \
    --disable-xcf --disable-xpm --disable-xv
  # SDL_mixer's sample players do not link (libtool puts -lmingw32 after
  # SDLmain); only the library is needed.
  targets="build/libSDL_mixer.la"
  build "$tag-SDL_mixer" SDL_mixer-1.2.12 --disable-static --disable-sdltest \
    --enable-music-ogg --disable-music-ogg-shared --disable-music-midi \
    --disable-music-mod --disable-music-mp3 --disable-music-flac \
    --disable-music-cmd --disable-music-wave
  targets=
  licence "$tag-SDL_image" COPYING SDL_image.txt
  licence "$tag-SDL_mixer" COPYING SDL_mixer.txt
}

# Debian's zlib: its headers and import library are in the cross compiler's
# own folders; only the DLL has to travel with the program.
into "$common"
zlib_dll=/usr/$host/lib/zlib1.dll
[ -f "$zlib_dll" ] || { echo "windows-libs: $zlib_dll missing (libz-mingw-w64-dev)" >&2; exit 1; }
cp -u "$zlib_dll" "$common/bin/"
build libpng libpng-1.6.43 --disable-static --disable-tests --disable-tools
build libogg libogg-1.3.5 --disable-static
build libvorbis libvorbis-1.3.7 --disable-static --disable-docs --disable-examples \
  --disable-oggtest
licence libpng LICENSE libpng.txt
licence libogg COPYING libogg.txt
licence libvorbis COPYING libvorbis.txt
# zlib's licence is the opening comment of the header Debian installs with it.
sed -n '1,/\*\//p' "/usr/$host/include/zlib.h" > "$common/share/licences/zlib.txt"
below=$(cat "$out"/stamps/lib{png,ogg,vorbis} | sha256sum | cut -d' ' -f1)
rebuilt=no

classic() {
  build SDL SDL-1.2.15 --disable-static
  image_and_mixer classic
  licence SDL COPYING SDL.txt
  # SDL asks for its readme to go with its run-time.
  licence SDL README-SDL.txt SDL-README.txt
}

# SDL3 with the Windows back ends a desktop uses (its window and GDI
# framebuffer, Direct3D 9 and 11 and OpenGL renderers, WASAPI and DirectSound);
# the GPU API, Vulkan, Direct3D 12, cameras and HID devices are left out, which
# the SDL 1.2 API never reaches, with the tests and examples, to keep the
# build short.
sdl3() {
  build_cmake SDL3 SDL3-3.4.14 -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TESTS=OFF \
    -DSDL_TEST_LIBRARY=OFF -DSDL_EXAMPLES=OFF -DSDL_INSTALL_DOCS=OFF -DSDL_INSTALL_CPACK=OFF \
    -DSDL_GPU=OFF -DSDL_VULKAN=OFF -DSDL_RENDER_D3D12=OFF -DSDL_CAMERA=OFF -DSDL_HIDAPI=OFF
  build_cmake sdl2-compat sdl2-compat-2.32.70 -DSDL2COMPAT_TESTS=OFF \
    -DSDL2COMPAT_INSTALL_CPACK=OFF
  build_cmake sdl12-compat sdl12-compat-1.2.76 -DSDL12TESTS=OFF
  # SDL_image's and SDL_mixer's configure ask pkg-config for "sdl": here
  # that is this SDL 1.2.
  ln -sf sdl12_compat.pc "$prefix/lib/pkgconfig/sdl.pc"
  image_and_mixer sdl3
  licence SDL3 LICENSE.txt SDL3.txt
  licence sdl2-compat LICENSE.txt sdl2-compat.txt
  licence sdl12-compat LICENSE.txt sdl12-compat.txt
  # SDL.dll loads SDL2.dll by name at run time, and that SDL3.dll: neither
  # is among the imports the zip follows.
  echo SDL2.dll SDL3.dll > "$prefix/share/loaded-dlls"
}

into "$out/$stack"
$stack
