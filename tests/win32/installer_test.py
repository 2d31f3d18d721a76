#!/usr/bin/python3
"""The Windows packages under Wine, in a Wine prefix of their own.

The zip holds the program, only the libraries and plugins it loads and the licences. The
installer, run with /S: its files, the Start-menu entry, the Apps & Features entry, the
firewall rule (netsh is a stand-in that records its calls: Wine's own has no firewall),
installed again without a second rule; the installed program serves a phone from its
folder (no stand-ins there: it says the driver is missing); the uninstaller, run with /S
as Apps & Features runs it, leaves nothing but the user's settings.

Usage: installer_test.py DIST_DIR LAUNCHER_EXE FAKE_PROGRAM_EXE PREFIX_DIR
"""
import asyncio
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import zipfile

import websockets

UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Corvane Server"
SETTINGS_KEY = r"HKCU\Software\Corvane\Corvane Server"


def check(condition, what):
    if not condition:
        raise AssertionError(what)


def wine(*args, timeout=120, **kwargs):
    return subprocess.run(["wine", *args], capture_output=True, text=True, timeout=timeout, **kwargs)


def settle():
    subprocess.run(["wineserver", "-w"], timeout=120)


def reg_query(key):
    """The values of a key as {name: data}, or None when there is no such key."""
    result = wine("reg", "query", key)
    if result.returncode != 0:
        return None
    values = {}
    for line in result.stdout.splitlines():
        match = re.match(r"\s+(\S+)\s+(REG_\w+)\s*(.*)$", line)
        if match:
            values[match.group(1)] = match.group(3).strip()
    return values


def netsh_calls(system32):
    try:
        with open(os.path.join(system32, "calls.log"), encoding="utf-8") as log:
            return [line.rstrip("\n").split("\x1f")[1:] for line in log if line.strip()]
    except FileNotFoundError:
        return []


def check_zip(dist, version):
    name = "corvane-%s-windows-x64" % version
    with zipfile.ZipFile(os.path.join(dist, name + ".zip")) as archive:
        files = {n[len(name) + 1:] for n in archive.namelist() if not n.endswith("/")}
    for wanted in ["corvane.exe", "Qt6Core.dll", "Qt6Gui.dll", "Qt6Widgets.dll", "Qt6Network.dll",
                   "Qt6WebSockets.dll", "platforms/qwindows.dll", "tls/qschannelbackend.dll",
                   "styles/qwindowsvistastyle.dll", "libstdc++-6.dll", "libgcc_s_seh-1.dll",
                   "libwinpthread-1.dll", "licenses/Qt-LGPL-3.0.txt", "licenses/Qt-SOURCE.txt",
                   "licenses/JetBrainsMono-OFL.txt", "licenses/PlusJakartaSans-OFL.txt",
                   "licenses/icons-Apache-2.0.txt", "licenses/nlohmann-json-MIT.txt"]:
        check(wanted in files, "the zip holds " + wanted)
    # Only what the program loads: no stand-ins, no test libraries, no tools.
    for unwanted in files:
        check(not re.search(r"corvane_sim|Qt6Test|qoffscreen|corvane-phone|window-shots", unwanted),
              "the zip leaves out " + unwanted)
    return files


