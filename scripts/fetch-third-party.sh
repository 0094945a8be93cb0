#!/usr/bin/env bash
# Fetches the release sources of third-party.sha256 that DIR lacks, each
# from its project's release address (or from THIRD_PARTY_URL/NAME when that
# is set: a mirror, or the tests' local server), and keeps a file only once
# its sha256 is the recorded one: nothing downloaded is unpacked or run
# before that. A file that cannot be had is named on standard error with
# why, and in DIR/unavailable.txt ("NAME<TAB>why"), which make test's last
# lines read; the status is 0 when every file is there and checked.
# Usage: fetch-third-party.sh DIR
set -uo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
. "$here/third-party.sh"
dir=${1:?usage: fetch-third-party.sh DIR}

# Each release's upstream address: the projects' tags on GitHub.
declare -A upstream=(
  [SDL-1.2.15.tar.gz]=https://github.com/libsdl-org/SDL-1.2/archive/refs/tags/release-1.2.15.tar.gz
  [SDL_image-1.2.12.tar.gz]=https://github.com/libsdl-org/SDL_image/archive/refs/tags/release-1.2.12.tar.gz
  [SDL_mixer-1.2.12.tar.gz]=https://github.com/libsdl-org/SDL_mixer/archive/refs/tags/release-1.2.12.tar.gz
  [libogg-1.3.5.tar.gz]=https://github.com/xiph/ogg/releases/download/v1.3.5/libogg-1.3.5.tar.gz
  [libvorbis-1.3.7.tar.gz]=https://github.com/xiph/vorbis/releases/download/v1.3.7/libvorbis-1.3.7.tar.gz
  [libpng-1.6.43.tar.gz]=https://github.com/pnggroup/libpng/archive/refs/tags/v1.6.43.tar.gz
  [sdl12-compat-1.2.68.tar.gz]=https://github.com/libsdl-org/sdl12-compat/archive/refs/tags/release-1.2.68.tar.gz
  [sdl12-compat-1.2.76.tar.gz]=https://github.com/libsdl-org/sdl12-compat/archive/refs/tags/release-1.2.76.tar.gz
  [SDL3-3.4.14.tar.gz]=https://github.com/libsdl-org/SDL/releases/download/release-3.4.14/SDL3-3.4.14.tar.gz
  [sdl2-compat-2.32.70.tar.gz]=https://github.com/libsdl-org/sdl2-compat/releases/download/release-2.32.70/sdl2-compat-2.32.70.tar.gz
)

# The address of NAME: the mirror's, else upstream's.
address() {
  if [ -n "${THIRD_PARTY_URL:-}" ]; then
    echo "${THIRD_PARTY_URL%/}/$1"
  else
    echo "${upstream[$1]:-}"
  fi
}

# NAME into DIR/NAME.part, then checked and moved into place; prints why not.
fetch() {
  local name=$1 url part=$dir/$1.part got
  url=$(address "$name")
  [ -n "$url" ] || { echo "no address known"; return 1; }
  # Only https upstream; a mirror of THIRD_PARTY_URL may be plain http,
  # since the sum is checked all the same.
  local protocols='=https'
  [ -z "${THIRD_PARTY_URL:-}" ] || protocols='=https,http'
  rm -f "$part"
  if ! curl --fail --silent --show-error --location --proto "$protocols" \
       --proto-redir "$protocols" --connect-timeout 20 --max-time 600 --retry 2 \
       --output "$part" "$url" 2> "$dir/.curl.err"; then
    echo "could not be fetched from $url: $(tail -n 1 "$dir/.curl.err")"
    rm -f "$part" "$dir/.curl.err"
    return 1
  fi
  rm -f "$dir/.curl.err"
  got=$(sha256sum "$part" | cut -d' ' -f1)
  if [ "$got" != "$(want "$name")" ]; then
    echo "fetched from $url, but its sha256 $got is not the recorded $(want "$name")"
    rm -f "$part"
    return 1
  fi
  mv "$part" "$dir/$name"
}

want() {
  awk -v n="$1" '$2 == n { print $1 }' "$third_party_sums"
}

command -v curl > /dev/null || { echo "fetch-third-party: curl is not installed" >&2; exit 1; }
mkdir -p "$dir"
: > "$dir/unavailable.txt"
status=0
for name in $(awk '!/^#/ && NF == 2 { print $2 }' "$third_party_sums"); do
  case $(tarball_state "$dir" "$name" 2> /dev/null) in
    ok) continue ;;
    differs) rm -f "${dir:?}/$name" ;;  # a partial or stale file is fetched anew
  esac
  if why=$(fetch "$name"); then
    echo "fetch-third-party: $name from $(address "$name"), sha256 checked" >&2
  else
    echo "fetch-third-party: $name $why" >&2
    printf '%s\t%s\n' "$name" "$why" >> "$dir/unavailable.txt"
    status=1
  fi
done
exit $status
