#!/bin/sh
# The Wine prefix the Windows tests run in ($WINEPREFIX, set by the test preset).
#   wine_prefix.sh prepare            made once, with the null display driver (programs
#       have windows, the stop request of a program without a console is a message to
#       its window, and no display is needed);
#   wine_prefix.sh start ANCHOR_EXE   that, then the anchor keeps the prefix's server and
#       system processes running, with their output on /dev/null, until
#   wine_prefix.sh end                ends everything in the prefix.
# (The first program to start Wine starts those processes, and they inherit its output:
# a test's pipes held open would make CTest wait for the test's whole time limit.)
# The window's own end-to-end test and the packages' test use prefixes of their own.
set -eu
: "${WINEPREFIX:?WINEPREFIX must name the tests' Wine prefix}"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
case ${1:-start} in
  end)
    wineserver -k 2>/dev/null || true
    exit 0 ;;
esac
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  wineboot -i </dev/null >/dev/null 2>&1
fi
if ! grep -q '"Graphics"="null"' "$WINEPREFIX/user.reg" 2>/dev/null; then
  wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >/dev/null 2>&1
fi
[ "${1:-start}" = prepare ] && exit 0
anchor=${2:?usage: wine_prefix.sh start ANCHOR_EXE}
# Whatever runs in the prefix now holds someone's pipes: start afresh.
wineserver -k 2>/dev/null || true
wineserver -w
setsid wine "$anchor" </dev/null >/dev/null 2>&1 &
# Ready once the server answers (the anchor's start has brought up the system processes).
wine cmd /c exit </dev/null >/dev/null 2>&1
echo "wine prefix ready: $WINEPREFIX"
