#!/usr/bin/env bash
# Installs what is missing, builds Corvane and starts it. Arguments go to the program
# (for example --headless, --port N, --beacon-to HOST:PORT).
#
# This launcher is for Linux development machines: unless you pass --beacon-to yourself,
# the discovery beacon goes to 127.0.0.1:7778 instead of a LAN broadcast. Without a
# display it starts the headless server.
set -euo pipefail
cd "$(dirname "$0")/.."

# Objects cached by ccache are keyed on paths relative to the checkout, so that a
# fresh clone elsewhere reuses them.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
# Precompiled headers are cacheable only with these (the header's build time and
# mtime would otherwise make every user of it a miss).
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime

scripts/deps.sh run
cmake --preset dev >/dev/null
cmake --build --preset dev

args=("$@")
case " $* " in *" --beacon-to "*) ;; *) args+=(--beacon-to 127.0.0.1:7778) ;; esac
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  case " $* " in *" --headless "*) ;; *) echo "No display found: starting the headless server."; args+=(--headless) ;; esac
fi
exec build/dev/bin/corvane "${args[@]}"
