#!/usr/bin/python3
"""Installs the Debian package into a fresh Debian 12 root and uses it there as a user
would: --version of both programs, the headless server started from /usr/bin (a phone
joins over loopback, the beacon goes to loopback), the window's first frame on a virtual
display, the package's set-up script with and without udev; then removes and purges it
and checks that nothing of it is left and the user's own files are.

Usage: tests/package/install_test.py build/package/corvane_<version>_<arch>.deb

Needs root (chroot, mounts), debootstrap and Debian's archive. The root is made once with
debootstrap (minbase) and kept as a tarball in the user's cache folder
($XDG_CACHE_HOME/corvane/package-test, or CORVANE_PACKAGE_TEST_CACHE), apt's downloads
and lists beside it, so that a fresh clone reuses it as the compiler cache is reused; every run unpacks a fresh copy in a mount and process namespace of
its own, so that nothing of it outlives the test.
"""
import asyncio
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

import websockets

HERE = os.path.dirname(os.path.abspath(__file__))
CHECKOUT = os.path.dirname(os.path.dirname(HERE))
CACHE = os.environ.get("CORVANE_PACKAGE_TEST_CACHE") or os.path.join(
    os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"), "corvane", "package-test")
TARBALL = os.path.join(CACHE, "bookworm-minbase.tar")
MIRROR = os.environ.get("CORVANE_DEBIAN_MIRROR", "http://deb.debian.org/debian")
SECURITY = os.environ.get("CORVANE_DEBIAN_SECURITY_MIRROR", "http://deb.debian.org/debian-security")
USER = "player"

# What the package must have put in place (dpkg -L), and what the set-up script must ask
# of udev and the kernel, in this order.
INSTALLED = [
    "/usr/bin/corvane",
    "/usr/bin/corvane-headless",
    "/usr/share/applications/corvane.desktop",
    "/usr/share/icons/hicolor/48x48/apps/corvane.png",
    "/usr/share/icons/hicolor/scalable/apps/corvane.svg",
    "/usr/share/man/man1/corvane.1.gz",
    "/usr/share/man/man1/corvane-headless.1.gz",
    "/usr/share/doc/corvane/copyright",
    "/usr/lib/udev/rules.d/60-corvane-uinput.rules",
    "/usr/lib/modules-load.d/corvane.conf",
    "/usr/lib/systemd/user/corvane-headless.service",
]
SETUP_CALLS = [
    "udevadm control --reload-rules",
    "modprobe uinput",
    "udevadm trigger --action=change --subsystem-match=misc --sysname-match=uinput",
]


def sh(*args, **kwargs):
    return subprocess.run(args, check=True, **kwargs)


def make_root_tarball():
    """A Debian 12 minbase root, made once and kept."""
    if os.path.exists(TARBALL):
        return
    work = os.path.join(CACHE, "bootstrap")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(CACHE, exist_ok=True)
    print("Making a Debian 12 root with debootstrap (once; kept in %s)" % os.path.relpath(TARBALL, CHECKOUT),
          flush=True)
    started = time.monotonic()
    sh("debootstrap", "--variant=minbase", "bookworm", work, MIRROR, stdout=subprocess.DEVNULL)
    # Apt's downloads are kept beside the tarball, not in it.
    for name in os.listdir(os.path.join(work, "var/cache/apt/archives")):
        if name.endswith(".deb"):
            os.unlink(os.path.join(work, "var/cache/apt/archives", name))
    sh("tar", "-C", work, "-cf", TARBALL + ".part", ".")
    os.rename(TARBALL + ".part", TARBALL)
    shutil.rmtree(work)
    print("  took %.0f s" % (time.monotonic() - started), flush=True)


class Results:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, ok, what, detail=""):
        if ok:
            self.passed += 1
            print("ok - %s" % what, flush=True)
        else:
            self.failed += 1
            print("FAILED - %s" % what, flush=True)
            if detail:
                print("  " + str(detail).replace("\n", "\n  "), flush=True)
        return ok


