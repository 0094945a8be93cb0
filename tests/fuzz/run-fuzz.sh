#!/usr/bin/env bash
# Runs each fuzz target for a fixed time on its corpus, seeded from the
# generated assets, and says what it found. A crash leaves its input in
# FUZZ_DIR/crashes/ and fails the run.
# Usage: tests/fuzz/run-fuzz.sh FUZZ_BUILD RUN_DIR SECONDS [TARGET...]
# (all three targets when none is named; each seeds only its own corpus, so
# several can run at once).
set -euo pipefail
bin=$(cd "$1" && pwd)
run=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
seconds=$3
shift 3
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_picture fuzz_font fuzz_track)
out=$bin/fuzz
mkdir -p "$out/crashes"

# Seeds: the pictures and the font whole; the tracks' first 16 and 64 KiB or
# so, which keep each run short: cut where a page begins, the page before
# marked the stream's last, as the checks ask of a whole track (its checksum
# left as it was, so that the decoder drops that page alone).
seed() {
  local corpus=$out/corpus/$1
  shift
  mkdir -p "$corpus"
  [ -n "$(ls -A "$corpus")" ] && return
  local f
  for f in "$@"; do cp "$f" "$corpus/"; done
}
seed_track() {
  local corpus=$out/corpus/fuzz_track t
  [ -z "$(ls -A "$corpus" 2>/dev/null)" ] || return 0
  mkdir -p "$corpus"
  for t in "$run"/data/*.ogg; do
    head_track "$t" 16384 "$corpus/$(basename "$t" .ogg)-16k.ogg"
    head_track "$t" 65536 "$corpus/$(basename "$t" .ogg)-64k.ogg"
  done
}
head_track() {
  local pages last end flags
  pages=$(grep -obUaP 'OggS' "$1" | cut -d: -f1)
  end=$(awk -v b="$2" '$1 > b { print; exit }' <<< "$pages")
  last=$(awk -v e="$end" '$1 < e { l = $1 } END { print l }' <<< "$pages")
  head -c "$end" "$1" > "$3"
  flags=$(od -An -tu1 -j $((last + 5)) -N1 "$3")
  printf "\\$(printf %03o $((flags | 4)))" | dd of="$3" bs=1 seek=$((last + 5)) conv=notrunc status=none
}

status=0
for target in "${targets[@]}"; do
  case $target in
    fuzz_picture) seed fuzz_picture "$run"/data/*.png ;;
    fuzz_font) seed fuzz_font "$run"/font.png ;;
    fuzz_track) seed_track ;;
    *) echo "fuzz: no target named '$target'" >&2; exit 2 ;;
  esac
  log=$out/$target.log
  echo "fuzz: $target for $seconds s" >&2
  if ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    LSAN_OPTIONS=suppressions=$here/lsan.supp \
    "$bin/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
    -max_len=300000 -print_final_stats=1 -artifact_prefix="$out/crashes/$target-" \
    "$out/corpus/$target" > "$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz: $target: $runs runs, nothing found; corpus $(ls "$out/corpus/$target" | wc -l) files" >&2
  else
    echo "fuzz: $target FOUND A CRASH; its input is in $out/crashes/, the report in $log:" >&2
    grep -E "ERROR|SUMMARY|Test unit written" "$log" | head -5 >&2
    status=1
  fi
done
exit $status
