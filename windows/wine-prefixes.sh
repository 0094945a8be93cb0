#!/usr/bin/env bash
# The Wine prefixes the zips' runs go in, one for each zip so that their runs
# go side by side: WIN_DIR/wine (the default zip's) and WIN_DIR/wine-classic,
# made at once, each only once.
# Usage: windows/wine-prefixes.sh WIN_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -eq 1 ] || { echo "usage: $0 WIN_DIR" >&2; exit 2; }
"$here/wine-prefix.sh" "$1/wine" &
first=$!
"$here/wine-prefix.sh" "$1/wine-classic" || { wait $first; exit 1; }
wait $first
