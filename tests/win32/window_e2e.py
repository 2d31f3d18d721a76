#!/usr/bin/python3
"""The Windows program's window under Wine (Xvfb, Wine's X11 driver, a prefix of its own),
with the stand-in bus and SendInput, looked at as Windows tools would (window_probe.exe):

- the title "Corvane Server", the frame 1200 × 800 and never smaller than 820 × 600;
- its frame once the server runs (it starts after the first frame), taken from the
  screen: both QR codes decode (with zbar, on the Linux
  side) to the address it listens on, the port the beacon names;
- the title bar follows AppsUseLightTheme (dark at 0, light at 1), through the DWM
  attribute (a stand-in dwmapi.dll records it), and the window is uncloaked once drawn;
- its settings are kept in the registry across a restart (the same pairing address);
- closed with WM_CLOSE (the title bar's ×), it ends with exit code 0.

Usage: window_e2e.py PROBE_EXE BIN_DIR DWMAPI_STANDIN PREFIX_DIR (under xvfb-run)
"""
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile

SETTINGS_KEY = r"HKCU\Software\Corvane\Corvane Server"
PERSONALIZE = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize"
DARK_MODE_ATTRIBUTE = 20
CLOAK_ATTRIBUTE = 13


def check(condition, what):
    if not condition:
        raise AssertionError(what)


def wine(*args, **kwargs):
    return subprocess.run(["wine", *args], capture_output=True, text=True, timeout=120, **kwargs)


def settings():
    result = wine("reg", "query", SETTINGS_KEY)
    values = {}
    for line in result.stdout.splitlines():
        match = re.match(r"\s+(\S+)\s+REG_\w+\s*(.*)$", line)
        if match:
            values[match.group(1)] = match.group(2).strip()
    return values


def run_window(probe, folder, light):
    wine("reg", "add", PERSONALIZE, "/v", "AppsUseLightTheme", "/t", "REG_DWORD", "/d", str(light), "/f")
    dwm_trace = os.path.join(folder, "dwm.log")
    shot = os.path.join(folder, "shot.bmp")
    for stale in (dwm_trace, shot):
        if os.path.exists(stale):
            os.remove(stale)
    beacon = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    beacon.bind(("127.0.0.1", 0))
    beacon.settimeout(30)
    env = dict(os.environ, CORVANE_SIMULATE="1", CORVANE_DWM_TRACE=dwm_trace)
    env.pop("CORVANE_SETTINGS_DIR", None)  # the registry, as for a user
    env.pop("QT_QPA_PLATFORM", None)
    result = subprocess.run(
        ["wine", os.path.join(folder, "corvane_window_probe.exe"), "Z:" + shot,
         os.path.join(folder, "corvane.exe"), "--port", "0", "--beacon-to", "127.0.0.1:%d" % beacon.getsockname()[1]],
        cwd=folder, env=env, capture_output=True, text=True, timeout=120)
    subprocess.run(["wineserver", "-w"], timeout=60)
    out = result.stdout
    try:
        data, _ = beacon.recvfrom(64)
    finally:
        beacon.close()
    port = int(data.decode().split(":")[1])
    seen = dict(re.findall(r"^([a-z ]+): (.*)$", out, re.M))
    check(seen.get("title") == "Corvane Server", "the title:\n" + out + result.stderr[-800:])
    # The frame's size as asked, give or take the borders: under Wine Qt learns the side
    # and bottom borders (4 px each) only once the window is shown.
    def near(text, width, height):
        w, h = (int(v) for v in text.split())
        return width <= w <= width + 16 and height <= h <= height + 16
    check(near(seen.get("frame", "0 0"), 1200, 800), "the frame's size: %r\n%s" % (seen.get("frame"), out))
    check(near(seen.get("smallest frame", "0 0"), 820, 600), "never smaller than 820 × 600: %r" % seen.get("smallest frame"))
    check(seen.get("exit") == "0", "closed, it ends with 0:\n" + out)
    check(seen.get("server") == "running", "the server runs after the first frame:\n" + out + result.stderr[-800:])
    check(seen.get("shot") == "saved", "the frame taken")

    codes = subprocess.run(["zbarimg", "-q", "--raw", shot], capture_output=True, text=True).stdout.split("\n")
    codes = [c for c in codes if c]
    check(len(codes) == 2, "both QR codes read: %r" % codes)
    app = [c for c in codes if not c.startswith("http")]
    page = [c for c in codes if c.startswith("http")]
    check(len(app) == 1 and re.fullmatch(r"[\d.]+:%d" % port, app[0]), "the app's code names the port: %r" % codes)
    check(len(page) == 1 and page[0].startswith("http://%s/" % app[0]), "the browser's code: %r" % codes)

    with open(dwm_trace) as trace:
        calls = [tuple(int(v) for v in line.split()[1:]) for line in trace if line.startswith("DwmSetWindowAttribute")]
    dark = [value for attribute, value in calls if attribute == DARK_MODE_ATTRIBUTE]
    check(dark and set(dark) == {0 if light else 1}, "the title bar follows AppsUseLightTheme=%d: %r" % (light, calls))
    cloak = [value for attribute, value in calls if attribute == CLOAK_ATTRIBUTE]
    check(cloak == [1, 0], "cloaked until its first frame, then shown: %r" % calls)
    return page[0]


def main():
    probe, bin_dir, dwmapi, prefix = (os.path.abspath(a) for a in sys.argv[1:5])
    os.environ.update(WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=;dwmapi=n")
    if not os.path.exists(os.path.join(prefix, "system.reg")):
        os.makedirs(prefix, exist_ok=True)
        subprocess.run(["wineboot", "-i"], capture_output=True, timeout=300)
    wine("reg", "delete", r"HKCU\Software\Corvane", "/f")
    with tempfile.TemporaryDirectory(prefix="corvane-window-") as folder:
        # The program's folder as built, with the stand-in dwmapi.dll beside it.
        for name in os.listdir(bin_dir):
            os.symlink(os.path.join(bin_dir, name), os.path.join(folder, name))
        shutil.copy(dwmapi, os.path.join(folder, "dwmapi.dll"))
        os.symlink(probe, os.path.join(folder, "corvane_window_probe.exe")) if not os.path.exists(
            os.path.join(folder, "corvane_window_probe.exe")) else None

        first = run_window(probe, folder, light=0)
        kept = settings()
        check(kept, "settings in the registry after the first run")
        second = run_window(probe, folder, light=1)
        check(settings() == kept, "the settings kept across a restart: %r then %r" % (kept, settings()))
        # The port is the system's choice each time; the pairing key is a kept setting.
        pairing = lambda address: address.split("#", 1)[-1]
        check("#pair=" in first and pairing(second) == pairing(first),
              "the same pairing key after a restart: %r then %r" % (first, second))
    subprocess.run(["wineserver", "-k"], timeout=60)
    print("windows window end to end: all checks passed")


if __name__ == "__main__":
    main()
