#!/usr/bin/env bash
# Each package carries the licences of what is in it: the project's own and
# those of the libraries it bundles. Usage: check-licences.sh KIND PACKAGE,
# KIND one of dist (the archive), package (PACKAGE: the build folder holding
# the one .deb), windows (the zip over SDL3), windows-classic (the zip over
# SDL 1.2.15) or web (the browser build's folder).
set -euo pipefail
kind=$1
package=$2

# kind, file inside the package, text that one of its lines must hold.
rows=$(cat << 'ROWS'
dist	korpane/LICENSE.txt	Copyright (c) 2026 The korpane developers
dist	korpane/LICENSE.txt	This notice may not be removed or altered from any source distribution.
dist	korpane/README.txt	bundles none of them
package	usr/share/doc/korpane/copyright	Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
package	usr/share/doc/korpane/copyright	Copyright: 2026 The korpane developers
package	usr/share/doc/korpane/copyright	License: Zlib
package	usr/share/doc/korpane/copyright	This notice may not be removed or altered from any source distribution.
windows	korpane-win64/licences/korpane.txt	Copyright (c) 2026 The korpane developers
windows	korpane-win64/licences/SDL3.txt	Permission is granted to anyone to use this software for any purpose,
windows	korpane-win64/licences/SDL3.txt	This notice may not be removed or altered from any source distribution.
windows	korpane-win64/licences/sdl2-compat.txt	Permission is granted to anyone to use this software for any purpose,
windows	korpane-win64/licences/sdl2-compat.txt	This notice may not be removed or altered from any source distribution.
windows	korpane-win64/licences/sdl12-compat.txt	Permission is granted to anyone to use this software for any purpose,
windows	korpane-win64/licences/sdl12-compat.txt	This notice may not be removed or altered from any source distribution.
windows	korpane-win64/licences/SDL_image.txt	SDL_image:  An example image loading library for use with SDL
windows	korpane-win64/licences/SDL_mixer.txt	SDL_mixer:  An audio mixer library based on the SDL library
windows	korpane-win64/licences/libpng.txt	PNG Reference Library License version 2
windows	korpane-win64/licences/zlib.txt	Jean-loup Gailly and Mark Adler
windows	korpane-win64/licences/libogg.txt	Xiph.org Foundation
windows	korpane-win64/licences/libogg.txt	Redistributions in binary form must reproduce the above copyright
windows	korpane-win64/licences/libvorbis.txt	Xiph.org Foundation
windows	korpane-win64/licences/libvorbis.txt	Redistributions in binary form must reproduce the above copyright
windows	korpane-win64/licences/mingw-w64-runtime.txt	License: ZPL-2.1
windows	korpane-win64/licences/mingw-w64-runtime.txt	Redistributions in binary form must reproduce the accompanying
windows	korpane-win64/README.txt	The licences folder holds
windows-classic	korpane-win64-classic/licences/korpane.txt	Copyright (c) 2026 The korpane developers
windows-classic	korpane-win64-classic/licences/SDL.txt	GNU LESSER GENERAL PUBLIC LICENSE
windows-classic	korpane-win64-classic/licences/SDL.txt	Version 2.1, February 1999
windows-classic	korpane-win64-classic/licences/SDL-README.txt	Please distribute this file with the SDL runtime environment
windows-classic	korpane-win64-classic/licences/SDL_image.txt	SDL_image:  An example image loading library for use with SDL
windows-classic	korpane-win64-classic/licences/SDL_mixer.txt	SDL_mixer:  An audio mixer library based on the SDL library
windows-classic	korpane-win64-classic/licences/libpng.txt	PNG Reference Library License version 2
windows-classic	korpane-win64-classic/licences/zlib.txt	Jean-loup Gailly and Mark Adler
windows-classic	korpane-win64-classic/licences/libogg.txt	Xiph.org Foundation
windows-classic	korpane-win64-classic/licences/libogg.txt	Redistributions in binary form must reproduce the above copyright
windows-classic	korpane-win64-classic/licences/libvorbis.txt	Xiph.org Foundation
windows-classic	korpane-win64-classic/licences/libvorbis.txt	Redistributions in binary form must reproduce the above copyright
windows-classic	korpane-win64-classic/licences/mingw-w64-runtime.txt	License: ZPL-2.1
windows-classic	korpane-win64-classic/licences/mingw-w64-runtime.txt	Redistributions in binary form must reproduce the accompanying
windows-classic	korpane-win64-classic/README.txt	The licences folder holds
web	index.html	href="LICENSES.txt"
web	LICENSES.txt	licences/korpane.txt
web	licences/korpane.txt	Copyright (c) 2026 The korpane developers
web	licences/emscripten.txt	The Emscripten Authors
web	licences/emscripten.txt	University of Illinois/NCSA Open Source License
web	licences/emscripten.txt	Apache License v2.0 with LLVM Exceptions
web	licences/musl.txt	musl as a whole is licensed under the following standard MIT license
web	licences/apache-2.0.txt	Version 2.0, January 2004
web	licences/stb_image.txt	stb_image
web	licences/stb_image.txt	public domain
ROWS
)

[ -e "$package" ] || { echo "check-licences: $package is missing" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The package's files under $root; the web build is a folder already.
root=$tmp
case $kind in
  dist) tar -C "$tmp" -xzf "$package" ;;
  package)
    debs=("$package"/korpane_*.deb)
    if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
      echo "check-licences: want one $package/korpane_*.deb; run make package" >&2
      exit 1
    fi
    dpkg-deb -x "${debs[0]}" "$tmp" ;;
  windows | windows-classic) unzip -q "$package" -d "$tmp" ;;
  web) root=$package ;;
  *) echo "check-licences: no kind '$kind' (dist, package, windows, windows-classic, web)" >&2; exit 2 ;;
esac

failed=0
checked=0
while IFS=$'\t' read -r k file text; do
  [ "$k" = "$kind" ] || continue
  checked=$((checked + 1))
  if [ ! -s "$root/$file" ]; then
    echo "check-licences: $kind has no $file" >&2
    failed=1
  elif ! grep -F -- "$text" "$root/$file" > /dev/null; then
    echo "check-licences: $kind's $file has no line with '$text'" >&2
    failed=1
  fi
done <<< "$rows"
echo "check-licences: $checked lines looked for in $kind, $package" >&2
exit $failed
