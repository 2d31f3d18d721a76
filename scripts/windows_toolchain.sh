#!/usr/bin/env bash
# Builds (or reuses) the Windows toolchain prefix: a trimmed Qt 6 (qtbase + qtwebsockets,
# the Windows platform plugin, the schannel TLS backend), QCoro, qrcodegen, nlohmann-json and
# GoogleTest, cross-compiled with MinGW-w64 from Debian's own source packages.
#
# The sources are fetched with a private apt state (its own sources list, lists and cache
# under the cache folder); the machine's apt configuration is never changed. The prefix
# lands in $CORVANE_WINDOWS_CACHE/<key> (default ~/.cache/corvane-windows, beside the
# compiler cache), where <key> hashes this recipe and the source package versions: a fresh
# clone on the same machine reuses it, a changed recipe or a new Debian revision rebuilds it.
#
# Usage: scripts/windows_toolchain.sh            prints the prefix on the last line
# Environment: CORVANE_WINDOWS_JOBS (parallel jobs, default: all cores, at most 8)
set -euo pipefail

recipe="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"
cache=${CORVANE_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/corvane-windows}
jobs=${CORVANE_WINDOWS_JOBS:-$(($(nproc) < 8 ? $(nproc) : 8))}
host=x86_64-w64-mingw32
mkdir -p "$cache"

log() { echo "windows toolchain: $*" >&2; }

# --- the private apt state -----------------------------------------------------------
apt_dir=$cache/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
cat >"$apt_dir/sources.list" <<'EOF'
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
EOF
apt_opts=(
  -o "Dir::Etc::sourcelist=$apt_dir/sources.list" -o "Dir::Etc::sourceparts=-"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
  -o "APT::Sandbox::User=root" -o "Debug::NoLocking=1"
)
src_pkgs=(qt6-base qt6-websockets qcoro qr-code-generator)

# Serialises builds of the same cache between clones on this machine.
exec 9>"$cache/.lock"
flock 9

# The lists are refreshed at most once a day; older ones still serve when the archive
# cannot be reached (the versions, and so the key, are then those last seen).
if [ -z "$(find "$apt_dir/lists" -maxdepth 1 -name '*Sources*' -mtime -1 2>/dev/null)" ]; then
  log "updating the private source lists"
  if ! apt-get "${apt_opts[@]}" -qq update >&2; then
    [ -n "$(find "$apt_dir/lists" -maxdepth 1 -name '*Sources*' 2>/dev/null)" ] || exit 1
    log "the archive cannot be reached: using the lists from before"
  fi
fi
versions=""
for p in "${src_pkgs[@]}"; do
  v=$(apt-cache "${apt_opts[@]}" showsrc "$p" | awk '/^Version:/ {print $2}' | sort -V | tail -n1)
  [ -n "$v" ] || { log "no source package $p"; exit 1; }
  versions+="$p=$v "
done
host_pkgs=(nlohmann-json3-dev googletest qt6-base-dev g++-mingw-w64-x86-64-posix)
for p in "${host_pkgs[@]}"; do
  versions+="$p=$(dpkg-query -W -f='${Version}' "$p") "
done
key=$( (cat "$recipe"; echo "$versions") | sha256sum | cut -c1-16)
prefix=$cache/$key
if [ -f "$prefix/.complete" ]; then
  log "reusing $prefix"
  echo "$prefix"
  exit 0
fi

log "building into $prefix ($versions)"
work=$cache/work-$key
rm -rf "$prefix" "$work"
mkdir -p "$prefix" "$work/src"
start=$(date +%s)

# --- sources -------------------------------------------------------------------------
(
  cd "$work/src"
  apt-get "${apt_opts[@]}" -qq source --download-only "${src_pkgs[@]}" >&2
  for dsc in *.dsc; do dpkg-source --no-check -x "$dsc" >/dev/null; done
)
srcdir() { find "$work/src" -maxdepth 1 -mindepth 1 -type d -name "$1-*" | head -n1; }

toolchain=$work/mingw.cmake
cat >"$toolchain" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $host-gcc-posix)
set(CMAKE_CXX_COMPILER $host-g++-posix)
set(CMAKE_RC_COMPILER $host-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$host $prefix)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig PKG_CONFIG_PATH=

