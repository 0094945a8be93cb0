#!/usr/bin/env bash
# Remakes docs/contact-sheet.jpg from the demo's own frames: the virtual-time
# runner plays the timeline in the real run-time tree and saves the screen at
# the chosen clock readings; imagemagick tiles them.
set -euo pipefail
build=${1:-build}
moments=(1000 4500 12000 17500 21500 30000 43000 48000)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(cd "$build/run" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy VT_TIME=1700000000 \
  VT_DUMP=$(IFS=,; echo "${moments[*]}") VT_DUMP_DIR="$tmp" \
  "$PWD/../tests/seam/vt_runner" > /dev/null)
frames=()
for ms in "${moments[@]}"; do frames+=("$tmp/frame_$ms.bmp"); done
mkdir -p docs
montage "${frames[@]}" -tile 4x2 -geometry 320x240+4+4 -background '#101010' \
  -strip -quality 85 docs/contact-sheet.jpg
echo "wrote docs/contact-sheet.jpg" >&2
