#!/usr/bin/env bash
# Installs what is missing, builds Corvane and starts it. Arguments go to the program
# (for example --headless, --port N, --beacon-to HOST:PORT).
#
# This launcher is for Linux development machines: unless you pass --beacon-to yourself,
# the discovery beacon goes to 127.0.0.1:7778 instead of a LAN broadcast. Without a
# display it starts the headless server.
set -euo pipefail
cd "$(dirname "$0")/.."

. scripts/ccache_env.sh

# Only what the programs need: without the test set installed, the configuration leaves the
# tests out (and says so), and only the two programs are built.
scripts/deps.sh run
cmake --preset dev >/dev/null
cmake --build --preset dev --target corvane corvane-headless

args=("$@")
case " $* " in *" --beacon-to "*) ;; *) args+=(--beacon-to 127.0.0.1:7778) ;; esac
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  case " $* " in *" --headless "*) ;; *) echo "No display found: starting the headless server."; args+=(--headless) ;; esac
fi
exec build/dev/bin/corvane "${args[@]}"
