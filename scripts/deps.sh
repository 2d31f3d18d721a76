#!/usr/bin/env bash
# Installs the Debian packages Corvane needs to build, run and test, skipping those
# already present. Usage: scripts/deps.sh [run|package|test]   (default: test, the full set)
set -euo pipefail
what=${1:-test}

run_pkgs=(
  cmake ninja-build g++ lld pkg-config ccache
  qt6-base-dev qt6-websockets-dev qt6-svg-dev qcoro-qt6-dev
  nlohmann-json3-dev libqrcodegencpp-dev libgl-dev libssl-dev
  qt6-qpa-plugins fonts-jetbrains-mono
)
# scripts/package.sh: the Debian package's tools, its manual page, its check.
package_pkgs=(dpkg-dev scdoc lintian)
test_pkgs=(
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  g++-mingw-w64-x86-64-posix wine wine64
  nsis zip
  xvfb xauth libzbar-dev zbar-tools
  chromium firefox-esr webkit2gtk-driver nodejs python3-websockets
  debootstrap systemd
  qemu-system-x86 busybox-static python3-evdev libsdl2-dev
)

pkgs=("${run_pkgs[@]}")
case $what in
  package) pkgs+=("${package_pkgs[@]}") ;;
  test) pkgs+=("${package_pkgs[@]}" "${test_pkgs[@]}") ;;
esac

missing=()
for p in "${pkgs[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The browser controller's tests drive Debian's Chromium through playwright-core, Firefox
# ESR through puppeteer-core and WebKitGTK through selenium-webdriver (with Debian's
# WebKitWebDriver), and the server's WebSocket side is tested against node's ws client;
# all are pinned by tests/web/package-lock.json (nothing downloads a browser or a driver).
if [ "$what" = test ]; then
  root=$(cd "$(dirname "$0")/.." && pwd)
  if ! command -v npm >/dev/null 2>&1; then
    sudo_cmd=()
    if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends npm
  fi
  # Every package the lock file pins must be there in its version.
  if ! (cd "$root/tests/web" && node -e "
      const lock = require('./package-lock.json').packages;
      for (const [where, entry] of Object.entries(lock)) {
        if (!where.startsWith('node_modules/')) continue;
        if (require('./' + where + '/package.json').version !== entry.version) process.exit(1);
      }" 2>/dev/null); then
    echo "Installing the browser tests' npm packages (tests/web)"
    (cd "$root/tests/web" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
  fi
fi
