#!/usr/bin/env bash
# The whole Windows program, cross-compiled with MinGW-w64: builds (or reuses) the Windows
# toolchain (scripts/windows_toolchain.sh, cached outside the clone), then the `windows`
# preset into build/windows (build/windows/bin runs under Wine as it is).
#   scripts/windows.sh              build the program and its tests
#   scripts/windows.sh --package    also the zip and the installer in build/windows/dist
#   scripts/windows.sh --test       also run the suite under Wine (ctest --preset windows)
# Optional: CORVANE_VIGEMBUS_SETUP=/path/to/ViGEmBus_Setup.exe ships the driver's
# installer beside the program in both packages.
set -euo pipefail
cd "$(dirname "$0")/.."
package=0 test=0
for arg in "$@"; do
  case $arg in
    --package) package=1 ;;
    --test) test=1 ;;
    -h|--help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "windows.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done
. scripts/ccache_env.sh
prefix=$(scripts/windows_toolchain.sh | tail -n1)
export CORVANE_WINDOWS_PREFIX=$prefix
# A new toolchain (changed recipe or packages) means a fresh configuration: the cache
# holds the old prefix's package paths.
fresh=()
cache_file=build/windows/CMakeCache.txt
if [ -f $cache_file ] && ! grep -qx "CORVANE_WINDOWS_PREFIX:PATH=$prefix" $cache_file; then
  fresh=(--fresh)
fi
cmake --preset windows "${fresh[@]}" -DCORVANE_WINDOWS_PREFIX="$prefix" >/dev/null
cmake --build --preset windows
if [ $package = 1 ]; then
  packaging/windows/package.sh build/windows
fi
if [ $test = 1 ]; then
  ctest --preset windows ${CORVANE_CTEST_JOBS:+-j "$CORVANE_CTEST_JOBS"}
fi