class Output:
    """Collects a process's output lines as they come, to wait for one."""

    def __init__(self, stream):
        self.lines = []
        self._changed = threading.Condition()
        self._thread = threading.Thread(target=self._read, args=(stream,), daemon=True)
        self._thread.start()

    def _read(self, stream):
        for raw in iter(stream.readline, b""):
            with self._changed:
                self.lines.append(raw.decode("utf-8", "replace").rstrip("\n"))
                self._changed.notify_all()

    def wait_for(self, pattern, seconds):
        regex = re.compile(pattern)
        deadline = time.monotonic() + seconds
        with self._changed:
            while True:
                reading = self._thread.is_alive()
                for line in self.lines:
                    match = regex.search(line)
                    if match:
                        return match
                left = deadline - time.monotonic()
                if left <= 0 or not reading:
                    return None
                self._changed.wait(min(left, 0.5))

    def text(self):
        with self._changed:
            return "\n".join(self.lines)


class Root:
    def __init__(self, path):
        self.path = path

    def file(self, inside):
        return os.path.join(self.path, inside.lstrip("/"))

    def run(self, *args, user=None, env=None, check=True, **kwargs):
        command = ["chroot"]
        if user:
            command.append("--userspec=%s:%s" % (user, user))
        command.append(self.path)
        base = {"PATH": "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin", "LANG": "C.UTF-8"}
        if user:
            base["HOME"] = "/home/" + user
        command += ["env", "-i"] + ["%s=%s" % item for item in dict(base, **(env or {})).items()]
        return subprocess.run(command + list(args), check=check, **kwargs)

    def start(self, *args, user, env=None, **kwargs):
        base = {"PATH": "/usr/bin:/bin", "HOME": "/home/" + user, "LANG": "C.UTF-8"}
        command = ["chroot", "--userspec=%s:%s" % (user, user), self.path, "env", "-i"]
        command += ["%s=%s" % item for item in dict(base, **(env or {})).items()]
        return subprocess.Popen(command + list(args), stdin=subprocess.DEVNULL, **kwargs)

    def snapshot(self):
        """Every path outside the places that change anyway (apt's and dpkg's own
        records, logs, temporary files, the users' homes), and the contents of /etc."""
        skip = {"proc", "dev", "sys", "tmp", "run", "home", "root", "var/lib/apt", "var/cache",
                "var/lib/dpkg", "var/log", "var/tmp"}
        entries = []
        for folder, dirs, files in os.walk(self.path):
            relative = os.path.relpath(folder, self.path)
            dirs[:] = sorted(d for d in dirs if os.path.normpath(os.path.join(relative, d)) not in skip)
            for name in dirs + sorted(files):
                entries.append(os.path.normpath(os.path.join(relative, name)))
        etc = self.run("sh", "-c", "find /etc -type f -print0 | sort -z | xargs -0 md5sum",
                       capture_output=True).stdout.decode().splitlines()
        return set(entries) | set(etc)


def prepare(root):
    root_path = root.path
    shutil.rmtree(root_path, ignore_errors=True)
    os.makedirs(root_path)
    sh("tar", "-C", root_path, "-xf", TARBALL)
    archives = os.path.join(CACHE, "archives")
    lists = os.path.join(CACHE, "lists")
    os.makedirs(os.path.join(archives, "partial"), exist_ok=True)
    os.makedirs(os.path.join(lists, "partial"), exist_ok=True)
    sh("mount", "-t", "proc", "proc", root.file("/proc"))
    sh("mount", "-t", "devpts", "-o", "newinstance,ptmxmode=0666", "devpts", root.file("/dev/pts"))
    sh("mount", "--bind", archives, root.file("/var/cache/apt/archives"))
    sh("mount", "--bind", lists, root.file("/var/lib/apt/lists"))
    shutil.copy("/etc/resolv.conf", root.file("/etc/resolv.conf"))
    with open(root.file("/usr/sbin/policy-rc.d"), "w") as policy:
        policy.write("#!/bin/sh\nexit 101\n")
    os.chmod(root.file("/usr/sbin/policy-rc.d"), 0o755)
    # A Debian 12 as installed: security and point-release updates too.
    with open(root.file("/etc/apt/sources.list"), "w") as sources:
        sources.write("deb %s bookworm main\n" % MIRROR)
        sources.write("deb %s bookworm-updates main\n" % MIRROR)
        sources.write("deb %s bookworm-security main\n" % SECURITY)
    root.run("apt-get", "update", "-qq")


