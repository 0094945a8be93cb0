#!/usr/bin/env bash
# Runs a test command on another SDL 1.2 library: STACK is the folder whose
# file libdir names the folders of its libSDL-1.2.so.0 and the layers under
# it, as a search path (written by the step that builds or finds it; empty,
# with a file `missing` saying why, when it could not be), DEMO the demo built against its headers, used
# when it is there. Usage: on-stack.sh STACK DEMO COMMAND...
set -euo pipefail
stack=$1
demo=$2
shift 2
if [ ! -s "$stack/libdir" ]; then
  why="no $stack/libdir: that library was not built or found"
  [ -s "$stack/missing" ] && why=$(cat "$stack/missing")
  echo "on-stack: skipped: $why" >&2
  exit 77
fi
export LD_LIBRARY_PATH=$(cat "$stack/libdir")${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
[ -x "$demo" ] && export E2E_DEMO=$demo
exec "$@"
