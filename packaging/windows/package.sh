#!/usr/bin/env bash
# The Windows packages from a built `windows` preset (scripts/windows.sh --package):
#   <build>/dist/corvane-<version>-windows-x64.zip   the portable folder
#   <build>/dist/corvane-<version>-setup.exe         the installer (Debian's NSIS)
# Both hold the same folder: the stripped program, only the libraries and plugins it
# loads, and the licences of what is shipped. CORVANE_VIGEMBUS_SETUP names a
# ViGEmBus_Setup.exe to put beside the program (the Connect page offers to run it),
# CORVANE_VIGEMCLIENT_DLL the ViGEmClient.dll the program loads.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:?usage: package.sh BUILD_DIR}" && pwd)
version=$(cat "$build/package-version")
prefix=$(sed -n 's/^CORVANE_WINDOWS_PREFIX:PATH=//p' "$build/CMakeCache.txt")
name=corvane-$version-windows-x64
dist=$build/dist
stage=$dist/$name
rm -rf "$stage" "$dist/$name.zip" "$dist/corvane-$version-setup.exe"
mkdir -p "$stage/licenses"

strip=x86_64-w64-mingw32-strip
install -m 0644 "$build/bin/corvane.exe" "$stage/"
while read -r file; do
  [ -n "$file" ] || continue
  mkdir -p "$stage/$(dirname "$file")"
  install -m 0644 "$build/bin/$file" "$stage/$file"
done <"$build/windows-runtime.txt"
find "$stage" -name '*.exe' -o -name '*.dll' | while read -r f; do $strip --strip-unneeded "$f"; done
if [ -n "${CORVANE_VIGEMBUS_SETUP:-}" ]; then
  install -m 0644 "$CORVANE_VIGEMBUS_SETUP" "$stage/ViGEmBus_Setup.exe"
fi
# The bus's client library (a 64-bit ViGEmClient.dll), which the program loads from its
# own folder; without it the program runs with keyboard output only.
if [ -n "${CORVANE_VIGEMCLIENT_DLL:-}" ]; then
  install -m 0644 "$CORVANE_VIGEMCLIENT_DLL" "$stage/ViGEmClient.dll"
fi

# --- licences ------------------------------------------------------------------------
lic=$stage/licenses
versions=$(cat "$prefix/.versions" 2>/dev/null || true)
ver() { sed -n "s/.*\b$1=\([^ ]*\).*/\1/p" <<<"$versions"; }
cp /usr/share/common-licenses/LGPL-3 "$lic/Qt-LGPL-3.0.txt"
cp /usr/share/common-licenses/GPL-3 "$lic/Qt-GPL-3.0.txt"
cat >"$lic/Qt-SOURCE.txt" <<TXT
Qt 6 (the Qt6*.dll libraries and the plugins in platforms/, styles/ and tls/) is used
under the GNU Lesser General Public License version 3 (Qt-LGPL-3.0.txt, which adds to
Qt-GPL-3.0.txt). The libraries are linked dynamically: you may replace them with your own
build of the same version.

They are built, unchanged apart from Debian's patches, from Debian's source packages
  qt6-base $(ver qt6-base)
  qt6-websockets $(ver qt6-websockets)
(Debian 12 "bookworm", main). The source is at https://sources.debian.org/src/qt6-base/
and https://sources.debian.org/src/qt6-websockets/, or with
  apt-get source qt6-base=$(ver qt6-base) qt6-websockets=$(ver qt6-websockets)
The build recipe is scripts/windows_toolchain.sh in Corvane's source.
TXT
cp /usr/share/doc/qcoro-qt6-dev/copyright "$lic/QCoro-MIT.txt"
cp /usr/share/doc/nlohmann-json3-dev/copyright "$lic/nlohmann-json-MIT.txt"
cp /usr/share/doc/libqrcodegencpp-dev/copyright "$lic/qrcodegen-MIT.txt"
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$lic/GCC-runtime.txt"
cp /usr/share/doc/mingw-w64-common/copyright "$lic/mingw-w64-winpthreads.txt"
cp "$root/assets/fonts/JetBrainsMono-OFL.txt" "$root/assets/fonts/PlusJakartaSans-OFL.txt" "$lic/"
cp "$root/assets/icons/symbols/LICENSE" "$lic/icons-Apache-2.0.txt"

# --- the zip -------------------------------------------------------------------------
(cd "$dist" && zip -qrX "$name.zip" "$name")

# --- the installer -------------------------------------------------------------------
# The uninstaller removes exactly the installed files, then the folders they were in.
(
  cd "$stage"
  find . -type f | sort | sed 's|^\./||; s|/|\\|g; s|.*|  Delete "$INSTDIR\\&"|'
  find . -mindepth 1 -type d | sort -r | sed 's|^\./||; s|/|\\|g; s|.*|  RMDir "$INSTDIR\\&"|'
) >"$dist/files.nsh"
size_kb=$(du -sk "$stage" | cut -f1)
IFS=. read -r v1 v2 v3 v4 <<<"$(cat "$build/package-version-numeric")"
makensis -V2 -INPUTCHARSET UTF8 \
  -DVERSION="$version" -DVERSION_NUMERIC="$v1.$v2.$v3.$v4" -DSTAGE="$stage" \
  -DSIZE_KB="$size_kb" -DICON="$root/assets/windows/corvane.ico" \
  -DOUTFILE="$dist/corvane-$version-setup.exe" "$here/corvane.nsi"
echo "$dist/$name.zip ($(du -h "$dist/$name.zip" | cut -f1))"
echo "$dist/corvane-$version-setup.exe ($(du -h "$dist/corvane-$version-setup.exe" | cut -f1))"
