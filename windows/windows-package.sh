#!/usr/bin/env bash
# Packs a Windows build: the executable, the DLLs it loads, the native
# build's font.png and data/, a short readme and the licences of the program
# and of each library, as OUT/NAME.zip holding the one folder NAME/.
# Usage: windows/windows-package.sh OUT NAME EXE RUN_DIR README PREFIX...
#   PREFIX  the install trees the DLLs and their licences come from, first
#           first; a tree's share/loaded-dlls names DLLs loaded by name
set -euo pipefail
out=$1 name=$2 exe=$3 run=$4 readme=$5
shift 5
prefixes=("$@")
stage=$out/$name
src=$(cd "$(dirname "$0")/.." && pwd)
for f in "$exe" "$run/font.png" "$run/data" "$readme"; do
  [ -e "$f" ] || { echo "windows-package: $f is missing" >&2; exit 1; }
done
for p in "${prefixes[@]}"; do
  [ -d "$p/share/licences" ] || { echo "windows-package: $p/share/licences is missing" >&2; exit 1; }
done
rm -rf "$stage" "$out/$name.zip"
mkdir -p "$stage"
cp "$exe" "$stage/korpane.exe"

# take DLL: copies it from the first tree that has it; false if none does
# (Windows' own: KERNEL32, msvcrt, ...) or it is there already.
todo=("$stage/korpane.exe")
take() {
  local p
  [ ! -f "$stage/$1" ] || return 1
  for p in "${prefixes[@]}"; do
    if [ -f "$p/bin/$1" ]; then
      cp "$p/bin/$1" "$stage/"
      todo+=("$stage/$1")
      return 0
    fi
  done
  return 1
}
for p in "${prefixes[@]}"; do
  for dll in $(cat "$p/share/loaded-dlls" 2> /dev/null); do
    take "$dll" || { echo "windows-package: $dll is missing from $p/bin" >&2; exit 1; }
  done
done
# The DLLs the program imports, and theirs in turn.
while [ ${#todo[@]} -gt 0 ]; do
  f=${todo[0]}
  todo=("${todo[@]:1}")
  for dll in $(x86_64-w64-mingw32-objdump -p "$f" | sed -n 's/^\s*DLL Name: //p'); do
    take "$dll" || true
  done
done
x86_64-w64-mingw32-strip "$stage"/*.dll "$stage/korpane.exe"
cp "$run/font.png" "$stage/"
cp -r "$run/data" "$stage/"
mkdir "$stage/licences"
cp "$src/LICENSE.txt" "$stage/licences/korpane.txt"
for p in "${prefixes[@]}"; do cp "$p"/share/licences/*.txt "$stage/licences/"; done
# The executable holds the toolchain's start-up code and C helpers
# (mingw-w64's runtime), whose ZPL asks for its notice beside every binary;
# the toolchain's own copyright file carries it.
crt=/usr/share/doc/mingw-w64-common/copyright
[ -f "$crt" ] || { echo "windows-package: $crt is missing (package mingw-w64-common)" >&2; exit 1; }
cp "$crt" "$stage/licences/mingw-w64-runtime.txt"
# The readme for users of the zip, kept beside this script.
cp "$readme" "$stage/README.txt"
(cd "$out" && zip -qr "$name.zip" "$name")
echo "windows-package: $out/$name.zip" >&2
