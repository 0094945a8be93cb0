#!/usr/bin/env bash
# Builds the browser version into OUT: the demo's sources compiled with
# Emscripten to demo.js and demo.wasm, its files from RUN (font.png, data/)
# packed into demo.data under the same paths, and the page. Usage:
# web-build.sh OUT RUN
set -euo pipefail
out=$1
run=$2
here=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$out"
out=$(cd "$out" && pwd)
run=$(cd "$run" && pwd)

# emcc's JavaScript tools find Debian's acorn here.
export NODE_PATH=/usr/share/nodejs

# Debian ships Emscripten's system libraries prebuilt in a frozen cache. Only
# where that lacks one the link needs does emcc build them (minutes) into a
# cache of the build folder's own; an empty EM_FROZEN_CACHE lets it fill that.
own_cache() {
  export EM_CACHE="$out/em-cache" EM_FROZEN_CACHE=
}
[ -d "$out/em-cache" ] && own_cache

sources=(main.cpp fps_limiter.cpp font.cpp kommando.cpp vorlak.cpp asset_check.cpp)
objs=()
mkdir -p "$out/obj"
for s in "${sources[@]/#/src/}" web/sdl_web.cpp; do
  o="$out/obj/$(basename "${s%.cpp}").o"
  if [ ! -e "$o" ] || [ "$here/$s" -nt "$o" ] || [ "$here/web/sdl_web.h" -nt "$o" ] ||
     [ -n "$(find "$here/src" -name '*.h' -newer "$o")" ]; then
    em++ -std=c++17 -O2 -Wall -Wextra -sUSE_SDL=1 -include "$here/web/sdl_web.h" \
      -c "$here/$s" -o "$o"
  fi
  objs+=("$o")
done

# Emscripten's own SDL 1.2 (later releases ask for it by name); Asyncify
# lets SDL_Delay hand the frame back to the browser (named as a sleeping
# import: later releases no longer list it among their own); stb_image
# decodes the pictures as they are loaded, before the first frame. The
# stack is 1 MiB: the file reader's 64 KiB buffer alone fills the 64 KiB that
# releases since 3.1.27 give by default (TOTAL_STACK, the older name, is
# the one every release takes). The page calls main itself, on the click,
# once everything has loaded.
link() {
  em++ -O2 "${objs[@]}" -o "$out/demo.js" \
    -sUSE_SDL=1 -sASYNCIFY -sSTB_IMAGE=1 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864 \
    -sEXIT_RUNTIME=1 -sEXPORTED_RUNTIME_METHODS=callMain \
    -sTOTAL_STACK=1048576 -sASYNCIFY_IMPORTS=SDL_Delay \
    --js-library "$here/web/library_web.js" \
    --preload-file "$run/font.png@font.png" --preload-file "$run/data@data"
}
if link 2> "$out/link.log"; then
  cat "$out/link.log" >&2
elif [ -z "${EM_CACHE:-}" ] && grep -q -i 'frozen' "$out/link.log"; then
  echo "web-build: the packaged Emscripten cache lacks a library; building it into $out/em-cache" >&2
  own_cache
  link
else
  cat "$out/link.log" >&2
  exit 1
fi
cp "$here/web/index.html" "$out/index.html"
# The licences of what the page holds, beside it.
"$here/scripts/web-licences.sh" "$out"
