#!/usr/bin/env bash
# Runs a test command on another SDL 1.2 library: STACK is the folder whose
# file libdir names the folder of its libSDL-1.2.so.0 (written by the step
# that builds or finds it), DEMO the demo built against its headers, used
# when it is there. Usage: on-stack.sh STACK DEMO COMMAND...
set -euo pipefail
stack=$1
demo=$2
shift 2
if [ ! -f "$stack/libdir" ]; then
  echo "on-stack: no $stack/libdir: that library was not built or found, its runs are skipped" >&2
  exit 77
fi
export LD_LIBRARY_PATH=$(cat "$stack/libdir")${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
[ -x "$demo" ] && export E2E_DEMO=$demo
exec "$@"
