#!/usr/bin/env bash
# Serves the browser build DIR on 127.0.0.1:PORT (8000 unless given).
# Usage: web/serve-web.sh DIR [PORT]
set -euo pipefail
dir=$1
port=${2:-8000}
[ -e "$dir/index.html" ] || { echo "serve-web: no $dir/index.html; run make web" >&2; exit 1; }
echo "serving $dir on http://127.0.0.1:$port/" >&2
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$dir"
