#!/usr/bin/env bash
# Builds the Debian package BUILD/korpane_VERSION_ARCH.deb from the built demo:
# the program in /usr/lib/games/korpane, its font and data in
# /usr/share/games/korpane, the korpane command in /usr/games, a desktop
# entry, icon, man page and AppStream metainfo. Its dependencies are those of
# the libraries the program links, as dpkg-shlibdeps finds them.
# Usage: make-package.sh [BUILD]
set -euo pipefail
build=${1:-build}
src=$(cd "$(dirname "$0")/.." && pwd)
pkg=$src/packaging
run=$build/run
icon=$build/icon/korpane.png
for f in "$run/demo" "$run/font.png" "$run/data" "$icon"; do
  [ -e "$f" ] || { echo "make-package: $f is missing; build first (make build)" >&2; exit 1; }
done

version=$(dpkg-parsechangelog -l "$pkg/changelog" -S Version)
arch=$(dpkg --print-architecture)
stage=$build/package
root=$stage/debian/korpane
rm -rf "$stage"
umask 022
mkdir -p "$root/DEBIAN"

# The program is architecture-dependent, so it lives under /usr/lib; the
# command in /usr/games starts it from its data folder.
install -D -m 0755 "$pkg/korpane.sh" "$root/usr/games/korpane"
install -d "$root/usr/lib/games/korpane"
strip --strip-unneeded --remove-section=.comment --remove-section=.note \
  -o "$root/usr/lib/games/korpane/korpane" "$run/demo"
share=$root/usr/share
install -D -m 0644 "$run/font.png" "$share/games/korpane/font.png"
install -d "$share/games/korpane/data"
install -m 0644 "$run"/data/* "$share/games/korpane/data/"
install -D -m 0644 "$pkg/korpane.desktop" "$share/applications/korpane.desktop"
install -D -m 0644 "$icon" "$share/icons/hicolor/128x128/apps/korpane.png"
install -D -m 0644 "$pkg/korpane.metainfo.xml" "$share/metainfo/org.korpane.korpane.metainfo.xml"
install -d "$share/man/man6" "$share/doc/korpane"
gzip -9n < "$pkg/korpane.6" > "$share/man/man6/korpane.6.gz"
gzip -9n < "$pkg/changelog" > "$share/doc/korpane/changelog.gz"
install -m 0644 "$pkg/copyright" "$share/doc/korpane/copyright"

# dpkg-shlibdeps reads the package from a debian/control beside its tree.
mkdir -p "$stage/debian"
printf 'Source: korpane\n\nPackage: korpane\nArchitecture: any\n' > "$stage/debian/control"
depends=$(cd "$stage" && dpkg-shlibdeps -O debian/korpane/usr/lib/games/korpane/korpane |
  sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "make-package: dpkg-shlibdeps found no dependencies" >&2; exit 1; }

size=$(du -sk --apparent-size "$root/usr" | cut -f1)
(cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) > "$root/DEBIAN/md5sums"
cat > "$root/DEBIAN/control" <<CONTROL
Package: korpane
Version: $version
Architecture: $arch
Maintainer: The korpane developers <korpane@example.org>
Installed-Size: $size
Depends: $depends
Section: games
Priority: optional
Description: fifty-second audiovisual demo in two scenes
 A short, non-interactive demo: a fjord at dusk eaten away by noise under
 seven captions, braided plaques sweeping in to uncover a runestone on the
 moor, and a hooded viking drifting past a gravestone, to two tracks of its
 own music. It runs full screen at 640 x 480 for about fifty seconds and
 ends by itself; Escape ends it sooner.
 .
 The pictures, the font and the music are the project's own, made from
 source by its generator.
CONTROL

rm -f "$build"/korpane_*.deb
out=$build/korpane_${version}_${arch}.deb
# The files' dates: the last commit's, or without git the changelog's last
# entry's (a date of 0 is an error to lintian).
epoch=$(git -C "$src" log -1 --format=%ct 2> /dev/null ||
        dpkg-parsechangelog -l "$pkg/changelog" -S Timestamp)
SOURCE_DATE_EPOCH=$epoch \
  dpkg-deb --root-owner-group -Zxz --build "$root" "$out" > /dev/null
echo "wrote $out (Depends: $depends)" >&2
