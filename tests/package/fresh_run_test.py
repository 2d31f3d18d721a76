#!/usr/bin/python3
"""The Quick start's first command on a fresh Debian 12: a copy of this checkout in a
fresh root (under /root, in a folder whose name has a space) runs
`./scripts/run.sh --headless --port 0 --beacon-to 127.0.0.1:PORT` as root, which installs
the run set of scripts/deps.sh with apt, configures, builds and starts the headless
server; a phone then joins it over loopback. Nothing of the test set may be installed
for that.

Usage: tests/package/fresh_run_test.py

Needs root, debootstrap and Debian's archive, as tests/package/install_test.py, whose
cached root and apt downloads it shares. The compiler cache of the user running it is
lent to the root (CORVANE_FRESH_RUN_CCACHE=0: a build from nothing). The build runs
CMAKE_BUILD_PARALLEL_LEVEL jobs (6 unless set).
"""
import asyncio
import json
import os
import signal
import socket
import subprocess
import sys
import time

import websockets

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import install_test as base  # noqa: E402

CLONE = "/root/my games/corvane"
# Only the test set has these; the run build must do without them.
TEST_ONLY = ["libgtest-dev", "libgmock-dev", "libbenchmark-dev", "libzbar-dev", "chromium", "nodejs"]


def copy_checkout(root):
    """The checkout's files as a fresh clone has them (tracked, and new ones not ignored)."""
    listed = subprocess.run(["git", "-C", base.CHECKOUT, "ls-files", "-z", "--cached", "--others",
                             "--exclude-standard"], check=True, capture_output=True).stdout
    names = [name for name in listed.decode().split("\0") if name and os.path.lexists(
        os.path.join(base.CHECKOUT, name))]
    target = root.file(CLONE)
    os.makedirs(target)
    packed = subprocess.Popen(["tar", "-C", base.CHECKOUT, "--null", "-T", "-", "-cf", "-"],
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    unpacked = subprocess.Popen(["tar", "-C", target, "-xf", "-"], stdin=packed.stdout)
    packed.stdout.close()
    packed.stdin.write("\0".join(names).encode())
    packed.stdin.close()
    if packed.wait() != 0 or unpacked.wait() != 0:
        raise RuntimeError("could not copy the checkout")


def main_in_namespace():
    started = time.monotonic()
    results = base.Results()
    root = base.Root(os.path.join(base.CACHE, "run-fresh", "root"))
    base.prepare(root)
    copy_checkout(root)
    if os.environ.get("CORVANE_FRESH_RUN_CCACHE", "1") != "0":
        mine = subprocess.run(["ccache", "-k", "cache_dir"], capture_output=True, text=True).stdout.strip()
        if mine and os.path.isdir(mine):
            os.makedirs(root.file("/root/.cache/ccache"))
            base.sh("mount", "--bind", mine, root.file("/root/.cache/ccache"))

    beacon = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    beacon.bind(("127.0.0.1", 0))
    beacon.settimeout(10)
    env = {"PATH": "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin", "LANG": "C.UTF-8",
           "HOME": "/root", "CMAKE_BUILD_PARALLEL_LEVEL": os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "6")}
    command = ["chroot", root.path, "env", "-i"] + ["%s=%s" % item for item in env.items()]
    command += ["sh", "-c", 'cd "$1" && exec ./scripts/run.sh --headless --port 0 --beacon-to "$2"', "sh", CLONE,
                "127.0.0.1:%d" % beacon.getsockname()[1]]
    program = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    out = base.Output(program.stdout)
    try:
        address = out.wait_for(r"^Pairing address: \S+:(\d+)$", 3600)
        built = time.monotonic()
        if not results.check(address is not None and out.wait_for(r"Press Ctrl\+C to stop\.$", 10),
                             "./scripts/run.sh installs, builds and starts the headless server", out.text()):
            return 1
        print("Installed, built and started in %.0f s" % (built - started), flush=True)
        results.check("GoogleTest not found: the tests are left out" in out.text(),
                      "the configuration says the tests are left out", out.text())
        installed = [name for name in TEST_ONLY
                     if root.run("dpkg-query", "-W", "-f=${Status}", name, capture_output=True, text=True,
                                 check=False).stdout.endswith("install ok installed")]
        results.check(not installed, "nothing of the test set was installed", installed)
        try:
            payload = beacon.recv(64)
        except socket.timeout:
            payload = b""
        results.check(payload.startswith(b"corvane:"), "the beacon reaches the loopback address given", payload)

        async def phone():
            async with websockets.connect("ws://127.0.0.1:%s/" % address.group(1), open_timeout=10) as ws:
                return json.loads(await asyncio.wait_for(ws.recv(), 10))

        number = asyncio.run(phone())
        results.check(number == {"type": "player", "number": 1}, "a phone joins as player 1",
                      "%s\n%s" % (number, out.text()))
        program.send_signal(signal.SIGTERM)
        code = program.wait(15)
        results.check(code == 0, "SIGTERM stops it cleanly (exit code 0)", "exit code %s\n%s" % (code, out.text()))
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
        beacon.close()
    print("Fresh run test took %.0f s" % (time.monotonic() - started), flush=True)
    print("fresh run test: %d passed, %d failed" % (results.passed, results.failed), flush=True)
    return 1 if results.failed else 0


def main():
    if len(sys.argv) != 1:
        print(__doc__.strip().split("\n\n")[1], file=sys.stderr)
        return 2
    if os.environ.get("CORVANE_PACKAGE_TEST_INSIDE") == "1":
        return main_in_namespace()
    if os.geteuid() != 0:
        print("fresh_run_test.py: needs root (chroot and mounts)", file=sys.stderr)
        return 2
    base.make_root_tarball()
    env = dict(os.environ, CORVANE_PACKAGE_TEST_INSIDE="1")
    code = subprocess.run(["unshare", "--mount", "--propagation", "private", "--pid", "--fork", "--kill-child",
                           sys.executable, os.path.abspath(__file__)], env=env).returncode
    run = os.path.join(base.CACHE, "run-fresh")
    mounted = any(os.path.ismount(os.path.join(run, "root", inside))
                  for inside in ("proc", "var/cache/apt/archives", "var/lib/apt/lists", "root/.cache/ccache"))
    if code == 0 and not mounted:
        subprocess.run(["rm", "-rf", "--one-file-system", run])
    return code


if __name__ == "__main__":
    sys.exit(main())
