#!/usr/bin/env bash
# The Debian package that make package built in BUILD.
#   check-package.sh lint BUILD: lintian finds no error; the desktop entry and
#     the AppStream metainfo validate; apt would take either SDL 1.2 for it.
#   check-package.sh install BUILD E2E_TESTS: as root, installs it (a leftover
#     korpane package purged first), plays the whole timeline with korpane
#     started from /, purges it and finds none of its files left.
set -euo pipefail
mode=$1
build=$2
shopt -s nullglob
debs=("$build"/korpane_*.deb)
if [ ${#debs[@]} -ne 1 ]; then
  echo "check-package: want one $build/korpane_*.deb, found ${#debs[@]}; run make package" >&2
  exit 1
fi
deb=$(realpath "${debs[0]}")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

lint() {
  local failed=0
  lintian --fail-on error "$deb" || { echo "check-package: lintian found errors" >&2; failed=1; }
  dpkg-deb -x "$deb" "$tmp/root"
  desktop-file-validate "$tmp/root/usr/share/applications/korpane.desktop" ||
    { echo "check-package: desktop-file-validate failed" >&2; failed=1; }
  appstreamcli validate --no-net "$tmp"/root/usr/share/metainfo/*.metainfo.xml ||
    { echo "check-package: appstreamcli validate failed" >&2; failed=1; }
  # The SDL 1.2 over SDL2 takes the classic library's place through a shim
  # that provides its name; apt must accept the package beside it (reinstall:
  # a copy installed already would otherwise be left out of the plan).
  if apt-cache show libsdl1.2-compat-shim > /dev/null 2>&1; then
    apt-get install -s --reinstall "$deb" libsdl1.2-compat-shim > "$tmp/apt.out" 2>&1 || true
    grep '^Inst korpane ' "$tmp/apt.out" > /dev/null || {
      echo "check-package: apt would not install it over libsdl1.2-compat-shim:" >&2
      cat "$tmp/apt.out" >&2
      failed=1
    }
  else
    echo "check-package: no libsdl1.2-compat-shim known to apt; that check is left out" >&2
  fi
  return $failed
}

installed() {
  dpkg-query -W -f='${Status}' korpane 2> /dev/null | grep "install ok installed" > /dev/null
}

purge() {
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq -o DPkg::Lock::Timeout=300 korpane \
    > "$tmp/purge.out" 2>&1 || { cat "$tmp/purge.out" >&2; return 1; }
}

install_run_purge() {
  local e2e=$1
  if [ "$(id -u)" -ne 0 ]; then
    echo "check-package: not root; installing the package is left out (skipped)" >&2
    exit 77
  fi
  if dpkg-query -W korpane > /dev/null 2>&1; then
    echo "check-package: purging a korpane package left installed before" >&2
    purge
  fi
  trap 'installed && purge; rm -rf "$tmp"' EXIT
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    -o DPkg::Lock::Timeout=300 "$deb" > "$tmp/install.out" 2>&1 ||
    { cat "$tmp/install.out" >&2; echo "check-package: cannot install $deb" >&2; exit 1; }
  dpkg-query -L korpane > "$tmp/files"

  # As a user starts it: the command from the games folder on the path, in /.
  PATH=/usr/games:$PATH E2E_DEMO=korpane E2E_RUN_DIR=/usr/share/games/korpane E2E_CWD=/ \
    "$e2e" --gtest_filter='FullRun.*'

  purge
  local left=0
  while IFS= read -r f; do
    # Shared folders such as /usr/share stay; whatever was the package's goes.
    if [ -f "$f" ] || [ -L "$f" ]; then
      echo "check-package: $f is left after the purge" >&2
      left=1
    fi
  done < "$tmp/files"
  for d in /usr/share/games/korpane /usr/lib/games/korpane /usr/share/doc/korpane; do
    [ ! -e "$d" ] || { echo "check-package: $d is left after the purge" >&2; left=1; }
  done
  if dpkg-query -W korpane > /dev/null 2>&1; then
    echo "check-package: dpkg still knows korpane after the purge" >&2
    left=1
  fi
  return $left
}

case $mode in
  lint) lint ;;
  install) install_run_purge "$3" ;;
  *) echo "check-package: no mode '$mode' (lint, install)" >&2; exit 2 ;;
esac