# --- qtbase --------------------------------------------------------------------------
log "qtbase (the longest step)"
mkdir -p "$work/qtbase"
(
  cd "$work/qtbase"
  "$(srcdir qt6-base)/configure" -prefix "$prefix" -release -shared \
    -xplatform win32-g++ -device-option CROSS_COMPILE=$host- \
    -qt-host-path /usr \
    -nomake examples -nomake tests -nomake benchmarks -nomake manual-tests \
    -nomake minimal-static-tests \
    -no-opengl -no-dbus -no-icu -no-glib -no-fontconfig \
    -no-feature-vulkan -no-feature-sql -no-feature-printsupport -no-feature-concurrent \
    -no-feature-tabletevent -no-feature-direct2d1_1 -no-feature-zstd \
    -qt-zlib -qt-pcre -qt-harfbuzz -qt-libpng -qt-freetype -qt-doubleconversion -no-libjpeg \
    -no-openssl -feature-schannel \
    -- -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake >&2
  cmake --build . --parallel "$jobs" >&2
  cmake --install . >&2
)

# --- qtwebsockets --------------------------------------------------------------------
log "qtwebsockets"
mkdir -p "$work/qtwebsockets"
(
  cd "$work/qtwebsockets"
  "$prefix/bin/qt-configure-module" "$(srcdir qt6-websockets)" -- -G Ninja >&2
  cmake --build . --parallel "$jobs" >&2
  cmake --install . >&2
)

qt_toolchain=$prefix/lib/cmake/Qt6/qt.toolchain.cmake

# --- QCoro ---------------------------------------------------------------------------
# MinGW exports no symbol of a DLL unless told; QCoro relies on MSVC's export-all.
log "QCoro"
cmake -S "$(srcdir qcoro)" -B "$work/qcoro" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$qt_toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DUSE_QT_VERSION=6 \
  -DBUILD_TESTING=OFF -DQCORO_BUILD_EXAMPLES=OFF -DQCORO_WITH_QTDBUS=OFF \
  -DQCORO_WITH_QML=OFF -DQCORO_WITH_QTQUICK=OFF \
  -DCMAKE_SHARED_LINKER_FLAGS=-Wl,--export-all-symbols >&2
cmake --build "$work/qcoro" --parallel "$jobs" >&2
cmake --install "$work/qcoro" >&2

# --- qrcodegen (a static library and its pkg-config file) ----------------------------
log "qrcodegen"
qr=$(srcdir qr-code-generator)
qr_ver=$(awk '/^Version:/ {print $2}' "$work"/src/qr-code-generator_*.dsc | cut -d- -f1)
mkdir -p "$work/qr" "$prefix/include/qrcodegen" "$prefix/lib/pkgconfig"
$host-g++-posix -O2 -std=c++17 -c "$qr/cpp/qrcodegen.cpp" -o "$work/qr/qrcodegen.o"
$host-ar rcs "$prefix/lib/libqrcodegencpp.a" "$work/qr/qrcodegen.o"
cp "$qr/cpp/qrcodegen.hpp" "$prefix/include/qrcodegen/"
cat >"$prefix/lib/pkgconfig/qrcodegencpp.pc" <<EOF
prefix=$prefix
Name: qrcodegencpp
Description: QR Code generator library (C++)
Version: $qr_ver
Libs: -L\${prefix}/lib -lqrcodegencpp
Cflags: -I\${prefix}/include/qrcodegen
EOF

# --- nlohmann-json (header-only: the headers and CMake package, never /usr/include) ---
log "nlohmann-json"
mkdir -p "$prefix/include" "$prefix/share/cmake"
cp -r /usr/include/nlohmann "$prefix/include/"
cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"
# (Its package file finds the headers relative to itself.)

# --- GoogleTest ----------------------------------------------------------------------
log "GoogleTest"
cmake -S /usr/src/googletest -B "$work/gtest" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" -Dgtest_disable_pthreads=OFF >&2
cmake --build "$work/gtest" --parallel "$jobs" >&2
cmake --install "$work/gtest" >&2

# The MinGW runtime DLLs the program needs beside it.
mkdir -p "$prefix/runtime"
for dll in libgcc_s_seh-1.dll libstdc++-6.dll libwinpthread-1.dll; do
  f=$($host-g++-posix -print-file-name=$dll)
  [ -f "$f" ] || f=$(find /usr/lib/gcc/$host /usr/$host/lib -name "$dll" -path '*posix*' | head -n1)
  [ -f "$f" ] || f=$(find /usr/lib/gcc/$host /usr/$host/lib -name "$dll" | head -n1)
  cp "$f" "$prefix/runtime/"
done

rm -rf "$work"
echo "$versions" >"$prefix/.versions"
touch "$prefix/.complete"
log "built in $(($(date +%s) - start)) s ($(du -sh "$prefix" | cut -f1))"
# Older prefixes of this cache are removed once a new one is complete.
find "$cache" -mindepth 1 -maxdepth 1 -type d -regex '.*/[0-9a-f]\{16\}' ! -name "$key" \
  -exec rm -rf {} +
echo "$prefix"
