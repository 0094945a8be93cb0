#!/bin/sh
# The demo opens font.png and data/ from the current folder: start it from
# this folder, wherever it is started from (also through a symbolic link).
here=$(dirname "$(readlink -f "$0")")
cd "$here" || exit 1
exec ./demo "$@"
