#!/usr/bin/env bash
# Builds the Debian package of the Linux program, build/package/corvane_<version>_<arch>.deb,
# and prints its path.
#   scripts/package.sh          installs what is missing, builds, packages
#   scripts/package.sh --lint   and checks it with lintian: an error or a warning fails
# CORVANE_PACKAGE_MAINTAINER sets the Maintainer field ("Name <address>").
set -euo pipefail
cd "$(dirname "$0")/.."

lint=no
for arg in "$@"; do
  case $arg in
    --lint) lint=yes ;;
    *) echo "usage: scripts/package.sh [--lint]" >&2; exit 2 ;;
  esac
done

. scripts/ccache_env.sh
scripts/deps.sh package

# The dates in the package (changelog, file times) are the last commit's, so the same
# source makes the same package.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || date +%s)
fi
export SOURCE_DATE_EPOCH
maintainer=${CORVANE_PACKAGE_MAINTAINER:-Corvane developers <packages@corvane.invalid>}

cmake --preset package >/dev/null
cmake --build --preset package --target corvane corvane-headless corvane_package_files

version=$(cat build/package/package-version)
arch=$(dpkg --print-architecture)
deb=build/package/corvane_${version}_${arch}.deb
work=build/package/deb
root=$work/root
rm -rf "$work" build/package/corvane_*.deb
mkdir -p "$work/debian"
umask 022

DESTDIR="$PWD/$root" cmake --install build/package --strip >/dev/null
# As Debian strips: also the compilers' notes nobody reads at run time.
strip --remove-section=.comment --remove-section=.note "$root"/usr/bin/*

# Debian's places and forms: compressed manual pages and changelog, the copyright file.
doc=$root/usr/share/doc/corvane
install -d "$doc"
gzip -9n "$root/usr/share/man/man1/corvane.1"
ln -s corvane.1.gz "$root/usr/share/man/man1/corvane-headless.1.gz"
# The fonts' licence text, in the copyright file's form (indented, "." for empty lines).
ofl=$(sed -n '/^SIL OPEN FONT LICENSE/,$p' assets/fonts/PlusJakartaSans-OFL.txt |
  sed -e 's/[[:space:]]*$//' -e 's/^$/./' -e 's/^/ /')
awk -v ofl="$ofl" '$0 == "@OFL@" { print ofl; next } { print }' packaging/linux/debian/copyright >"$doc/copyright"
cat >"$work/debian/changelog" <<EOF
corvane ($version) unstable; urgency=medium

  * Corvane Server $version.

 -- $maintainer  $(date -R -u -d "@$SOURCE_DATE_EPOCH")
EOF
gzip -9n -c "$work/debian/changelog" >"$doc/changelog.gz"

# The control file: dependencies from the libraries the programs load (dpkg-shlibdeps),
# the installed size from the tree (dpkg-gencontrol).
sed "s|@MAINTAINER@|$maintainer|" packaging/linux/debian/control >"$work/debian/control"
install -d "$root/DEBIAN"
install -m 0755 packaging/linux/debian/postinst "$root/DEBIAN/postinst"
(
  cd "$work"
  dpkg-shlibdeps -Tdebian/substvars root/usr/bin/corvane root/usr/bin/corvane-headless
  echo "misc:Depends=" >>debian/substvars
  dpkg-gencontrol -pcorvane -Proot -Tdebian/substvars -fdebian/files
)
(cd "$root" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/md5sums" "$root/DEBIAN/control"

# Every file's time is the last commit's, however old the checkout's copies are (dpkg-deb
# only clamps the newer ones).
find "$root" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null

if [ "$lint" = yes ]; then
  lintian --fail-on error,warning --display-info "$deb"
fi
echo "$deb ($(du -k "$deb" | cut -f1) KiB)"
