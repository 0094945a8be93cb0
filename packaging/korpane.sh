#!/bin/sh
# The demo opens font.png and data/ from the current folder: start it from
# the folder that holds them, wherever it is started from.
cd /usr/share/games/korpane || exit 1
exec /usr/lib/games/korpane/korpane "$@"
