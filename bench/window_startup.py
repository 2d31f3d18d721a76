#!/usr/bin/env python3
"""Start-up time to the first frame and memory of the window, server running, no phone.

Runs the program N times (default 7) with CORVANE_TRACE_STARTUP=1, --port 0 and the
beacon to a loopback port, and prints the median and range of:
  - first frame: from the spawn to the first drawn frame (the program's own line);
  - server running: from the spawn to the listener being up;
  - resident memory (VmRSS) 2 seconds after the server is running.
Needs a display; without one run it under xvfb-run:
  xvfb-run -a -s '-screen 0 1600x1000x24' python3 bench/window_startup.py build/dev/bin/corvane
"""
import os
import re
import socket
import statistics
import subprocess
import sys
import time


def one_run(program):
    sink = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sink.bind(("127.0.0.1", 0))
    env = dict(os.environ, CORVANE_TRACE_STARTUP="1")
    t0 = time.monotonic_ns()
    proc = subprocess.Popen(
        [program, "--port", "0", "--beacon-to", "127.0.0.1:%d" % sink.getsockname()[1]],
        stderr=subprocess.PIPE, stdout=subprocess.DEVNULL, env=env, text=True)
    seen = {}
    deadline = time.monotonic() + 20
    try:
        while len(seen) < 2 and time.monotonic() < deadline:
            line = proc.stderr.readline()
            if not line:
                break
            m = re.match(r"corvane: (\w+) t_ns=(\d+)", line)
            if m:
                seen[m.group(1)] = (int(m.group(2)) - t0) / 1e6
        time.sleep(2)
        rss_kib = None
        with open("/proc/%d/status" % proc.pid) as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    rss_kib = int(line.split()[1])
        return seen.get("first_frame"), seen.get("server_running"), rss_kib
    finally:
        proc.terminate()
        proc.wait(10)
        sink.close()


def main():
    program = sys.argv[1] if len(sys.argv) > 1 else "build/dev/bin/corvane"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    results = [one_run(program) for _ in range(runs)]
    for name, index, unit in (("first frame", 0, "ms"), ("server running", 1, "ms"), ("VmRSS", 2, "KiB")):
        values = [r[index] for r in results if r[index] is not None]
        if not values:
            print("%s: no value" % name)
            continue
        print("%s: median %.1f %s (min %.1f, max %.1f, %d runs)"
              % (name, statistics.median(values), unit, min(values), max(values), len(values)))


if __name__ == "__main__":
    main()
