#!/usr/bin/env bash
# Installs the Debian packages a make target needs, but only those that are
# missing, so a second run costs nothing. Usage: install-deps.sh [GROUP...],
# GROUP one of the lists below (demo when none is named). An entry "a|b" is
# met by either package: the SDL 1.2 development files may be the classic
# library's or those of the SDL 1.2 over SDL2 that current systems ship. A
# name the system's package lists do not offer stands for its equivalent
# there (the table below); an entry "?a" is optional: where the system offers
# none of its names it is left out, with a line saying so.
# install-deps.sh --offers NAME: status 0 when NAME is installed or offered.
set -euo pipefail

# Names some releases lack, and what those call the same package.
declare -A equivalent=(
  # Debian testing's SDL 1.2 is itself the SDL 1.2 over SDL2.
  [libsdl1.2-compat]=libsdl1.2debian
)

# The demo and its asset generator, and a virtual X server for make run
# without a display.
demo=(build-essential cmake pkg-config
      "libsdl1.2-dev|libsdl1.2-compat-dev" libsdl-image1.2-dev libsdl-mixer1.2-dev
      libpng-dev libvorbis-dev xvfb xauth)
# The test suite, the benchmarks and the SDL 1.2 over SDL2 they run on; what
# SDL3's X11, Wayland, PipeWire and PulseAudio back ends build against, and
# patch for the mends applied to its release, for the SDL 1.2 over SDL3; the
# headless Wayland desktops (sway, weston, KWin and mutter, with XWayland)
# with their screenshots and keys: grim and wtype for sway, GIO and KWin's
# fake-input protocol for our own shot and key tools, GStreamer's PipeWire
# source for mutter's screen cast; a private PipeWire server (with its pulse
# protocol) and the recorder of its sink; curl for the release sources' fetch
# and python3 to stand in for their projects in its test.
test=(libgtest-dev libbenchmark-dev
      xdotool x11-apps imagemagick vorbis-tools valgrind sox time
      libsdl2-dev libsdl1.2-compat openbox x11-utils fontconfig clang libclang-rt-dev
      libx11-dev libxext-dev libxrandr-dev libxcursor-dev libxfixes-dev libxi-dev
      libxss-dev libxtst-dev libxkbcommon-dev libwayland-dev libwayland-bin libegl-dev
      libdecor-0-dev libpipewire-0.3-dev libpulse-dev patch
      sway xwayland grim wtype weston kwin-wayland mutter libglib2.0-dev
      plasma-wayland-protocols gstreamer1.0-tools gstreamer1.0-pipewire
      gstreamer1.0-plugins-good
      pipewire wireplumber pipewire-pulse pulseaudio-utils dbus
      curl ca-certificates python3)
# The Debian package: dpkg-shlibdeps and dpkg-parsechangelog, strip, and the
# checkers make test runs on it.
package=(dpkg-dev binutils lintian desktop-file-utils appstream)
# The Windows build: its cross-compilers, the autotools that SDL 1.2's release
# source needs, zip for the package; unzip, Wine and X11's headers for its
# tests, which find the program's window (make test skips them without Wine).
windows=(mingw-w64 libz-mingw-w64-dev autoconf automake libtool make zip unzip "?wine" "?wine64"
         libx11-dev)
# The browser version (make web) and its tests in headless Chromium and
# Firefox; oggdec decodes the tracks that the test finds in the page's sound.
web=(emscripten node-acorn nodejs chromium firefox-esr python3 vorbis-tools)
# make video: the encoder; make test checks the video too.
video=(ffmpeg)

# grep reads to the end: one that stops early would fail the pipe by SIGPIPE.
installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep "install ok installed" > /dev/null
}

# Whether the package lists have a version of $1 to install.
offered() {
  apt-cache policy "$1" 2>/dev/null | grep 'Candidate: [^(]' > /dev/null
}

# Names that installed packages provide, one a line (later releases' pkgconf
# provides pkg-config); read only once some entry is not met by name.
provided=
provided_names() {
  dpkg-query -W -f='${db:Status-Abbrev}|${Provides}\n' 2>/dev/null | sed -n 's/^ii *|//p' |
    tr ',' '\n' | sed 's/^ *//; s/[ :].*//' | sort -u
}

# Whether any of the "|"-separated names in $1 is installed, or provided.
met() {
  local p alternatives
  IFS='|' read -ra alternatives <<< "$1"
  for p in "${alternatives[@]}"; do
    installed "$p" && return 0
    [ -n "$provided" ] && grep -qxF -- "$p" <<< "$provided" && return 0
  done
  return 1
}

# The names entry $1 stands for here, "|"-separated: each alternative this
# system has, or else its equivalent; empty when it has none of them.
resolve() {
  local p q alternatives names=()
  IFS='|' read -ra alternatives <<< "${1#\?}"
  for p in "${alternatives[@]}"; do
    for q in "$p" "${equivalent[$p]:-}"; do
      if [ -n "$q" ] && { installed "$q" || offered "$q"; }; then
        names+=("$q")
        break
      fi
    done
  done
  local IFS='|'
  echo "${names[*]}"
}

if [ "${1:-}" = --offers ]; then
  installed "$2" || offered "$2"
  exit
fi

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

# Keeps in unmet only the entries still not met.
recheck() {
  local entry still=()
  for entry in "${unmet[@]}"; do
    met "${entry#\?}" || still+=("$entry")
  done
  unmet=("${still[@]}")
}

unmet=("${pkgs[@]}")
recheck
[ ${#unmet[@]} -eq 0 ] && exit 0
provided=$(provided_names)
recheck
[ ${#unmet[@]} -eq 0 ] && exit 0

# The unmet entries as this system names them, in missing (for apt) and
# firsts (one package each, for a plain apt-get install line), and how many
# needed ones the lists do not offer in unoffered; with $1 final, those stop
# the script and the optional ones left out are named.
plan() {
  missing=()
  firsts=()
  unoffered=0
  local entry names
  for entry in "${unmet[@]}"; do
    names=$(resolve "$entry")
    if [ -z "$names" ] && [ "${entry:0:1}" = "?" ]; then
      [ "$1" = final ] && echo "install-deps: this system offers no ${entry#\?}; what needs it is left out" >&2
      continue
    elif [ -z "$names" ]; then
      unoffered=$((unoffered + 1))
      [ "$1" = final ] || continue
      echo "install-deps: this system offers none of: ${entry//|/, }" >&2
      exit 1
    fi
    met "$names" && continue
    missing+=("${names//|/ | }")
    firsts+=("${names%%|*}")
  done
}

# The lists as they are first, so that a second run, which finds nothing to
# install, needs no network; then fresh ones for what is to be installed.
plan first
if [ ${#missing[@]} -eq 0 ] && [ $unoffered -eq 0 ] &&
   ls /var/lib/apt/lists/*_Packages > /dev/null 2>&1; then
  plan final
  exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo > /dev/null; then
    plan final
    echo "install-deps: not root and no sudo; as root, run: apt-get install ${firsts[*]}" >&2
    exit 1
  fi
  sudo=(sudo)
fi
"${sudo[@]}" apt-get update -qq
plan final
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}" >&2
# env after sudo: sudo's reset environment would drop a variable set before it.
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get satisfy -y -qq --no-install-recommends \
  "${missing[@]}" >&2
