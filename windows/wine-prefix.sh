#!/usr/bin/env bash
# Creates the Wine prefix the Windows package's tests run in, once; without
# a display, and without the .NET and HTML engines Wine would offer to fetch.
# Usage: windows/wine-prefix.sh DIR
set -euo pipefail
dir=$(mkdir -p "$1" && cd "$1" && pwd)
[ -f "$dir/system.reg" ] && exit 0
command -v wineboot > /dev/null ||
  { echo "wine-prefix: no wineboot; the wine package is not installed" >&2; exit 1; }
echo "wine-prefix: creating $dir" >&2
env -u DISPLAY WINEPREFIX="$dir" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
  wineboot -i > "$dir.log" 2>&1 || { echo "wine-prefix: wineboot failed, see $dir.log" >&2; exit 1; }
WINEPREFIX="$dir" wineserver -w
