#!/usr/bin/env bash
# Cross-builds with MinGW-w64 the libraries the demo links, from their release
# sources, into one install tree: libpng, libogg, libvorbis, SDL 1.2, SDL_image
# (PNG only) and SDL_mixer (Ogg only). zlib is Debian's libz-mingw-w64-dev.
# Each library leaves a stamp (its tarball's sha256 and its configure line),
# so a second run rebuilds only a library whose source or options changed,
# and those built after it.
# Usage: windows/windows-libs.sh BUILD_DIR SOURCE_DIR
# Leaves in BUILD_DIR: prefix/ (bin/*.dll, include/, lib/pkgconfig/, the
# libraries' licences in share/licences/),
# src/ and logs/ per library.
set -euo pipefail
. "$(dirname "$0")/../scripts/third-party.sh"
host=x86_64-w64-mingw32
out=$(mkdir -p "$1" && cd "$1" && pwd)
sources=$(cd "$2" 2> /dev/null && pwd) || {
  echo "windows-libs: no library sources at '$2' (set THIRD_PARTY, see README)" >&2
  exit 1
}
prefix=$out/prefix
mkdir -p "$prefix/bin" "$prefix/lib/pkgconfig" "$prefix/include" "$out/stamps" "$out/logs"

# Only the cross tree's packages; the build machine's must not leak in.
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig
export PKG_CONFIG_PATH=
export CPPFLAGS="-I$prefix/include"
export LDFLAGS="-L$prefix/lib"
# These releases predate GCC 14, whose C front end makes errors of what they
# do with function pointer types; older compilers only warned of it.
lenient=(-Wno-error=incompatible-pointer-types -Wno-error=int-conversion
         -Wno-error=implicit-function-declaration)
export CFLAGS="-g -O2 ${lenient[*]}"
jobs=${JOBS:-2}
# Once one library is rebuilt, those after it are too: they link it.
rebuilt=no

# The make targets a library is built with; empty means all and install.
targets=

# build NAME RELEASE [configure options...]
build() {
  local name=$1 release=$2
  shift 2
  local tarball
  tarball=$(checked_tarball "$sources" "$release.tar.gz")
  local src=$out/src/$name log=$out/logs/$name.log stamp=$out/stamps/$name
  local want
  want="$(sha256sum "$tarball" | cut -d' ' -f1) $* $CFLAGS"
  if [ $rebuilt = no ] && [ "$(cat "$stamp" 2> /dev/null)" = "$want" ]; then
    return
  fi
  echo "windows-libs: building $release" >&2
  rm -rf "$src" "$stamp"
  mkdir -p "$src"
  tar -xzf "$tarball" -C "$src" --strip-components=1
  (
    cd "$src"
    # Tarballs taken from a release tag may lack the generated configure.
    if [ ! -x configure ]; then
      if [ -x autogen.sh ]; then ./autogen.sh; else autoreconf -fi; fi
    fi
    ./configure --host=$host --prefix="$prefix" "$@"
    make -j"$jobs" $targets
    make ${targets:+install-hdrs install-lib} ${targets:-install}
  ) > "$log" 2>&1 || { echo "windows-libs: $release failed, see $log" >&2; exit 1; }
  echo "$want" > "$stamp"
  rebuilt=yes
}

# Debian's zlib: its headers and import library are in the cross compiler's
# own folders; only the DLL has to travel with the program.
zlib_dll=/usr/$host/lib/zlib1.dll
[ -f "$zlib_dll" ] || { echo "windows-libs: $zlib_dll missing (libz-mingw-w64-dev)" >&2; exit 1; }
cp -u "$zlib_dll" "$prefix/bin/"

build libpng libpng-1.6.43 --disable-static --disable-tests --disable-tools
build libogg libogg-1.3.5 --disable-static
build libvorbis libvorbis-1.3.7 --disable-static --disable-docs --disable-examples \
  --disable-oggtest
build SDL SDL-1.2.15 --disable-static
build SDL_image SDL_image-1.2.12 --disable-static --disable-sdltest \
  --enable-png --disable-png-shared --disable-jpg --disable-tif --disable-webp \
  --disable-bmp --disable-gif --disable-lbm --disable-pcx --disable-pnm --disable-tga \
  --disable-xcf --disable-xpm --disable-xv
# SDL_mixer's sample players do not link (libtool puts -lmingw32 after
# SDLmain); only the library is needed.
targets="build/libSDL_mixer.la"
build SDL_mixer SDL_mixer-1.2.12 --disable-static --disable-sdltest \
  --enable-music-ogg --disable-music-ogg-shared --disable-music-midi \
  --disable-music-mod --disable-music-mp3 --disable-music-flac \
  --disable-music-cmd --disable-music-wave

# The licence texts that must travel with the DLLs, from the sources they
# were built from, one file per library; the zip takes them from here.
licences=$prefix/share/licences
mkdir -p "$licences"
licence() {
  local file=$out/src/$1/$2
  [ -s "$file" ] || { echo "windows-libs: $file is missing" >&2; exit 1; }
  cp "$file" "$licences/$3"
}
licence libpng LICENSE libpng.txt
licence libogg COPYING libogg.txt
licence libvorbis COPYING libvorbis.txt
licence SDL COPYING SDL.txt
# SDL asks for its readme to go with its run-time.
licence SDL README-SDL.txt SDL-README.txt
licence SDL_image COPYING SDL_image.txt
licence SDL_mixer COPYING SDL_mixer.txt
# zlib's licence is the opening comment of the header Debian installs with it.
sed -n '1,/\*\//p' "/usr/$host/include/zlib.h" > "$licences/zlib.txt"