async def serve_a_phone(program, launcher, work):
    beacon = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    beacon.bind(("127.0.0.1", 0))
    stop_file = os.path.join(work, "stop")
    env = dict(os.environ, CORVANE_SETTINGS_DIR=work, CORVANE_STOP_FILE=stop_file)
    env.pop("CORVANE_SIMULATE", None)
    process = subprocess.Popen(
        ["wine", launcher, program, "--headless", "--port", "0",
         "--beacon-to", "127.0.0.1:%d" % beacon.getsockname()[1]],
        env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    try:
        out = ""
        deadline = time.monotonic() + 30
        while "Press Ctrl+C to stop." not in out and time.monotonic() < deadline:
            out += process.stdout.readline()
        match = re.search(r"Pairing address: \S+:(\d+)", out)
        check(match, "the installed program started:\n" + out)
        # Without ViGEmClient.dll (not shipped here) or the driver, no virtual controllers.
        check(re.search(r"Virtual controllers: (not available|ViGEmBus driver not installed)", out),
              "the installed program says the controllers are missing:\n" + out)
        async with websockets.connect("ws://127.0.0.1:%s/" % match.group(1), compression=None) as ws:
            number = json.loads(await asyncio.wait_for(ws.recv(), 10))
            check(number.get("type") == "player" and number.get("number") == 1, "a player number: %r" % number)
            await ws.send(json.dumps({"a": True}))
        open(stop_file, "w").close()
        code = process.wait(30)
        check(code == 0, "the installed program ended with %r" % code)
    finally:
        if process.poll() is None:
            process.kill()
        beacon.close()


def main():
    dist, launcher, fake_program, prefix = (os.path.abspath(a) for a in sys.argv[1:5])
    version = open(os.path.join(os.path.dirname(dist), "package-version")).read().strip()
    setup = os.path.join(dist, "corvane-%s-setup.exe" % version)
    zipped = check_zip(dist, version)

    os.environ["WINEPREFIX"] = prefix
    subprocess.run(["wineserver", "-k"], capture_output=True, timeout=60)  # a run before this one
    shutil.rmtree(prefix, ignore_errors=True)
    os.environ.update(WINEPREFIX=prefix, WINEDEBUG="-all",
                      # netsh is the stand-in placed in system32 below.
                      WINEDLLOVERRIDES="mscoree,mshtml=;netsh.exe=n")
    subprocess.run([os.path.join(os.path.dirname(os.path.abspath(__file__)), "wine_prefix.sh"), "prepare"], check=True)
    system32 = os.path.join(prefix, "drive_c", "windows", "system32")
    shutil.copy(fake_program, os.path.join(system32, "netsh.exe"))
    installed = os.path.join(prefix, "drive_c", "Program Files", "Corvane Server")
    shortcut = os.path.join(prefix, "drive_c", "ProgramData", "Microsoft", "Windows", "Start Menu",
                            "Programs", "Corvane Server.lnk")

    # --- install, twice (an upgrade or a repair runs the same) ---------------------
    for round_ in (1, 2):
        result = wine(setup, "/S")
        settle()
        check(result.returncode == 0, "the silent install ended with %d: %s" % (result.returncode, result.stderr))
        for name in zipped:
            check(os.path.isfile(os.path.join(installed, *name.split("/"))), "installed: " + name)
        check(os.path.isfile(os.path.join(installed, "uninstall.exe")), "installed: uninstall.exe")
        check(os.path.isfile(shortcut), "the Start-menu entry")
        entry = reg_query(UNINSTALL_KEY)
        check(entry is not None, "the Apps & Features entry")
        check(entry.get("DisplayName") == "Corvane Server", "its name: %r" % entry)
        check(entry.get("DisplayVersion") == version, "its version: %r" % entry)
        check(entry.get("Publisher") == "Corvane", "its publisher: %r" % entry)
        check(entry.get("DisplayIcon", "").lower().endswith("corvane server\\corvane.exe,0"), "its icon: %r" % entry)
        check(int(entry.get("EstimatedSize", "0"), 0) > 1000, "its size: %r" % entry)
        check(entry.get("UninstallString", "").lower().endswith('corvane server\\uninstall.exe"'),
              "its uninstaller: %r" % entry)
        calls = netsh_calls(system32)
        check(len(calls) == 2 * round_, "each install removes the rule by name, then adds it: %r" % calls)
        removed, added = calls[-2], calls[-1]
        check(removed == ["advfirewall", "firewall", "delete", "rule", "name=Corvane Server"],
              "the old rule goes first: %r" % removed)
        check(added[:5] == ["advfirewall", "firewall", "add", "rule", "name=Corvane Server"], "the rule: %r" % added)
        for part in ["dir=in", "action=allow", "protocol=TCP", "localport=7777", "profile=private", "enable=yes"]:
            check(part in added, "the rule has %s: %r" % (part, added))
        check(any(a.lower().startswith("program=c:\\program files\\corvane server\\corvane.exe") for a in added),
              "the rule names the installed program: %r" % added)

    # --- the installed program, with the user's settings in the registry -----------
    with tempfile.TemporaryDirectory(prefix="corvane-installed-") as work:
        asyncio.run(serve_a_phone(os.path.join(installed, "corvane.exe"), launcher, work))
    wine("reg", "add", SETTINGS_KEY, "/v", "kept_by_the_uninstaller", "/d", "yes", "/f")
    settle()

    # --- uninstall, as Apps & Features does -----------------------------------------
    uninstaller = reg_query(UNINSTALL_KEY)["UninstallString"].strip('"')
    before = len(netsh_calls(system32))
    result = wine(uninstaller, "/S")
    settle()
    check(result.returncode == 0, "the silent uninstall ended with %d" % result.returncode)
    check(not os.path.exists(installed), "the program's folder is gone: %r" %
          (os.listdir(installed) if os.path.isdir(installed) else None))
    check(not os.path.exists(shortcut), "the Start-menu entry is gone")
    check(reg_query(UNINSTALL_KEY) is None, "the Apps & Features entry is gone")
    calls = netsh_calls(system32)[before:]
    check(calls == [["advfirewall", "firewall", "delete", "rule", "name=Corvane Server"]],
          "the rule is removed: %r" % calls)
    settings = reg_query(SETTINGS_KEY)
    check(settings is not None and settings.get("kept_by_the_uninstaller") == "yes", "the user's settings stay")
    subprocess.run(["wineserver", "-k"], timeout=60)
    shutil.rmtree(prefix, ignore_errors=True)
    print("windows packages: all checks passed")


if __name__ == "__main__":
    main()
