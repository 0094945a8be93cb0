#!/usr/bin/env bash
# Serves the browser build WEB on 127.0.0.1, has drive.js run it in headless
# Chromium, then runs the checks on what it wrote. Usage:
# run-web-test.sh WEB RUN_DIR WEB_TESTS [gtest options]
# What the browser gave is kept in web-out/ of the current folder.
# WEB_BROWSER=firefox has drive-firefox.js run it in headless Firefox
# instead, kept in web-out-firefox/. Its sound goes to Firefox's stand-in
# output, whose clock runs a few per cent off the wall's, so the checks
# judge that sound on its own frames; where it has none, to a PipeWire
# server of the test's own.
set -euo pipefail
web=$1
run=$2
tests=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)
case ${WEB_BROWSER:-chromium} in
  chromium) driver=drive.js out=$PWD/web-out ;;
  firefox) driver=drive-firefox.js out=$PWD/web-out-firefox ;;
  *) echo "run-web-test: no driver for WEB_BROWSER=$WEB_BROWSER" >&2; exit 2 ;;
esac
rm -rf "$out"
mkdir -p "$out"
pids=() sound=
cleanup() {
  for p in "${pids[@]}"; do kill -- "$p" 2> /dev/null || true; done
  [ -z "$sound" ] || { sleep 0.2; rm -rf "$sound"; }
}
trap cleanup EXIT
if [ "$driver" = drive-firefox.js ]; then
  # Firefox ESR 140 (Debian 12 before its updates) has no stand-in output
  # and without a sound server keeps its context suspended, so it gets a
  # PipeWire server of the test's own; later ones use their stand-in. Its
  # sockets' paths must stay short, so under /tmp; in a process group of
  # its own (setsid), which the trap ends as a whole.
  sound=$(mktemp -d)
  setsid dbus-run-session -- "$here/../support/sound/session.sh" "$sound" > "$out/sound-server.log" 2>&1 &
  pids+=(-$!)
  for _ in $(seq 200); do [ -e "$sound/ready" ] && break; sleep 0.05; done
  [ -e "$sound/ready" ] || { echo "run-web-test: no sound server after 10 s" >&2; exit 1; }
  export PULSE_SERVER=unix:$sound/run/pulse/native
fi
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$here/../../web/serve-web.sh" "$web" "$port" 2> "$out/server.log" &
pids+=($!)
for _ in $(seq 50); do
  python3 -c "import socket; socket.create_connection(('127.0.0.1', $port))" 2> /dev/null && break
  sleep 0.1
done
node "$here/$driver" "http://127.0.0.1:$port/" "$out"
WEB_OUT=$out WEB_RUN_DIR=$run "$tests" "$@"
