#!/usr/bin/env bash
# Installs the Debian packages a make target needs, but only those that are
# missing, so a second run costs nothing. Usage: install-deps.sh [GROUP...],
# GROUP one of the lists below (demo when none is named). An entry "a|b" is
# met by either package: the SDL 1.2 development files may be the classic
# library's or those of the SDL 1.2 over SDL2 that current systems ship.
set -euo pipefail

# The demo and its asset generator, and a virtual X server for make run
# without a display.
demo=(build-essential cmake pkg-config
      "libsdl1.2-dev|libsdl1.2-compat-dev" libsdl-image1.2-dev libsdl-mixer1.2-dev
      libpng-dev libvorbis-dev xvfb xauth)
# The test suite, the benchmarks and the SDL 1.2 over SDL2 they run on; what
# SDL3's X11, Wayland, PipeWire and PulseAudio back ends build against, for
# the SDL 1.2 over SDL3; a headless Wayland session (sway, XWayland) with its
# screenshots and keys; a private PipeWire server (with its pulse protocol)
# and the recorder of its sink.
test=(libgtest-dev libbenchmark-dev
      xdotool x11-apps imagemagick vorbis-tools valgrind sox time
      libsdl2-dev libsdl1.2-compat openbox x11-utils fontconfig clang libclang-rt-dev
      libx11-dev libxext-dev libxrandr-dev libxcursor-dev libxfixes-dev libxi-dev
      libxss-dev libxtst-dev libxkbcommon-dev libwayland-dev libwayland-bin libegl-dev
      libdecor-0-dev libpipewire-0.3-dev libpulse-dev
      sway xwayland grim wtype
      pipewire wireplumber pipewire-pulse pulseaudio-utils dbus)
# The Debian package: dpkg-shlibdeps and dpkg-parsechangelog, strip, and the
# checkers make test runs on it.
package=(dpkg-dev binutils lintian desktop-file-utils appstream)
# The Windows build: its cross-compilers, the autotools that SDL 1.2's release
# source needs, zip for the package; unzip, Wine and X11's headers for its
# tests, which find the program's window.
windows=(mingw-w64 libz-mingw-w64-dev autoconf automake libtool make zip unzip wine wine64
         libx11-dev)
# The browser version (make web) and its test in headless Chromium.
web=(emscripten node-acorn nodejs chromium python3)
# make video: the encoder; make test checks the video too.
video=(ffmpeg)

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

groups=("$@")
[ ${#groups[@]} -gt 0 ] || groups=(demo)
pkgs=()
for g in "${groups[@]}"; do
  case $g in
    demo) pkgs+=("${demo[@]}") ;;
    test) pkgs+=("${test[@]}") ;;
    package) pkgs+=("${package[@]}") ;;
    windows) pkgs+=("${windows[@]}") ;;
    web) pkgs+=("${web[@]}") ;;
    video) pkgs+=("${video[@]}") ;;
    *) echo "install-deps: no package list named '$g'" >&2; exit 2 ;;
  esac
done

missing=()
firsts=()  # one package per missing entry, for a plain apt-get install line
for entry in "${pkgs[@]}"; do
  met=no
  IFS='|' read -ra alternatives <<< "$entry"
  for p in "${alternatives[@]}"; do
    if installed "$p"; then
      met=yes
      break
    fi
  done
  if [ $met = no ]; then
    missing+=("${entry//|/ | }")
    firsts+=("${alternatives[0]}")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo > /dev/null; then
    echo "install-deps: not root and no sudo; as root, run: apt-get install ${firsts[*]}" >&2
    exit 1
  fi
  sudo=(sudo)
fi
echo "installing: ${missing[*]}" >&2
# env after sudo: sudo's reset environment would drop a variable set before it.
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get satisfy -y -qq --no-install-recommends \
  "${missing[@]}" >&2
