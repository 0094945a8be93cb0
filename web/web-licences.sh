#!/usr/bin/env bash
# Puts beside the browser build in OUT the licences of what the page holds:
# the project's own, and those of the parts of Emscripten compiled into
# demo.js and demo.wasm, taken from the installed emscripten package; and
# LICENSES.txt, which says which is which and which the page links.
# Usage: web/web-licences.sh OUT
set -euo pipefail
out=$1
here=$(cd "$(dirname "$0")/.." && pwd)
root=$(em-config EMSCRIPTEN_ROOT)
doc=/usr/share/doc/emscripten/copyright
musl=$root/system/lib/libc/musl/COPYRIGHT
stb=$root/third_party/stb_image.h
apache=/usr/share/common-licenses/Apache-2.0
for f in "$doc" "$musl" "$stb" "$apache"; do
  [ -s "$f" ] || { echo "web-licences: $f is missing" >&2; exit 1; }
done
version=$(tr -d '"' < "$root/emscripten-version.txt")

# stb_image's licence: the LICENSE section of its opening comment, and in
# later releases the choice of licences at the end of the file.
stb_licence() {
  sed -n '1p' "$stb"
  echo
  sed -n '/^LICENSE/,/^\*\//p' "$stb" | sed '$d'
  sed -n '/available under 2 licenses/,/^\*\//p' "$stb" | sed '$d'
}

mkdir -p "$out/licences"
cp "$here/LICENSE.txt" "$out/licences/korpane.txt"
cp "$doc" "$out/licences/emscripten.txt"
cp "$musl" "$out/licences/musl.txt"
cp "$apache" "$out/licences/apache-2.0.txt"
stb_licence > "$out/licences/stb_image.txt"
cat > "$out/LICENSES.txt" << TXT
korpane in a web page: its licences
===================================

The program, its pictures, its font and its music are under the zlib
licence: licences/korpane.txt.

Compiled into demo.js and demo.wasm with them are these parts of
Emscripten $version, under their own licences:

- Emscripten's runtime and its SDL 1.2, SDL_image and SDL_mixer for the
  browser: the MIT licence or the University of Illinois/NCSA licence.
  licences/emscripten.txt is Debian's record of the licences of all of
  Emscripten's tree, with their texts.
- Its C library, musl: the MIT licence, licences/musl.txt.
- Its C++ library and run-time support (libc++, libc++abi, compiler-rt):
  the Apache License 2.0 with LLVM exception, licences/apache-2.0.txt;
  the exception is in licences/emscripten.txt.
- The PNG decoder, stb_image: licences/stb_image.txt.
TXT
