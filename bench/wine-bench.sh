#!/usr/bin/env bash
# The two Windows zips under Wine, on a 1920x1080 desktop (Xvfb, openbox) as a
# viewer's: start-up, from the launch to the first flip (the start-up probe,
# the demo's main cross-built against each zip's SDL 1.2, run from a copy of
# the zip's folder), and the CPU a frame of whole runs of the zip's own
# korpane.exe, the program's, wineserver's and the X server's apart (the X
# server puts each frame on the desktop). Prints its rows.
# Usage: bench/wine-bench.sh WIN_BUILD [REPS [RUNS]]
#   WIN_BUILD  make windows's folder: the zips, the trees they were built
#              from and their Wine prefixes (wine, wine-classic)
#   REPS       start-up runs of each zip (default 7), after one to warm up
#   RUNS       whole runs of each zip (default 1)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/.." && pwd)
win=$(cd "$1" && pwd)
reps=${2:-7}
runs=${3:-1}
top=$(mktemp -d /tmp/demo-wine-bench-XXXXXX)
trap 'rm -rf "$top"' EXIT
# name, the tree its SDL 1.2 is in, its Wine prefix
zips=("korpane-win64 sdl3 wine" "korpane-win64-classic classic wine-classic")

die() {
  echo "wine-bench: $*" >&2
  exit 1
}

for f in wine wineserver xvfb-run openbox x86_64-w64-mingw32-g++ /usr/bin/time; do
  command -v "$f" > /dev/null || die "$f is missing (scripts/install-deps.sh windows test)"
done

