#!/usr/bin/python3
"""The Windows build's test emulator: `wine PROGRAM ARGS…`, its output passed on, ending
when the program ends. A process that Wine starts on the side (its server, its system
processes) inherits the output of the program that started it; passed straight to CTest,
such a pipe, held open, makes CTest wait for the test's whole time limit."""
import os
import select
import subprocess
import sys

child = subprocess.Popen(["wine", *sys.argv[1:]], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
out = child.stdout.fileno()
while True:
    ready, _, _ = select.select([out], [], [], 0.1)
    if ready:
        data = os.read(out, 65536)
        if not data:
            break
        os.write(1, data)
    elif child.poll() is not None:
        # Ended: what is still in the pipe, then no more waiting for the pipe's other holders.
        while select.select([out], [], [], 0.05)[0]:
            data = os.read(out, 65536)
            if not data:
                break
            os.write(1, data)
        break
sys.exit(child.wait())
