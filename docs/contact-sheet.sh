#!/usr/bin/env bash
# Makes the README's contact sheet from the demo's own frames: the virtual-time
# runner plays the timeline in the real run-time tree and saves the screen at
# the chosen clock readings; imagemagick tiles them.
# Usage: docs/contact-sheet.sh RUNNER RUN_DIR OUTPUT.jpg (the build's docs target).
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 RUNNER RUN_DIR OUTPUT.jpg" >&2; exit 2; }
runner=$(readlink -f "$1")
run_dir=$2
output=$3
moments=(1000 4500 12000 17500 21500 30000 43000 48000)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(cd "$run_dir" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy VT_TIME=1700000000 \
  VT_DUMP=$(IFS=,; echo "${moments[*]}") VT_DUMP_DIR="$tmp" "$runner" > /dev/null)
frames=()
for ms in "${moments[@]}"; do frames+=("$tmp/frame_$ms.bmp"); done
mkdir -p "$(dirname "$output")"
montage "${frames[@]}" -tile 4x2 -geometry 320x240+4+4 -background '#101010' \
  -strip -quality 85 "$output"
echo "wrote $output" >&2
