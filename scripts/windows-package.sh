#!/usr/bin/env bash
# Packs the Windows build: the executable, the DLLs it loads, the native
# build's font.png and data/, a short readme and the licences of the program
# and of each library, as OUT/korpane-win64.zip.
# Usage: scripts/windows-package.sh OUT EXE PREFIX RUN_DIR
set -euo pipefail
out=$1 exe=$2 prefix=$3 run=$4
name=korpane-win64
stage=$out/$name
src=$(cd "$(dirname "$0")/.." && pwd)
for f in "$exe" "$run/font.png" "$run/data" "$prefix/share/licences"; do
  [ -e "$f" ] || { echo "windows-package: $f is missing" >&2; exit 1; }
done
rm -rf "$stage" "$out/$name.zip"
mkdir -p "$stage"
cp "$exe" "$stage/korpane.exe"
# The DLLs the program imports, and theirs in turn, found in the install tree;
# Windows' own (KERNEL32, msvcrt, ...) are not there and stay out.
todo=("$stage/korpane.exe")
while [ ${#todo[@]} -gt 0 ]; do
  f=${todo[0]}
  todo=("${todo[@]:1}")
  for dll in $(x86_64-w64-mingw32-objdump -p "$f" | sed -n 's/^\s*DLL Name: //p'); do
    if [ -f "$prefix/bin/$dll" ] && [ ! -f "$stage/$dll" ]; then
      cp "$prefix/bin/$dll" "$stage/"
      todo+=("$stage/$dll")
    fi
  done
done
x86_64-w64-mingw32-strip "$stage"/*.dll "$stage/korpane.exe"
cp "$run/font.png" "$stage/"
cp -r "$run/data" "$stage/"
mkdir "$stage/licences"
cp "$src/LICENSE.txt" "$stage/licences/korpane.txt"
cp "$prefix"/share/licences/*.txt "$stage/licences/"
cat > "$stage/README.txt" << 'TXT'
korpane - a 50-second audiovisual demo

Run korpane.exe from this folder; it needs font.png and data\ beside it.
It runs full-screen at 640 x 480 and ends by itself after 50 seconds;
Escape or closing the window ends it sooner.

Its output goes to stdout.txt in this folder (a frame-rate count each
second, and the seconds during the reveal); problems, such as a missing
picture or no sound device, go to stderr.txt. Either file is deleted at
exit when it is empty.

The DLLs are SDL 1.2.15, SDL_image 1.2.12 (with libpng 1.6.43 and zlib)
and SDL_mixer 1.2.12 (with libogg 1.3.5 and libvorbis 1.3.7), built from
their release sources. SDL is under the GNU LGPL 2.1, the others under
the zlib, libpng and BSD licences; each DLL may be replaced by another
build of the same release. SDL's source is the tag release-1.2.15 of
https://github.com/libsdl-org/SDL-1.2.

The program, its pictures, its font and its music are under the zlib
licence. The licences folder holds that licence (korpane.txt) and the
licence text of each library, named after it.
TXT
(cd "$out" && zip -qr "$name.zip" "$name")
echo "windows-package: $out/$name.zip" >&2
