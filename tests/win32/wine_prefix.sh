#!/bin/sh
# Prepares the Wine prefix the Windows tests run in ($WINEPREFIX, set by the test preset):
# made once, with the null display driver, so that programs have windows (the stop
# request of a program without a console is a message to its window) without a display.
# The window's own end-to-end test uses a prefix of its own with Xvfb.
set -eu
: "${WINEPREFIX:?WINEPREFIX must name the tests' Wine prefix}"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1
fi
if ! grep -q '"Graphics"="null"' "$WINEPREFIX/user.reg" 2>/dev/null; then
  wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
  wineserver -w
fi
echo "wine prefix ready: $WINEPREFIX"
