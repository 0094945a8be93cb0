#!/usr/bin/env bash
# Measures the demo against its floors and prints one table: frame work
# in-process, then start-up, peak memory and pacing of whole processes; each
# on the system's SDL 1.2 and, beside it, on the SDL 1.2 over SDL2 and on the
# one over SDL2 over SDL3.
# Usage: bench/run-bench.sh BUILD_DIR [SDL2_LIBDIR [SDL3_LIBDIRS]]
#   SDL2_LIBDIR  the folder of the SDL 1.2 over SDL2 (default: the one named in
#                BUILD_DIR/sdl12-compat/libdir); "" leaves its column empty
#   SDL3_LIBDIRS the three lib folders of the SDL 1.2 over SDL3, as a search
#                path (default: BUILD_DIR/sdl3-stack/libdir); "" the same
#   BENCH_REPS  start-up runs of each kind (default 7)
#   BENCH_SOUND_RUNS  runs of the demo through PipeWire for the audio-video
#               offset (default 3); 0 leaves its rows out
#   BENCH_TREE  run-time tree with font.png and data/ (default BUILD_DIR/run)
#   BENCH_WAYLAND_SECONDS  the quiet runs in the headless sway are timed for
#               the CPU time a frame from 3 s after their launch to this
#               (default 15: the opening, the dearest frames; at most 18,
#               before the reveal's seconds lines)
#   BENCH_KEEP  set: keep the raw logs and say where they are
#   BENCH_WIN_BUILD  make windows's folder: its two zips' rows under Wine
#               follow the table (bench/wine-bench.sh); unset or without the
#               zips, they are left out
#   BENCH_WINE_RUNS  whole runs of each zip under Wine (default 1)
# The video's render (video/make-video.sh) is timed once, on the system's library.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
sdl2_libdir=${2-$(cat "$build/sdl12-compat/libdir" 2>/dev/null || true)}
sdl3_libdirs=${3-$(cat "$build/sdl3-stack/libdir" 2>/dev/null || true)}
demo=$build/run/demo
run=${BENCH_TREE:-$build/run}
bin=$build/bench
reps=${BENCH_REPS:-7}
sound_runs=${BENCH_SOUND_RUNS:-3}
tracks=(data/pilvikuja.ogg data/viking_rastuvo.ogg)
top=$(mktemp -d /tmp/demo-bench-XXXXXX)
if [ -n "${BENCH_KEEP:-}" ]; then
  trap 'echo "bench: raw logs in $top" >&2' EXIT
else
  trap 'rm -rf "$top"' EXIT
fi
# Set for each library in turn: its logs, its results, its environment.
work=
results=
libenv=()

die() {
  echo "bench: $*" >&2
  [ -s "$work/err" ] && sed 's/^/  /' "$work/err" >&2
  exit 1
}

check_setup() {
  local f
  for f in font.png data/mmh.png data/arrow.png data/swastika.png data/riimu.png \
    data/vorlak.png data/hautakivi.png data/velmon_hautakivi.png "${tracks[@]}"; do
    [ -f "$run/$f" ] || die "$run/$f is missing (build the assets target)"
  done
  for f in "$demo" "$bin"/{bench_frames,startup_probe,pacing_probe,bare_probe,av_offset} \
    "$build/video/video_render"; do
    [ -x "$f" ] || die "$f is missing (build with DEMO_BENCH=ON)"
  done
  for f in /usr/bin/time xvfb-run oggdec ffmpeg dbus-run-session pipewire wireplumber \
    pipewire-pulse pactl; do
    command -v "$f" > /dev/null || die "$f is missing (scripts/install-deps.sh)"
  done
}

