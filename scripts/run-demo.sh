#!/usr/bin/env bash
# Starts the demo from its run-time tree; without a display, on a virtual X
# server of the demo's own size.
set -u
cd "$1" || exit 1
if [ -z "${DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ]; then
  echo "run-demo: no display; running the demo under a virtual X server (xvfb-run, 640x480x24)" >&2
  exec xvfb-run -a -s "-screen 0 640x480x24" ./demo
fi
exec ./demo