# probe TREE DIR: the start-up probe against TREE's SDL 1.2, into DIR.
probe() {
  local flags
  flags=$(PKG_CONFIG_LIBDIR=$win/$1/lib/pkgconfig:$win/common/lib/pkgconfig PKG_CONFIG_PATH='' \
    pkg-config --cflags --libs sdl SDL_image SDL_mixer)
  # shellcheck disable=SC2086  # the flags are words
  x86_64-w64-mingw32-g++ -std=c++17 -O2 -I"$src/src" "$src"/src/*.cpp "$here/startup_probe.cpp" \
    -Wl,--wrap=SDL_Flip -static-libgcc -static-libstdc++ $flags -o "$2/probe.exe" ||
    die "the start-up probe did not build against $win/$1"
}

# Run on the desktop, in the zip's folder: openbox, then a wineserver kept
# for all the runs (a viewer's Windows has its services running already), one
# probe run to warm up, the timed probe runs and the whole runs. Each probe
# run prints "startup_us N", each whole run "run WALL_S USER_S SYS_S" and
# "server_ticks N X HZ" (wineserver's and the X server's CPU over that run,
# in clock ticks).
desktop_runs='
  openbox > /dev/null 2>&1 & wm=$!
  for i in $(seq 200); do xprop -root _NET_WORKAREA 2> /dev/null | grep -q " = " && break; sleep 0.05; done
  wineserver -f -p & server=$!
  xserver=$(pgrep -f "^Xvfb $DISPLAY ")
  ticks() { awk "{ print \$14 + \$15 }" /proc/$1/stat; }
  hz=$(getconf CLK_TCK)
  for i in $(seq 0 "$1"); do
    rm -f stdout.txt stderr.txt
    t0=${EPOCHREALTIME/./}
    wine ./probe.exe > /dev/null 2>&1
    flip=$(tr -d "\r" < stdout.txt | sed -n "s/^first_flip_us //p")
    [ -n "$flip" ] || { echo "no first flip"; continue; }
    [ "$i" = 0 ] || echo "startup_us $((flip - t0))"
  done
  for i in $(seq "$2"); do
    s0=$(ticks $server) x0=$(ticks $xserver)
    /usr/bin/time -f "run %e %U %S" -o time.txt wine ./korpane.exe > /dev/null 2>&1
    cat time.txt
    echo "server_ticks $(($(ticks $server) - s0)) $(($(ticks $xserver) - x0)) $hz"
  done
  wineserver -k
  wait $server
  kill $wm'

for z in "${zips[@]}"; do
  read -r name tree prefix <<< "$z"
  [ -f "$win/$name.zip" ] || die "$win/$name.zip is missing (make windows)"
  [ -f "$win/$prefix/system.reg" ] || die "$win/$prefix is no Wine prefix (make windows-test-tree)"
  echo "wine-bench: $name, $reps start-up runs and $runs whole runs..." >&2
  mkdir -p "$top/$name.home"
  echo 'pcm.!default { type null }' > "$top/$name.home/.asoundrc"
  unzip -q "$win/$name.zip" -d "$top"
  probe "$tree" "$top/$name"
  (cd "$top/$name" && WINEPREFIX=$win/$prefix WINEDEBUG=-all HOME=$top/$name.home \
    WINEDLLOVERRIDES=winemenubuilder.exe=d xvfb-run -a -s "-screen 0 1920x1080x24" \
    bash -c "$desktop_runs" - "$reps" "$runs") > "$top/$name.log" 2>&1 ||
    die "the runs of $name failed: $(tail -3 "$top/$name.log")"
  grep -q '^run ' "$top/$name.log" || die "no whole run of $name: $(tail -3 "$top/$name.log")"
done

# The rows: the medians of each zip, the classic zip's column last with the
# ratio of the first to it. A frame's CPU is a run's over its passes, 40 ms
# each from the first flip (the median start-up) to the end.
awk -v reps="$reps" -v runs="$runs" '
  function median(a, n,   i, j, t) {
    for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  FNR == 1 { z++ }
  $1 == "startup_us" { su[z, ++ns[z]] = $2 / 1000 }
  $1 == "run" { wall[z, ++nr[z]] = $2; cpu[z, nr[z]] = $3 + $4 }
  $1 == "server_ticks" { srv[z, ++nv[z]] = $2 / $4; xs[z, nv[z]] = $3 / $4 }
  $1 == "no" { bad[z]++ }
  END {
    for (k = 1; k <= z; k++) {
      delete a; for (i = 1; i <= ns[k]; i++) a[i] = su[k, i]; s[k] = median(a, ns[k])
      delete a; for (i = 1; i <= nr[k]; i++) a[i] = 1000 * cpu[k, i] / ((wall[k, i] - s[k] / 1000) / 0.04)
      f[k] = median(a, nr[k])
      delete a; for (i = 1; i <= nv[k]; i++) a[i] = 1000 * srv[k, i] / ((wall[k, i] - s[k] / 1000) / 0.04)
      v[k] = median(a, nv[k])
      delete a; for (i = 1; i <= nv[k]; i++) a[i] = 1000 * xs[k, i] / ((wall[k, i] - s[k] / 1000) / 0.04)
      x[k] = median(a, nv[k])
      delete a; for (i = 1; i <= nr[k]; i++) a[i] = wall[k, i]; w[k] = median(a, nr[k])
    }
    printf "%-50s %-22s %-22s %s\n", "Windows zips under Wine (1920x1080 Xvfb, openbox)", "korpane-win64", "korpane-win64-classic", "ratio"
    printf "%-50s %-22s %-22s\n", "", "(over SDL3)", "(SDL 1.2.15)"
    printf "%-50s %-22s %-22s %.2f x\n", "  launch to first flip, median of " reps, sprintf("%d ms", s[1]), sprintf("%d ms", s[2]), s[1] / s[2]
    printf "%-50s %-22s %-22s %.2f x\n", "  CPU a frame, the program, median of " runs, sprintf("%.2f ms", f[1]), sprintf("%.2f ms", f[2]), f[1] / f[2]
    printf "%-50s %-22s %-22s\n", "  CPU a frame, wineserver", sprintf("%.2f ms", v[1]), sprintf("%.2f ms", v[2])
    printf "%-50s %-22s %-22s %.2f x\n", "  CPU a frame, the X server", sprintf("%.2f ms", x[1]), sprintf("%.2f ms", x[2]), x[1] / x[2]
    printf "%-50s %-22s %-22s\n", "  launch to exit, whole run", sprintf("%.1f s", w[1]), sprintf("%.1f s", w[2])
    if (bad[1] + bad[2]) printf "  (%d start-up runs flipped no frame)\n", bad[1] + bad[2]
  }' "$top/korpane-win64.log" "$top/korpane-win64-classic.log"
