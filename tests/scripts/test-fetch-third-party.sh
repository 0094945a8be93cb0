#!/usr/bin/env bash
# The release sources' fetch (scripts/fetch-third-party.sh) from a local
# folder served on 127.0.0.1 as the upstream: a file fetched and checked, one
# whose sum is wrong and is not kept, one already there and not fetched again,
# a stale one fetched anew; then no server at all; and the Makefile taking a
# THIRD_PARTY folder before fetching.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
fetch=$here/scripts/fetch-third-party.sh
dir=$(mktemp -d)
server=
trap '[ -z "$server" ] || kill "$server" 2> /dev/null; rm -rf "$dir"' EXIT
mkdir "$dir/upstream" "$dir/got"
sum() { printf '%s' "$1" | sha256sum | cut -d' ' -f1; }
printf 'good' > "$dir/upstream/good.tar.gz"
printf 'evil' > "$dir/upstream/bad.tar.gz"
printf 'new' > "$dir/upstream/stale.tar.gz"
printf 'kept' > "$dir/got/kept.tar.gz"  # there already; the server lacks it
printf 'old' > "$dir/got/stale.tar.gz"
export THIRD_PARTY_SUMS=$dir/sums
{
  echo "# a comment line"
  echo "$(sum good)  good.tar.gz"
  echo "$(sum bad)  bad.tar.gz"
  echo "$(sum kept)  kept.tar.gz"
  echo "$(sum new)  stale.tar.gz"
} > "$THIRD_PARTY_SUMS"

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server --bind 127.0.0.1 --directory "$dir/upstream" "$port" > "$dir/server.log" 2>&1 &
server=$!
for _ in $(seq 100); do
  python3 -c "import socket; socket.create_connection(('127.0.0.1', $port))" 2> /dev/null && break
  sleep 0.05
done

failed=0
fail() { echo "FAIL $*" >&2; failed=1; }

status=0
THIRD_PARTY_URL=http://127.0.0.1:$port/ "$fetch" "$dir/got" 2> "$dir/err" || status=$?
[ "$status" = 1 ] || fail "status $status with a wrong sum, expected 1"
# name, what must be in got/ afterwards ("" for nothing), a line of the output
while IFS='|' read -r name content line; do
  got=$(cat "$dir/got/$name" 2> /dev/null || true)
  if [ "$got" != "$content" ]; then
    fail "$name: holds '$got', expected '$content'"
  elif [ -n "$line" ] && ! grep -qF "$line" "$dir/err"; then
    fail "$name: no line '$line' in: $(cat "$dir/err")"
  else
    echo "ok $name: '$got'"
  fi
done <<TABLE
good.tar.gz|good|good.tar.gz from http://127.0.0.1:$port/good.tar.gz, sha256 checked
bad.tar.gz||bad.tar.gz fetched from http://127.0.0.1:$port/bad.tar.gz, but its sha256 $(sum evil) is not the recorded $(sum bad)
kept.tar.gz|kept|
stale.tar.gz|new|stale.tar.gz from
TABLE
grep -q kept "$dir/server.log" && fail "kept.tar.gz was asked for again"
ls "$dir/got" | grep -q '\.part$' && fail "a partial download was left: $(ls "$dir/got")"
[ "$(cut -f1 "$dir/got/unavailable.txt")" = bad.tar.gz ] ||
  fail "unavailable.txt: '$(cat "$dir/got/unavailable.txt")', expected bad.tar.gz alone"

# No server: every missing file is named with curl's reason, nothing kept.
kill "$server"
wait "$server" 2> /dev/null || true
server=
rm -f "$dir/got/good.tar.gz"
status=0
THIRD_PARTY_URL=http://127.0.0.1:$port "$fetch" "$dir/got" 2> "$dir/err" || status=$?
[ "$status" = 1 ] || fail "status $status with no server, expected 1"
for name in good.tar.gz bad.tar.gz; do
  grep -q "^fetch-third-party: $name could not be fetched from http://127.0.0.1:$port/$name: curl: " \
    "$dir/err" || fail "no server: no line for $name in: $(cat "$dir/err")"
  [ ! -e "$dir/got/$name" ] || fail "no server: $name was kept"
done
[ "$(cut -f1 "$dir/got/unavailable.txt" | paste -sd' ')" = "good.tar.gz bad.tar.gz" ] ||
  fail "no server: unavailable.txt: '$(cat "$dir/got/unavailable.txt")'"
echo "ok no server: $(paste -sd'|' "$dir/err")"

# The Makefile's choice (its recipe as make -n prints it: the folder taken,
# then the one fetched into): a THIRD_PARTY folder as it is; without one,
# the fetch into the build tree.
chosen() {
  make -s -n -C "$here" third-party "$@" 2> /dev/null | grep -o 'if \[ "[^"]*" = "[^"]*" \]'
}
[ "$(chosen THIRD_PARTY="$dir/got" BUILD="$dir/b")" = "if [ \"$dir/got\" = \"$dir/b/third-party\" ]" ] ||
  fail "make third-party: THIRD_PARTY naming a folder is not taken first: $(chosen THIRD_PARTY="$dir/got")"
[ "$(chosen THIRD_PARTY="$dir/none" BUILD="$dir/b")" = "if [ \"$dir/b/third-party\" = \"$dir/b/third-party\" ]" ] ||
  fail "make third-party: without a THIRD_PARTY folder no fetch into the build tree: $(chosen THIRD_PARTY="$dir/none" BUILD="$dir/b")"
exit $failed
