#!/usr/bin/env bash
# Renders the demo to BUILD_DIR/video/: korpane.mkv, lossless (H.264 in RGB
# at quantiser 0, and FLAC; 640x480 at 25 frames per second), and korpane-1080p.mp4 for upload sites
# (H.264 and AAC, the frame scaled to 1440x1080 with sharp edges, pillarboxed
# to 1920x1080, each frame shown twice for 50 per second). The renderer feeds
# one ffmpeg through two named pipes; nothing big is written but the videos.
# Usage: video/make-video.sh BUILD_DIR [OUT_DIR]   (OUT_DIR: BUILD_DIR/video)
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
render=$build/video/video_render
run=$build/run
out=${2:-$build/video}
mkdir -p "$out"
out=$(cd "$out" && pwd)
for f in "$render" "$run/font.png" "$run/data/pilvikuja.ogg"; do
  [ -e "$f" ] || { echo "make-video: $f is missing (build the video_render target)" >&2; exit 1; }
done
command -v ffmpeg > /dev/null || { echo "make-video: ffmpeg is missing (scripts/install-deps.sh video)" >&2; exit 1; }

pipes=$(mktemp -d "$out/pipes.XXXXXX")
encoder=
renderer=
# One blocked opening its pipe never sees the signals the other would get.
cleanup() {
  local pid
  for pid in $encoder $renderer; do
    kill -KILL "$pid" 2> /dev/null || continue
    wait "$pid" 2> /dev/null || true
  done
  rm -rf "$pipes" "$out/korpane.mkv.part" "$out/korpane-1080p.mp4.part"
}
trap cleanup EXIT
mkfifo "$pipes/frames" "$pipes/sound"

# The screen's 32-bit pixels are B, G, R and an unused byte in memory.
# Written under temporary names, so that a failed render leaves no video.
# Both inputs are raw with their formats given: nothing to probe. Probing
# the sound for seconds (as later ffmpeg releases do) would wait on frames
# the renderer holds back until the frames pipe is read.
ffmpeg -hide_banner -loglevel error -nostdin -y \
  -thread_queue_size 64 -probesize 32 -analyzeduration 0 \
  -f rawvideo -pix_fmt bgr0 -video_size 640x480 -framerate 25 -i "$pipes/frames" \
  -thread_queue_size 1024 -probesize 32 -analyzeduration 0 \
  -f s16le -ar 44100 -ac 2 -i "$pipes/sound" \
  -map 0:v -map 1:a -c:v libx264rgb -qp 0 -preset ultrafast -c:a flac \
  -fflags +bitexact -f matroska "$out/korpane.mkv.part" \
  -map 0:v -map 1:a \
  -vf "scale=1440:1080:flags=neighbor,pad=1920:1080:240:0:black,scale=out_color_matrix=bt709:out_range=tv,format=yuv420p,fps=50" \
  -c:v libx264 -preset ultrafast -crf 18 -color_primaries bt709 -color_trc bt709 \
  -colorspace bt709 -c:a aac -b:a 192k -movflags +faststart \
  -f mp4 "$out/korpane-1080p.mp4.part" &
encoder=$!

# The demo's own standard output (its frame-rate reports) is not the video's.
(cd "$run" && VIDEO_FRAMES="$pipes/frames" VIDEO_SOUND="$pipes/sound" exec "$render" > /dev/null) &
renderer=$!

# Whichever ends first with an error takes the other down: neither would
# ever finish alone.
declare -A name=(["$encoder"]=ffmpeg ["$renderer"]=$render)
while [ -n "$encoder$renderer" ]; do
  status=0
  wait -n -p ended $encoder $renderer || status=$?
  if [ "$status" -ne 0 ]; then
    echo "make-video: ${name[$ended]} failed (status $status)" >&2
    exit 1
  fi
  if [ "$ended" = "$encoder" ]; then encoder=; else renderer=; fi
done
mv "$out/korpane.mkv.part" "$out/korpane.mkv"
mv "$out/korpane-1080p.mp4.part" "$out/korpane-1080p.mp4"
echo "make-video: wrote $out/korpane.mkv and $out/korpane-1080p.mp4" >&2
