#!/usr/bin/env python3
"""Start-up time to the first frame and memory of the window, server running, no phone,
beside the same figures of an empty QWidget window (the floor) measured in the same run.

Runs the program and the empty window (corvane_empty_window, built beside the program)
alternately N times each (default 7) with CORVANE_TRACE_STARTUP=1, --port 0 and the
beacon to a loopback port, then the headless program N times, and prints the median and
range of:
  - first frame: from the spawn to the first drawn frame (the program's own line);
  - server running: from the spawn to the listener being up;
  - resident memory (VmRSS) 2 seconds after start (window: after the server runs;
    headless: after the pairing address is printed);
and the ratio of the program's first frame to the empty window's.
Needs a display; without one run it under xvfb-run:
  xvfb-run -a -s '-screen 0 1600x1000x24' python3 bench/startup/window_startup.py build/dev/bin/corvane
"""
import os
import re
import select
import socket
import statistics
import subprocess
import sys
import time


def _rss_kib(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return None


def one_run(argv, expect):
    """Spawns argv; returns ({line name: ms since spawn}, VmRSS KiB 2 s after the last
    expected line). `expect` names the start-up lines (stderr) or, for 'pairing', the
    headless program's address line (stdout)."""
    sink = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sink.bind(("127.0.0.1", 0))
    argv = [a.replace("{sink}", str(sink.getsockname()[1])) for a in argv]
    env = dict(os.environ, CORVANE_TRACE_STARTUP="1")
    t0 = time.monotonic_ns()
    proc = subprocess.Popen(argv, stderr=subprocess.PIPE, stdout=subprocess.PIPE, env=env)
    seen = {}
    pending = {proc.stdout.fileno(): b"", proc.stderr.fileno(): b""}
    deadline = time.monotonic() + 20
    try:
        # Raw reads: a buffered readline would hide lines from select.
        while not all(e in seen for e in expect) and time.monotonic() < deadline and pending:
            ready, _, _ = select.select(list(pending), [], [], 1.0)
            for fd in ready:
                chunk = os.read(fd, 65536)
                if not chunk:
                    del pending[fd]
                    continue
                now = (time.monotonic_ns() - t0) / 1e6
                pending[fd] += chunk
                *lines, pending[fd] = pending[fd].split(b"\n")
                for line in lines:
                    text = line.decode("utf-8", "replace")
                    m = re.match(r"corvane: (\w+) t_ns=(\d+)", text)
                    if m:
                        seen[m.group(1)] = (int(m.group(2)) - t0) / 1e6
                    elif "Pairing address" in text:
                        seen["pairing"] = now
        time.sleep(2)
        return seen, _rss_kib(proc.pid)
    finally:
        proc.terminate()
        proc.wait(10)
        sink.close()


def summary(name, values, unit):
    values = [v for v in values if v is not None]
    if not values:
        print("%-34s no value" % name)
        return None
    med = statistics.median(values)
    print("%-34s median %8.1f %s (min %.1f, max %.1f, %d runs)" % (name, med, unit, min(values), max(values), len(values)))
    return med


def main():
    program = sys.argv[1] if len(sys.argv) > 1 else "build/dev/bin/corvane"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    empty = os.path.join(os.path.dirname(program), "corvane_empty_window")
    window_args = [program, "--port", "0", "--beacon-to", "127.0.0.1:{sink}"]
    headless_args = [program, "--headless", "--port", "0", "--beacon-to", "127.0.0.1:{sink}"]

    window, floor = [], []
    for _ in range(runs):  # alternately, so both see the same machine
        floor.append(one_run([empty], ["first_frame"]))
        window.append(one_run(window_args, ["first_frame", "server_running"]))
    headless = [one_run(headless_args, ["pairing"]) for _ in range(runs)]

    print("-- window --")
    first = summary("first frame", [s.get("first_frame") for s, _ in window], "ms")
    summary("server running", [s.get("server_running") for s, _ in window], "ms")
    rss = summary("VmRSS", [r for _, r in window], "KiB")
    print("-- empty QWidget window (floor) --")
    first_floor = summary("first frame", [s.get("first_frame") for s, _ in floor], "ms")
    rss_floor = summary("VmRSS", [r for _, r in floor], "KiB")
    print("-- headless --")
    summary("pairing address printed", [s.get("pairing") for s, _ in headless], "ms")
    rss_headless = summary("VmRSS", [r for _, r in headless], "KiB")

    print("-- program / empty window --")
    if first and first_floor:
        print("first frame: %.2f x" % (first / first_floor))
    if rss and rss_floor:
        print("VmRSS:       %.2f x (+%.1f MiB)" % (rss / rss_floor, (rss - rss_floor) / 1024))
    print("-- goals --")
    verdict = lambda ok: "met" if ok else "NOT met"
    if first and first_floor:
        print("first frame <= 1.5 x empty window: %s" % verdict(first <= 1.5 * first_floor))
    if rss:
        print("window memory <= 35 MiB:          %s (%.1f MiB)" % (verdict(rss <= 35 * 1024), rss / 1024))
    if rss_headless:
        print("headless memory <= 15 MiB:        %s (%.1f MiB)" % (verdict(rss_headless <= 15 * 1024), rss_headless / 1024))


if __name__ == "__main__":
    main()
