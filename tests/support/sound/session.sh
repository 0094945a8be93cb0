#!/usr/bin/env bash
# A sound server of the test's own: PipeWire, WirePlumber and pipewire-pulse
# with a null sink named rec, all under DIR, nothing system-wide; to be run
# inside dbus-run-session. Writes DIR/ready once the sink takes streams and
# then waits until it is killed. Usage: session.sh DIR
set -euo pipefail
dir=$1
export XDG_RUNTIME_DIR=$dir/run XDG_CONFIG_HOME=$dir/config XDG_STATE_HOME=$dir/state
export HOME=$dir/home PULSE_SERVER=unix:$dir/run/pulse/native
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/pipewire/pipewire.conf.d" "$XDG_STATE_HOME" "$HOME"
chmod 700 "$XDG_RUNTIME_DIR"
# The demo's own rate, so that nothing between it and the recording resamples.
echo 'context.properties = { default.clock.rate = 44100 }' \
  > "$XDG_CONFIG_HOME/pipewire/pipewire.conf.d/rate.conf"

pipewire > "$dir/pipewire.log" 2>&1 &
for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/pipewire-0" ] && break; sleep 0.05; done
wireplumber > "$dir/wireplumber.log" 2>&1 &
pipewire-pulse > "$dir/pipewire-pulse.log" 2>&1 &
for _ in $(seq 100); do pactl info > /dev/null 2>&1 && break; sleep 0.05; done
# Runs a pactl request until it succeeds, for up to fifteen seconds, then
# once more with its complaint shown.
retry() {
  for _ in $(seq 150); do
    "$@" > /dev/null 2>&1 && return
    sleep 0.1
  done
  "$@" > /dev/null
}
# The pulse server can answer before it takes modules ("Not supported"
# seen once, and for over five seconds on a machine at a load of 20), and
# the sink appears a moment after its module loads ("Not supported" once,
# beside the build steps).
retry pactl load-module module-null-sink sink_name=rec rate=44100 channels=2
retry pactl set-default-sink rec
touch "$dir/ready"
wait
