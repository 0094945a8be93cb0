# Sourced by the build scripts: the release sources they build from, each
# checked against its sha256 in third-party.sha256 before it is unpacked.
#   tarball_state DIR NAME: prints "ok", "missing" or "differs"; for the last
#     two it also says on standard error which file and what was found.
#   checked_tarball DIR NAME: DIR/NAME, or exits 1 with that line when the
#     file is missing or differs.
# THIRD_PARTY_SUMS: another list, for the tests.
third_party_sums=${THIRD_PARTY_SUMS:-$(dirname "${BASH_SOURCE[0]}")/third-party.sha256}

tarball_state() {
  local file=$1/$2 want got
  want=$(awk -v n="$2" '$2 == n { print $1 }' "$third_party_sums")
  if [ -z "$want" ]; then
    echo "third-party: $2 has no sha256 in $third_party_sums" >&2
    echo differs
  elif [ ! -f "$file" ]; then
    echo "third-party: $file is missing" >&2
    echo missing
  else
    got=$(sha256sum "$file" | cut -d' ' -f1)
    if [ "$got" != "$want" ]; then
      echo "third-party: $file differs: sha256 $got, expected $want ($third_party_sums)" >&2
      echo differs
    else
      echo ok
    fi
  fi
}

checked_tarball() {
  [ "$(tarball_state "$1" "$2")" = ok ] || exit 1
  echo "$1/$2"
}