say() { echo "$1 $2" >> "$results"; }
# In a subshell: the library's environment for what follows.
lib_exports() { [ ${#libenv[@]} -eq 0 ] || export "${libenv[@]}"; }
now_us() { echo "${EPOCHREALTIME/./}"; }

# NAME_n, NAME_min, NAME_max, NAME_median and NAME_p99 of the numbers on stdin.
stats() {
  sort -n | awk -v name="$1" '{ v[NR] = $1 }
    END { p = int(0.99 * NR); if (p < 0.99 * NR) p++
          print name "_n", NR; print name "_min", v[1]; print name "_max", v[NR]
          print name "_median", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
          print name "_p99", v[p] }' >> "$results"
}

# Frame work: Google Benchmark on the simulated clock; medians of 5 runs, the
# runs of all benchmarks interleaved so that drift hits them alike.
measure_frames() {
  echo "bench: frame work (in-process)..." >&2
  (cd "$run" && env "${libenv[@]}" "$bin/bench_frames" --run_dir="$run" --benchmark_repetitions=5 \
    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
    --benchmark_min_time=0.2 --benchmark_out="$work/frames.csv" --benchmark_out_format=csv \
    > /dev/null 2>> "$work/err") || die "bench_frames failed"
  # "BM_Name/arg_median",iterations,real_time,cpu_time,unit,...: wall time in ns
  awk -F, 'BEGIN { ns["ns"] = 1; ns["us"] = 1e3; ns["ms"] = 1e6; ns["s"] = 1e9 }
    $1 ~ /_median"$/ { n = $1; gsub(/"|_median|BM_|\/phase_ms:/, "", n); print "frame_" n, $3 * ns[$5] }' \
    "$work/frames.csv" >> "$results"
  (cd "$run" && env "${libenv[@]}" "$bin/bench_frames" --run_dir="$run" --floor > "$work/floor.txt" 2>> "$work/err") ||
    die "bench_frames --floor failed"
  grep '^floor_' "$work/floor.txt" >> "$results"
}

first_flip_us() {
  local t0 flip
  t0=$(now_us)
  flip=$(cd "$run" && env "${libenv[@]}" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$bin/startup_probe" 2>> "$work/err" |
    sed -n 's/^first_flip_us //p')
  [ -n "$flip" ] || die "startup_probe never flipped"
  echo $((flip - t0))
}

wall_us() {
  local t0 t1
  t0=$(now_us)
  (cd "$run" && lib_exports && "$@") > /dev/null 2>> "$work/err" || die "$* failed"
  t1=$(now_us)
  echo $((t1 - t0))
}

decode_tracks() { oggdec -Q -o /dev/null "${tracks[0]}" && oggdec -Q -o /dev/null "${tracks[1]}"; }

# Start-up against decoding both tracks whole, alternated run by run.
measure_startup() {
  echo "bench: start-up, $reps runs each..." >&2
  local i
  for ((i = 0; i < reps; i++)); do
    first_flip_us >> "$work/startup"
    wall_us decode_tracks >> "$work/decode"
    wall_us "$bin/bare_probe" >> "$work/bare"
  done
  stats startup_us < "$work/startup"
  stats decode_us < "$work/decode"
  stats bare_us < "$work/bare"
  env "${libenv[@]}" /usr/bin/time -f %M "$bin/bare_probe" 2>> "$work/bare_rss"
  say bare_rss_kb "$(tail -1 "$work/bare_rss")"
}

# Start-up on a desktop: an X server of 1920x1080 with a window manager, as a
# viewer has, where the library over SDL2 makes its window and renderer.
measure_desktop_startup() {
  echo "bench: start-up on a virtual desktop, $reps runs..." >&2
  local script='openbox > /dev/null 2>&1 & wm=$!
    fc-cache
    for i in $(seq 200); do xprop -root _NET_WORKAREA 2>/dev/null | grep -q " = " && break; sleep 0.05; done
    for i in $(seq "$1"); do
      t0=${EPOCHREALTIME/./}
      flip=$(SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$2" | sed -n "s/^first_flip_us //p")
      echo $((flip - t0))
    done
    kill $wm'
  (cd "$run" && lib_exports && env -u SDL_VIDEODRIVER \
    xvfb-run -a -s "-screen 0 1920x1080x24" bash -c "$script" - "$reps" "$bin/startup_probe") \
    > "$work/startup_x11" 2>> "$work/err" || die "the desktop start-up runs failed"
  stats startup_x11_us < "$work/startup_x11"
}

# Which SDL 1.2 the demo loads: the classic library, or the one over SDL2
# (over SDL3 when that SDL2 is sdl2-compat, which loads libSDL3) and its release.
library_name() {
  local lib sdl2 dir below=SDL2
  lib=$(cd "$run" && lib_exports && ldd "$demo" | awk '/libSDL-1.2.so.0/ { print $3 }')
  if ! strings "$lib" | grep SDL12COMPAT > /dev/null; then
    echo classic
    return
  fi
  # It loads libSDL2 by name at run time: the first on the search path.
  sdl2=$(ldconfig -p | awk '/libSDL2-2.0.so.0 .*x86-64/ && !found { print $NF; found = 1 }')
  local IFS=:
  for dir in ${libenv[0]:+${libenv[0]#LD_LIBRARY_PATH=}}; do
    [ -e "$dir/libSDL2-2.0.so.0" ] && { sdl2=$dir/libSDL2-2.0.so.0; break; }
  done
  strings "$sdl2" | grep 'libSDL3\.so' > /dev/null && below=SDL3
  echo "over_${below}_$(readlink -f "$lib" | sed 's/.*\.so\.//')"
}

# A full run of the real demo for its peak resident size, beside a full run of
# the pacing probe under a virtual X server.
measure_runs() {
  echo "bench: two full runs (memory, pacing under Xvfb), about a minute..." >&2
  (cd "$run" && env "${libenv[@]}" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    /usr/bin/time -v -o "$work/time.txt" "$demo" > /dev/null 2>> "$work/err") &
  local memory_run=$!
  (cd "$run" && env -u SDL_VIDEODRIVER "${libenv[@]}" SDL_AUDIODRIVER=dummy \
    xvfb-run -a -s "-screen 0 640x480x24" "$bin/pacing_probe" > "$work/pacing.txt" 2>> "$work/err") ||
    die "pacing run failed"
  wait "$memory_run" || die "memory run failed"
  say peak_rss_kb "$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")"
  summarise_pacing
}

# Lines between a pass's end ("@pass") and the next pass's poll are the
# shell's frame-rate reports; the first pass holds the start-up and is left out.
summarise_pacing() {
  awk -v dir="$work" '/^@poll/ { after = 0; next }
    /^@pass/ { after = 1
               if (++n > 1) { print $2 > (dir "/pass_ms"); print $3 > (dir "/pass_us"); print $4 > (dir "/work_us") }
               next }
    after && /^[0-9]+$/ { print > (dir "/reports") }' "$work/pacing.txt"
  [ -s "$work/pass_ms" ] && [ -s "$work/reports" ] || die "the pacing run logged no passes"
  say reports "$(wc -l < "$work/reports")"
  say report_first "$(head -1 "$work/reports")"
  tail -n +2 "$work/reports" | stats report
  local what
  for what in pass_ms pass_us work_us; do stats "$what" < "$work/$what"; done
}

# The demo in a headless sway at 1920x1080 (software rendering, XWayland),
# as a viewer's Wayland desktop runs it: at normal priority; the compositor
# raised where this script may raise it, as desktops raise theirs. sway
# refuses root: as root the session and the demo run as "nobody", on copies
# of the tree, the program and the library folders that it can read.
wl_user=()
wl_setup() {
  [ -n "${wl_dir:-}" ] && return 0
  local f
  for f in sway Xwayland setpriv; do
    command -v "$f" > /dev/null || { echo "bench: $f is missing; no Wayland rows" >&2; return 1; }
  done
  wl_dir=$top/wl
  mkdir -p "$wl_dir/tree" "$wl_dir/lib"
  chmod 755 "$top" "$wl_dir"
  cp -a "$run/." "$wl_dir/tree/"
  cp "$demo" "$wl_dir/tree/demo-under-test"
  cp "$bin/pacing_probe" "$wl_dir/tree/pacing-probe"
  [ "$(id -u)" -ne 0 ] || wl_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  # The session's two cores: the first two this script may use.
  wl_cpus=$(awk '/^Cpus_allowed_list/ { print $2 }' /proc/self/status |
    awk -F, '{ n = 0; for (i = 1; i <= NF && n < 2; i++) { split($i, r, "-"); if (r[2] == "") r[2] = r[1]
               for (c = r[1]; c <= r[2] && n < 2; c++) { out = out (n ? "," : "") c; n++ } } print out }')
  mkdir -p /tmp/.X11-unix && chmod 1777 /tmp/.X11-unix
}

# The library folders of $libenv, copied for the session's user: a search path.
wl_libs() {
  local dir i=0 path= IFS=:
  for dir in ${libenv[0]:+${libenv[0]#LD_LIBRARY_PATH=}}; do
    i=$((i + 1))
    mkdir -p "$wl_dir/lib/$1/$i" && cp -a "$dir/." "$wl_dir/lib/$1/$i/"
    path=${path:+$path:}$wl_dir/lib/$1/$i
  done
  chmod -R a+rX "$wl_dir"
  echo "$path"
}

# A fresh headless sway (a compositor that has just shown a full-screen
# window may lay out the next one at its old size); what its clients need
# in $wl_env.
wl_start() {
  wl_run=$(mktemp -d "$wl_dir/session-XXXXXX")
  chmod 755 "$wl_run"
  mkdir -m 700 "$wl_run/runtime"
  [ ${#wl_user[@]} -eq 0 ] || chown nobody:nogroup "$wl_run/runtime"
  printf '%s\n' "output HEADLESS-1 resolution 1920x1080 position 0 0" "xwayland force" \
    "default_border none" "exec env > $wl_run/runtime/env.part && mv $wl_run/runtime/env.part $wl_run/runtime/env" \
    > "$wl_run/config"
  chmod 644 "$wl_run/config"
  local raise=()
  [ "$(id -u)" -ne 0 ] || raise=(nice -n -10)
  XDG_RUNTIME_DIR=$wl_run/runtime HOME=$wl_run/runtime WLR_BACKENDS=headless WLR_RENDERER=pixman \
    WLR_LIBINPUT_NO_DEVICES=1 WLR_HEADLESS_OUTPUTS=1 taskset -c "$wl_cpus" "${raise[@]}" \
    "${wl_user[@]}" sway -c "$wl_run/config" > "$wl_run/sway.log" 2>&1 &
  wl_sway=$!
  local i
  for i in $(seq 200); do [ -s "$wl_run/runtime/env" ] && break; sleep 0.1; done
  [ -s "$wl_run/runtime/env" ] || die "sway did not start: $(tail -3 "$wl_run/sway.log")"
  wl_env=(XDG_RUNTIME_DIR="$wl_run/runtime" HOME="$wl_run/runtime"
    $(grep -E '^(WAYLAND_DISPLAY|DISPLAY)=' "$wl_run/runtime/env"))
}

wl_stop() {
  kill "$wl_sway" 2> /dev/null || true
  wait "$wl_sway" 2> /dev/null || true
}

# utime + stime of sway and its XWayland (not its child: started through a
# second fork), in clock ticks.
compositor_ticks() {
  local pid sum=0 display
  display=$(printf '%s\n' "${wl_env[@]}" | sed -n 's/^DISPLAY=//p')
  for pid in "$wl_sway" $(pgrep -f "^Xwayland $display "); do
    sum=$((sum + $(awk '{ print $14 + $15 }' "/proc/$pid/stat" 2> /dev/null || echo 0)))
  done
  echo "$sum"
}

# utime + stime of one process, in clock ticks.
ticks_of() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2> /dev/null || echo 0; }

# The frames the demo has reported so far (line-buffered output).
frames_so_far() { awk '/^[0-9]+$/ { n += $1 } END { print n + 0 }' "$1"; }

# The program $2 of the tree on driver $1 in the current session, on its two
# cores, at normal priority; $wl_prog its process.
wl_launch() {
  (cd "$wl_dir/tree" && exec env -u LD_PRELOAD "${wl_env[@]}" LD_LIBRARY_PATH="$3" \
    SDL_VIDEODRIVER="$1" SDL_AUDIODRIVER=dummy taskset -c "$wl_cpus" "${wl_user[@]}" \
    stdbuf -oL "$wl_dir/tree/$2") > "$wl_run/out" 2> "$wl_run/err" &
  wl_prog=$!
}

# A quiet run of the demo on driver $1 in a fresh sway: its CPU time and the
# compositor's (sway and XWayland) over the frames from 3 s after the launch
# to 15 s (BENCH_WAYLAND_SECONDS), start-up left out. Prints "demo_ms
# compositor_ms" a frame.
wl_quiet_run() {
  local d0 d1 c0 c1 f0 f1
  wl_start
  wl_launch "$1" demo-under-test "$2"
  sleep 3
  d0=$(ticks_of "$wl_prog") c0=$(compositor_ticks) f0=$(frames_so_far "$wl_run/out")
  sleep $((${BENCH_WAYLAND_SECONDS:-15} - 3))
  d1=$(ticks_of "$wl_prog") c1=$(compositor_ticks) f1=$(frames_so_far "$wl_run/out")
  kill -TERM "$wl_prog" 2> /dev/null || true
  local status=0
  wait "$wl_prog" || status=$?
  wl_stop
  [ "$status" -eq 0 ] || die "the demo on $1 failed: $(tail -3 "$wl_run/err")"
  cat "$wl_run/err" >> "$work/err"
  [ "$f1" -gt "$f0" ] || die "the demo on $1 reported no frames"
  awk -v d=$((d1 - d0)) -v c=$((c1 - c0)) -v f=$((f1 - f0)) -v hz="$(getconf CLK_TCK)" \
    'BEGIN { printf "%.2f %.2f\n", d * 1000 / hz / f, c * 1000 / hz / f }'
}

# A whole run of the pacing probe on driver $1 in a fresh sway, beside two
# busy loops on the session's two cores; its frame-rate reports into $3.
wl_busy_run() {
  local loops=() c
  wl_start
  for c in ${wl_cpus//,/ }; do
    taskset -c "$c" sh -c 'while :; do :; done' &
    loops+=($!)
  done
  wl_launch "$1" pacing-probe "$2"
  local status=0
  wait "$wl_prog" || status=$?
  kill "${loops[@]}"
  wl_stop
  [ "$status" -eq 0 ] || die "the pacing probe on $1 failed: $(tail -3 "$wl_run/err")"
  cat "$wl_run/err" >> "$work/err"
  awk '/^@poll/ { after = 0; next } /^@pass/ { after = 1; next }
    after && /^[0-9]+$/ { print }' "$wl_run/out" > "$3"
  [ -s "$3" ] || die "the pacing probe on $1 gave no reports beside busy loops"
}

# The CPU time a frame takes, demo and compositor, in a quiet run, and the
# frame-rate reports beside two busy loops, through XWayland on every library
# and natively where the library has a Wayland driver.
measure_wayland() {
  wl_setup || return 0
  local libs session driver demo_ms compositor_ms
  libs=$(wl_libs "$1")
  for session in xwayland native; do
    driver=x11
    if [ "$session" = native ]; then
      [ "$1" != classic ] || continue
      driver=wayland
    fi
    echo "bench: $session in a headless sway: ${BENCH_WAYLAND_SECONDS:-15} s of the demo, then a whole run beside two busy loops..." >&2
    wl_quiet_run "$driver" "$libs" > "$work/wl_cpu_$session"
    read -r demo_ms compositor_ms < "$work/wl_cpu_$session"
    say "wl_${session}_cpu_ms" "$demo_ms"
    say "wl_${session}_comp_ms" "$compositor_ms"
    wl_busy_run "$driver" "$libs" "$work/wl_reports_$session"
    say "wl_${session}_busy_first" "$(head -1 "$work/wl_reports_$session")"
    tail -n +2 "$work/wl_reports_$session" | stats "wl_${session}_busy_report"
  done
}

# The audio-video offset: the demo through a PipeWire server of its own,
# sound from the pulse back end that each library reaches PipeWire by, and
# over SDL3 from its own pipewire back end too (its default where PipeWire
# is 1.0 or newer), as keys avpw_*.
measure_sound() {
  [ "$sound_runs" -gt 0 ] || return 0
  local driver=pulse
  [ "$1" = classic ] || driver=pulseaudio
  sound_through "$driver" av
  [ "$1" != sdl3 ] || sound_through pipewire avpw
}

# sound_through DRIVER PREFIX: av_offset's figures with their keys' av_
# turned into PREFIX_.
sound_through() {
  echo "bench: sound through PipeWire ($1), $sound_runs runs of about 25 s..." >&2
  (cd "$run" && lib_exports && E2E_DEMO=$demo E2E_RUN_DIR=$run \
    "$bin/av_offset" --driver "$1" --runs "$sound_runs") > "$work/sound.out" 2> "$work/sound.err" ||
    { cat "$work/sound.err" >> "$work/err"; die "av_offset failed"; }
  sed "s/^av_/${2}_/" "$work/sound.out" >> "$results"
  sed -n 's/^av_offset: /  /p' "$work/sound.err" >&2
}

# make video's render into a scratch folder: its wall time against the
# demo's own length, its frames at 40 ms each.
measure_video() {
  echo "bench: the video's render, about a minute..." >&2
  local t0 t1 frames
  t0=$(now_us)
  "$here/../video/make-video.sh" "$build" "$work/video" 2> "$work/video.err" ||
    die "make-video.sh failed: $(tail -3 "$work/video.err")"
  t1=$(now_us)
  frames=$(tr '\r' '\n' < "$work/video.err" | sed -n 's/^video: \([0-9]*\) frames.*/\1/p' | tail -1)
  [ -n "$frames" ] || die "make-video.sh reported no frames"
  rm -rf "$work/video"
  say video_wall_us $((t1 - t0))
  say video_demo_us $((frames * 40000))
}

print_table() {
  awk -v when="$(date '+%Y-%m-%d %H:%M')" -v load="$(cut -d' ' -f1-3 /proc/loadavg)" \
    -v reps="$reps" -v sound_runs="$sound_runs" -f "$here/table.awk" "$top"/classic/results "$top"/sdl2/results \
    "$top"/sdl3/results
}

# One library: everything measured with its environment into its own folder.
measure_on() {
  echo "bench: on $1${2:+ ($2)}" >&2
  work=$top/$1
  results=$work/results
  libenv=(${2:+LD_LIBRARY_PATH=$2})
  mkdir -p "$work"
  : > "$results"
  : > "$work/err"
  say library "$(library_name)"
  measure_frames
  measure_startup
  measure_desktop_startup
  measure_runs
  measure_wayland "$1"
  measure_sound "$1"
  [ "$1" != classic ] || measure_video
}

check_setup
measure_on classic
mkdir -p "$top/sdl2" "$top/sdl3" && : > "$top/sdl2/results" && : > "$top/sdl3/results"
if [ -n "$sdl2_libdir" ]; then
  measure_on sdl2 "$sdl2_libdir"
else
  echo "bench: no SDL 1.2 over SDL2 named; its column stays empty" >&2
fi
if [ -n "$sdl3_libdirs" ]; then
  measure_on sdl3 "$sdl3_libdirs"
else
  echo "bench: no SDL 1.2 over SDL3 built; its column stays empty" >&2
fi
print_table
if [ -n "${BENCH_WIN_BUILD:-}" ] && [ -f "$BENCH_WIN_BUILD/korpane-win64.zip" ]; then
  echo
  "$here/wine-bench.sh" "$BENCH_WIN_BUILD" "$reps" "${BENCH_WINE_RUNS:-1}"
else
  echo "bench: no Windows zips (make windows); no rows under Wine" >&2
fi