def install(root, deb, results, what):
    done = root.run("dpkg", "-i", "/tmp/" + os.path.basename(deb), capture_output=True, check=False)
    output = (done.stdout + done.stderr).decode()
    results.check(done.returncode == 0, "installs (%s)" % what, output)
    return output


def purge(root, results, what):
    done = root.run("dpkg", "--purge", "corvane", capture_output=True, check=False)
    results.check(done.returncode == 0, "purges (%s)" % what, (done.stdout + done.stderr).decode())


def check_headless(root, results):
    beacon = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    beacon.bind(("127.0.0.1", 0))
    beacon.settimeout(10)
    program = root.start("/usr/bin/corvane", "--headless", "--port", "0",
                         "--beacon-to", "127.0.0.1:%d" % beacon.getsockname()[1],
                         user=USER, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    out = Output(program.stdout)
    try:
        address = out.wait_for(r"^Pairing address: \S+:(\d+)$", 30)
        running = out.wait_for(r"Press Ctrl\+C to stop\.$", 10)
        if not results.check(address and running, "headless server starts from /usr/bin/corvane", out.text()):
            return
        exe = os.readlink(root.file("/proc/%d/exe" % program.pid))
        results.check(exe.endswith("/usr/bin/corvane-headless"),
                      "corvane --headless hands over to /usr/bin/corvane-headless", exe)
        results.check(out.wait_for(r"^Virtual controllers, keyboard and mouse: not available", 0) is not None,
                      "without /dev/uinput it says the outputs are not available", out.text())
        results.check(out.wait_for(r"s package (gives|loads) ", 0) is not None and "sudo tee" not in out.text(),
                      "its advice is the package's: no rule or module file to write by hand", out.text())
        try:
            payload = beacon.recv(64)
        except socket.timeout:
            payload = b""
        results.check(payload.startswith(b"corvane:"), "the beacon reaches the loopback address given",
                      payload)

        async def phone():
            async with websockets.connect("ws://127.0.0.1:%s/" % address.group(1), open_timeout=10) as ws:
                number = json.loads(await asyncio.wait_for(ws.recv(), 10))
                joined = await asyncio.get_running_loop().run_in_executor(
                    None, out.wait_for, r"^Player 1 joined from 127\.0\.0\.1 ", 10)
                return number, joined

        number, joined = asyncio.run(phone())
        results.check(number == {"type": "player", "number": 1} and joined is not None,
                      "a phone joins as player 1", "%s\n%s" % (number, out.text()))
        results.check(out.wait_for(r"^Player 1 left", 10) is not None, "the phone leaves", out.text())
        program.send_signal(signal.SIGTERM)
        code = program.wait(15)
        results.check(code == 0 and out.wait_for(r"^Stopped: keys released", 5) is not None,
                      "SIGTERM stops it cleanly (exit code 0)", "exit code %s\n%s" % (code, out.text()))
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
        beacon.close()


def check_window(root, results):
    if not shutil.which("Xvfb"):
        print("skipped - the window (no Xvfb here)", flush=True)
        return
    display_pipe = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(display_pipe[1]), "-nolisten", "tcp",
                             "-screen", "0", "1280x900x24"],
                            pass_fds=(display_pipe[1],), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(display_pipe[1])
    with os.fdopen(display_pipe[0]) as reader:
        display = reader.readline().strip()
    sockets = root.file("/tmp/.X11-unix")
    os.makedirs(sockets, exist_ok=True)
    sh("mount", "--bind", "/tmp/.X11-unix", sockets)
    beacon = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    beacon.bind(("127.0.0.1", 0))
    window = root.start("/usr/bin/corvane", "--port", "0", "--beacon-to", "127.0.0.1:%d" % beacon.getsockname()[1],
                        user=USER, env={"DISPLAY": ":" + display, "CORVANE_TRACE_STARTUP": "1"},
                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    err = Output(window.stderr)
    try:
        drawn = err.wait_for(r"^corvane: first_frame ", 60)
        serving = err.wait_for(r"^corvane: server_running ", 30)
        results.check(drawn and serving, "the window opens, draws its first frame and starts the server",
                      err.text())
    finally:
        window.send_signal(signal.SIGTERM)
        try:
            window.wait(10)
        except subprocess.TimeoutExpired:
            window.kill()
            window.wait()
        xvfb.terminate()
        xvfb.wait()
        sh("umount", sockets)
        beacon.close()


def check_user_unit(root, results):
    """The user service: valid for systemd, runs the package's headless program, and is
    left for the user to enable."""
    unit_path = "/usr/lib/systemd/user/corvane-headless.service"
    enabled = os.path.lexists(root.file("/etc/systemd/user/default.target.wants/corvane-headless.service"))
    unit = open(root.file(unit_path)).read()
    program = re.search(r"^ExecStart=(\S+)", unit, re.MULTILINE)
    results.check(program and program.group(1) == "/usr/bin/corvane-headless" and not enabled,
                  "the user service runs /usr/bin/corvane-headless and is not enabled", unit)
    analyze = shutil.which("systemd-analyze")
    if not analyze:
        print("skipped - systemd-analyze verify of the user service (no systemd here)", flush=True)
        return
    with tempfile.TemporaryDirectory() as runtime:
        # Checked with this root's programs where the unit names them.
        copy = os.path.join(runtime, "corvane-headless.service")
        with open(copy, "w") as out:
            out.write(unit.replace("ExecStart=/", "ExecStart=%s/" % root.path))
        done = subprocess.run([analyze, "--user", "verify", "--man=no", copy], capture_output=True, text=True,
                              env=dict(os.environ, XDG_RUNTIME_DIR=runtime))
    results.check(done.returncode == 0 and not done.stderr.strip(), "systemd-analyze verify finds no fault in it",
                  done.stdout + done.stderr)


def check_setup_script(root, deb, results):
    """The set-up script as on an installed PC, with stand-ins of udevadm and modprobe
    (and of ischroot: the test's root is a chroot) that record their arguments."""
    calls = root.file("/tmp/setup-calls")
    control = root.file("/run/udev/control")
    os.makedirs(os.path.dirname(control), exist_ok=True)
    udev = socket.socket(socket.AF_UNIX)
    udev.bind(control)
    stand_ins = {"/usr/local/bin/ischroot": "exit 1",
                 "/usr/local/sbin/udevadm": 'echo "udevadm $*" >> /tmp/setup-calls; exit $CODE',
                 "/usr/local/sbin/modprobe": 'echo "modprobe $*" >> /tmp/setup-calls; exit $CODE'}
    try:
        for code, what in ((0, "udev and the module answer"), (1, "udev and modprobe fail")):
            for path, body in stand_ins.items():
                with open(root.file(path), "w") as script:
                    script.write("#!/bin/sh\nCODE=%d\n%s\n" % (code, body))
                os.chmod(root.file(path), 0o755)
            if os.path.exists(calls):
                os.unlink(calls)
            output = install(root, deb, results, what)
            made = open(calls).read().splitlines() if os.path.exists(calls) else []
            results.check(made == SETUP_CALLS, "reloads udev, loads uinput, applies the rule (%s)" % what,
                          "\n".join(made))
            if code:
                results.check("uinput module could not be loaded now" in output,
                              "says when the module cannot be loaded now", output)
            purge(root, results, what)
    finally:
        udev.close()
        os.unlink(control)
        for path in stand_ins:
            if os.path.exists(root.file(path)):
                os.unlink(root.file(path))
        if os.path.exists(calls):
            os.unlink(calls)


def main_in_namespace(deb):
    started = time.monotonic()
    results = Results()
    version = subprocess.run(["dpkg-deb", "-f", deb, "Version"], check=True, capture_output=True,
                             text=True).stdout.strip()
    depends = subprocess.run(["dpkg-deb", "-f", deb, "Depends"], check=True, capture_output=True,
                             text=True).stdout.strip()
    root = Root(os.path.join(CACHE, "run", "root"))
    prepare(root)
    unpacked = time.monotonic()
    # What the package depends on, as apt would bring it; then the root as it is before.
    root.run("apt-get", "satisfy", "-y", "-qq", "--no-install-recommends", depends,
             env={"DEBIAN_FRONTEND": "noninteractive"}, stdout=subprocess.DEVNULL)
    satisfied = time.monotonic()
    root.run("useradd", "--create-home", USER)
    settings = root.file("/home/%s/.config/Corvane/Corvane Server.conf" % USER)
    os.makedirs(os.path.dirname(settings))
    with open(settings, "w") as mine:
        mine.write("[General]\noutput_mode_v1=keyboard\n")
    root.run("chown", "-R", "%s:%s" % (USER, USER), "/home/%s/.config" % USER)
    shutil.copy(deb, root.file("/tmp/"))
    before = root.snapshot()
    print("Root ready in %.0f s (unpacked with apt's lists in %.0f s, dependencies installed in %.0f s)"
          % (time.monotonic() - started, unpacked - started, satisfied - unpacked), flush=True)

    install(root, deb, results, "in a chroot: no udev, no module loading")
    listed = root.run("dpkg", "-L", "corvane", capture_output=True, text=True).stdout.splitlines()
    missing = [path for path in INSTALLED if path not in listed or not os.path.exists(root.file(path))]
    results.check(not missing, "puts its files in place", "missing: %s" % missing)
    rule = open(root.file("/usr/lib/udev/rules.d/60-corvane-uinput.rules")).read()
    results.check('TAG+="uaccess"' in rule and "MODE" not in rule and "GROUP" not in rule,
                  "the udev rule gives access to the seated user only (uaccess, no mode or group)", rule)
    for program in ("corvane", "corvane-headless"):
        shown = root.run("/usr/bin/" + program, "--version", user=USER, capture_output=True, text=True,
                         check=False)
        results.check(shown.returncode == 0 and shown.stdout == "%s %s\n" % (program, version),
                      "%s --version says %s" % (program, version), shown.stdout + shown.stderr)
    check_user_unit(root, results)
    check_headless(root, results)
    check_window(root, results)

    removed = root.run("apt-get", "remove", "-y", "-qq", "corvane", capture_output=True, check=False)
    results.check(removed.returncode == 0 and not os.path.exists(root.file("/usr/bin/corvane")),
                  "apt-get remove takes the programs away", (removed.stdout + removed.stderr).decode())
    purge(root, results, "after remove")
    check_setup_script(root, deb, results)

    after = root.snapshot()
    left = sorted(after - before)
    gone = sorted(before - after)
    results.check(not left and not gone, "after purging, the root is as it was before the package",
                  "left: %s\ngone: %s" % (left[:20], gone[:20]))
    # The programs add settings of their own while they run (the pairing key); what the
    # user chose must still be there after the purge.
    kept = open(settings).read() if os.path.exists(settings) else ""
    results.check(kept.startswith("[General]\n") and "\noutput_mode_v1=keyboard\n" in kept,
                  "the user's settings stay", kept)
    print("Install test took %.0f s" % (time.monotonic() - started), flush=True)
    print("package install test: %d passed, %d failed" % (results.passed, results.failed), flush=True)
    return 1 if results.failed else 0


def main():
    if len(sys.argv) != 2 or not sys.argv[1].endswith(".deb"):
        print(__doc__.strip().split("\n\n")[1], file=sys.stderr)
        return 2
    deb = os.path.abspath(sys.argv[1])
    if os.environ.get("CORVANE_PACKAGE_TEST_INSIDE") == "1":
        return main_in_namespace(deb)
    if os.geteuid() != 0:
        print("install_test.py: needs root (chroot and mounts)", file=sys.stderr)
        return 2
    make_root_tarball()
    # Mounts and processes of the test live in namespaces of their own: whatever happens,
    # they end with it.
    env = dict(os.environ, CORVANE_PACKAGE_TEST_INSIDE="1")
    code = subprocess.run(["unshare", "--mount", "--propagation", "private", "--pid", "--fork", "--kill-child",
                           sys.executable, os.path.abspath(__file__), deb], env=env).returncode
    # A root that failed stays for a look; a good one goes (half a gigabyte).
    run = os.path.join(CACHE, "run")
    mounted = any(os.path.ismount(os.path.join(run, "root", inside))
                  for inside in ("proc", "var/cache/apt/archives", "var/lib/apt/lists"))
    if code == 0 and not mounted:
        shutil.rmtree(run, ignore_errors=True)
    return code


if __name__ == "__main__":
    sys.exit(main())
