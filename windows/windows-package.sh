#!/usr/bin/env bash
# Packs the Windows build: the executable, the DLLs it loads, the native
# build's font.png and data/, a short readme and the licences of the program
# and of each library, as OUT/korpane-win64.zip.
# Usage: windows/windows-package.sh OUT EXE PREFIX RUN_DIR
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
# The executable holds the toolchain's start-up code and C helpers
# (mingw-w64's runtime), whose ZPL asks for its notice beside every binary;
# the toolchain's own copyright file carries it.
crt=/usr/share/doc/mingw-w64-common/copyright
[ -f "$crt" ] || { echo "windows-package: $crt is missing (package mingw-w64-common)" >&2; exit 1; }
cp "$crt" "$stage/licences/mingw-w64-runtime.txt"
# The readme for users of the zip, kept beside this script.
cp "$src/windows/README.txt" "$stage/README.txt"
(cd "$out" && zip -qr "$name.zip" "$name")
echo "windows-package: $out/$name.zip" >&2
