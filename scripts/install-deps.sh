#!/usr/bin/env bash
# Installs the Debian packages the demo, its asset generator and its tests need,
# but only those that are missing, so a second run costs nothing. An entry
# "a|b" is met by either package: the SDL 1.2 development files may be the
# classic library's or those of the SDL 1.2 over SDL2 that current systems ship.
set -euo pipefail
pkgs=(build-essential cmake pkg-config
      "libsdl1.2-dev|libsdl1.2-compat-dev" libsdl-image1.2-dev libsdl-mixer1.2-dev
      libpng-dev libvorbis-dev
      libgtest-dev libbenchmark-dev
      xvfb xauth xdotool x11-apps imagemagick vorbis-tools valgrind sox time
      libsdl2-dev libsdl1.2-compat openbox x11-utils fontconfig clang libclang-rt-dev)

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

missing=()
for entry in "${pkgs[@]}"; do
  met=no
  IFS='|' read -ra alternatives <<< "$entry"
  for p in "${alternatives[@]}"; do
    if installed "$p"; then
      met=yes
      break
    fi
  done
  [ $met = yes ] || missing+=("${entry//|/ | }")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}" >&2
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
$sudo apt-get update -qq
$sudo env DEBIAN_FRONTEND=noninteractive apt-get satisfy -y -qq --no-install-recommends \
  "${missing[@]}" >&2
