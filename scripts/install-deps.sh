#!/usr/bin/env bash
# Installs the Debian packages the demo, its asset generator and its tests need,
# but only those that are missing, so a second run costs nothing.
set -euo pipefail
pkgs=(build-essential cmake pkg-config
      libsdl1.2-dev libsdl-image1.2-dev libsdl-mixer1.2-dev libpng-dev libvorbis-dev
      libgtest-dev libbenchmark-dev
      xvfb xauth xdotool x11-apps imagemagick vorbis-tools valgrind sox time)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}" >&2
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
