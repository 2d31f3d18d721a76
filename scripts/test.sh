#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite:
#   1. the phone-message and WebSocket-framing fuzzers, 60 s in all (clang, libFuzzer
#      + ASan/UBSan),
#   2. the Win32 layer cross-compiled with MinGW-w64, its tests under Wine; then the whole
#      Windows program (scripts/windows.sh): its toolchain from Debian's sources (cached
#      outside the clone), its suite, end-to-end checks and packages under Wine,
#   3. the full suite under AddressSanitizer + UndefinedBehaviorSanitizer,
#   4. the Debian package, checked with lintian and built again in another folder (the
#      same bytes); with CORVANE_PACKAGE_TEST=1 (CI sets it)
#      also installed into a fresh Debian 12 root, run there, removed and purged, and
#      scripts/run.sh run in another such root from a copy of this checkout,
#   5. the full suite in the normal build (its CTest summary is the last line).
# Set CORVANE_FUZZ_SECONDS to change the fuzzing time.
set -euo pipefail
cd "$(dirname "$0")/.."

. scripts/ccache_env.sh

scripts/deps.sh test

export QT_QPA_PLATFORM=offscreen
export WINEDEBUG=-all
export WINEPREFIX="$PWD/build/wineprefix"
export WINEDLLOVERRIDES="mscoree,mshtml="

step() { printf '\n=== %s ===\n' "$*"; }

step "fuzzing the phone-message decoder and the WebSocket framing"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
# Two thirds of the time to the message decoder, one third to the framing.
seconds=${CORVANE_FUZZ_SECONDS:-60}
mkdir -p build/fuzz/corpus build/fuzz/corpus-frames
build/fuzz/fuzz/fuzz_phone_message -max_total_time=$((seconds * 2 / 3)) \
  -print_final_stats=1 build/fuzz/corpus fuzz/corpus 2>&1 | tail -n 12
build/fuzz/fuzz/fuzz_ws_frames -max_total_time=$((seconds - seconds * 2 / 3)) \
  -print_final_stats=1 build/fuzz/corpus-frames fuzz/corpus-frames 2>&1 | tail -n 12

step "Win32 layer (MinGW-w64, tests under Wine)"
cmake --preset mingw >/dev/null
cmake --build --preset mingw
ctest --preset mingw

# The whole Windows program: self-contained (its own preset, Wine prefix and cache).
step "Windows program (MinGW-w64, the cached toolchain; suite, packages under Wine)"
CORVANE_CTEST_JOBS=${CORVANE_CTEST_JOBS:-2} scripts/windows.sh --test

step "AddressSanitizer + UndefinedBehaviorSanitizer"
cmake --preset asan >/dev/null
cmake --build --preset asan
ctest --preset asan -j2

step "Debian package (lintian)"
scripts/package.sh --lint
tests/package/reproducible_test.sh build/package/corvane_*.deb
if [ "${CORVANE_PACKAGE_TEST:-0}" = 1 ]; then
  step "Debian package installed into a fresh Debian 12 root"
  tests/package/install_test.py build/package/corvane_*.deb
  step "scripts/run.sh in a fresh Debian 12 root, with only the run set"
  tests/package/fresh_run_test.py
fi

step "normal build"
cmake --preset dev >/dev/null
cmake --build --preset dev
ctest --preset dev -j2
