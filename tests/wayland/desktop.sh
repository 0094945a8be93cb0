#!/usr/bin/env bash
# A desktop's compositor, headless at WxH with XWayland, run as the session's
# user inside dbus-run-session; nothing system-wide. Once it takes clients,
# writes DIR/session.env (WAYLAND_DISPLAY, DISPLAY, XAUTHORITY where the
# compositor's XWayland wants one, the bus, COMPOSITOR_PID, and HOST_DISPLAY
# or CAST_NODE where the desktop's keys or shots go through one, and its own
# SCRIPT_PID), then waits until that is sent SIGTERM.
# Usage: desktop.sh weston|kwin|mutter DIR W H [SHOT_TOOL]
set -euo pipefail
kind=$1 dir=$2 w=$3 h=$4 shot_tool=${5:-}
export XDG_RUNTIME_DIR=$dir HOME=$dir XDG_CONFIG_HOME=$dir/config
mkdir -p "$XDG_CONFIG_HOME"
socket=wl-desktop
log=$dir/compositor.log

# Waits up to 30 s for a line matching $2 in file $1; prints its first match.
# Else shows the end of log $3 (the compositor's by default).
await() {
  for _ in $(seq 300); do
    grep -m1 -o -E "$2" "$1" 2> /dev/null && return
    sleep 0.1
  done
  echo "desktop.sh: $kind gave no \"$2\" in $1; ${3:-$log} ends:" >&2
  tail -20 "${3:-$log}" >&2
  return 1
}

# However the script ends (SIGTERM, or a server that never came up), it
# takes its compositor and servers along.
cleanup() {
  kill $(jobs -p) 2> /dev/null || true
  sleep 1
  kill -KILL $(jobs -p) 2> /dev/null || true
}
trap cleanup EXIT
trap 'exit 0' TERM INT

declare -A extra=()
case $kind in
  weston)
    # Its headless back end offers no seat, and XWayland crashes on a client
    # there; nested in an X server of its own, its window takes that server's
    # keys. --debug opens weston-screenshooter's protocol; its GL renderer
    # (Mesa's software one here), since with pixman the shots came out blank.
    Xvfb -displayfd 3 -screen 0 "${w}x${h}x24" -nolisten tcp 3> "$dir/host" 2> "$dir/xvfb.log" &
    host=":$(await "$dir/host" '^[0-9]+$')"
    DISPLAY=$host weston --backend=x11-backend.so --width="$w" --height="$h" \
      --xwayland --debug --idle-time=0 --socket=$socket --log="$log" > /dev/null 2>&1 &
    pid=$!
    display=$(await "$log" 'xserver listening on display :[0-9]+' | grep -o ':[0-9]*')
    extra[HOST_DISPLAY]=$host
    ;;
  kwin)
    # The installed binary's file capability cannot be granted in a
    # container ("Operation not permitted"); a copy without it runs.
    cp /usr/bin/kwin_wayland "$dir/kwin_wayland"
    # Its shots and its fake input go only to the programs a desktop file
    # grants them to; here to the test's tools.
    KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 \
      "$dir/kwin_wayland" --virtual --width "$w" --height "$h" --xwayland --socket $socket \
      "sh -c 'echo DISPLAY=\$DISPLAY > $dir/x11'" > "$log" 2>&1 &
    pid=$!
    display=$(await "$dir/x11" 'DISPLAY=:[0-9]+' | cut -d= -f2)
    ;;
  mutter)
    # Its shots come through a ScreenCast, a PipeWire stream.
    pipewire > "$dir/pipewire.log" 2>&1 &
    for _ in $(seq 100); do [ -S "$dir/pipewire-0" ] && break; sleep 0.05; done
    wireplumber > "$dir/wireplumber.log" 2>&1 &
    mutter --headless --wayland --virtual-monitor "${w}x${h}" --wayland-display $socket \
      > "$log" 2>&1 &
    pid=$!
    display=$(await "$log" 'Using public X11 display :[0-9]+' | grep -o ':[0-9]*')
    for _ in $(seq 200); do ls "$dir"/.mutter-Xwaylandauth.* > /dev/null 2>&1 && break; sleep 0.1; done
    extra[XAUTHORITY]=$(ls "$dir"/.mutter-Xwaylandauth.*)
    # The cast lasts as long as its tool runs, the tool as long as its input.
    mkfifo "$dir/cast-in"
    sleep infinity > "$dir/cast-in" &
    "$shot_tool" mutter-cast < "$dir/cast-in" > "$dir/cast-node" 2> "$dir/cast.log" &
    extra[CAST_NODE]=$(await "$dir/cast-node" '^[0-9]+$' "$dir/cast.log")
    ;;
  *)
    echo "desktop.sh: no desktop \"$kind\"" >&2
    exit 2
    ;;
esac
for _ in $(seq 200); do [ -S "$dir/$socket" ] && break; sleep 0.1; done
{
  echo "WAYLAND_DISPLAY=$socket"
  echo "DISPLAY=$display"
  echo "DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS"
  echo "COMPOSITOR_PID=$pid"
  echo "SCRIPT_PID=$$"
  for k in "${!extra[@]}"; do echo "$k=${extra[$k]}"; done
} > "$dir/session.env.part"
mv "$dir/session.env.part" "$dir/session.env"
wait $pid
