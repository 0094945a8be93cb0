#!/usr/bin/env bash
# The release sources' check (scripts/third-party.sh) on a made-up folder:
# a file with its recorded sha256, one that differs, one missing, one with no
# recorded sum; each state and the line it gives.
set -euo pipefail
. "$(dirname "$0")/../../scripts/third-party.sh"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf 'good' > "$dir/good.tar.gz"
printf 'bad' > "$dir/bad.tar.gz"
printf 'new' > "$dir/new.tar.gz"
good=$(printf 'good' | sha256sum | cut -d' ' -f1)
# The sums the sourced script reads, for this folder alone.
third_party_sums=$dir/sums
{
  echo "# a comment line"
  echo "$good  good.tar.gz"
  echo "$good  bad.tar.gz"
  echo "$good  gone.tar.gz"
} > "$third_party_sums"

failed=0
# name, state, what its line must hold ("" for no line)
while IFS='|' read -r name state line; do
  got=$(tarball_state "$dir" "$name" 2> "$dir/err")
  err=$(cat "$dir/err")
  if [ "$got" != "$state" ]; then
    echo "FAIL $name: state $got, expected $state" >&2
    failed=1
  elif [ -z "$line" ] && [ -n "$err" ]; then
    echo "FAIL $name: said '$err', expected nothing" >&2
    failed=1
  elif [ -n "$line" ] && [[ $err != *"$line"* ]]; then
    echo "FAIL $name: said '$err', expected it to hold '$line'" >&2
    failed=1
  else
    echo "ok $name: $got${err:+ ($err)}"
  fi
done <<TABLE
good.tar.gz|ok|
bad.tar.gz|differs|$dir/bad.tar.gz differs: sha256 $(printf 'bad' | sha256sum | cut -d' ' -f1), expected $good
gone.tar.gz|missing|$dir/gone.tar.gz is missing
new.tar.gz|differs|new.tar.gz has no sha256 in $dir/sums
TABLE

# The checked path, and an exit with the line for a file that differs.
[ "$(checked_tarball "$dir" good.tar.gz)" = "$dir/good.tar.gz" ] ||
  { echo "FAIL checked_tarball good.tar.gz" >&2; failed=1; }
if (checked_tarball "$dir" bad.tar.gz > /dev/null 2>&1); then
  echo "FAIL checked_tarball bad.tar.gz did not stop" >&2
  failed=1
fi
exit $failed
