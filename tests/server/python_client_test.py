#!/usr/bin/env python3
"""The server's WebSocket side against Python's `websockets` client (Debian's
python3-websockets): the headless program with simulated devices, on loopback only.

Usage: python_client_test.py PATH/TO/corvane
"""
import asyncio
import json
import os
import re
import signal
import socket
import subprocess
import sys
import tempfile
import time

import websockets

A, B = 0x1000, 0x2000


class Corvane:
    def __init__(self, program, work):
        self.trace = os.path.join(work, "trace.jsonl")
        beacon = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        beacon.bind(("127.0.0.1", 0))
        self.beacon = beacon  # the beacon goes here, and nobody reads it
        self.stop_file = os.path.join(work, "stop")
        env = dict(os.environ, CORVANE_SIMULATE="1", CORVANE_SIM_TRACE=self.trace, XDG_CONFIG_HOME=work,
                   CORVANE_SETTINGS_DIR=work, CORVANE_STOP_FILE=self.stop_file)
        command = [program, "--headless", "--port", "0", "--beacon-to", "127.0.0.1:%d" % beacon.getsockname()[1]]
        # The Windows build: under Wine, through a launcher that stops the program as
        # Windows asks a program to end (a signal would end it at once under Wine).
        launcher = os.environ.get("CORVANE_WINE_LAUNCHER")
        if launcher:
            command = ["wine", launcher] + command
        self.launcher = launcher
        self.process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        out = ""
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            out += self.process.stdout.readline()
            match = re.search(r"Pairing address: \S+:(\d+)", out)
            if match:
                self.port = int(match.group(1))
                return
        raise RuntimeError("the server did not start:\n" + out)

    def calls(self, name):
        try:
            with open(self.trace) as trace:
                entries = [json.loads(line) for line in trace if line.strip()]
        except FileNotFoundError:
            return []
        return [e for e in entries if e.get("call") == name]

    def pad_has(self, buttons):
        for call in self.calls("vigem_target_x360_update"):
            report = bytes.fromhex(call["report"])
            if int.from_bytes(report[0:2], "little") & buttons == buttons:
                return True
        return False

    def stop(self):
        if self.launcher:
            open(self.stop_file, "w").close()
        else:
            self.process.send_signal(signal.SIGTERM)
        try:
            return self.process.wait(15)
        finally:
            self.beacon.close()


async def wait_for(what, check, timeout=5.0):
    deadline = time.monotonic() + timeout
    while not check():
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        await asyncio.sleep(0.025)


async def play(corvane):
    # No compression offered: the server agrees no extension, and a client that offers one
    # must still be understood (checked with node's ws, which offers it by default).
    async with websockets.connect("ws://127.0.0.1:%d/" % corvane.port, compression=None) as ws:
        number = json.loads(await asyncio.wait_for(ws.recv(), 5))
        assert number == {"type": "player", "number": 1}, number

        await ws.send(json.dumps({"a": True}))
        await wait_for("A on the pad", lambda: corvane.pad_has(A))

        # One message in three frames.
        text = json.dumps({"b": True, "lx": 0.25})
        await ws.send([text[:4], text[4:10], text[10:]])
        await wait_for("B from the fragments", lambda: corvane.pad_has(B))

        pong = await ws.ping(b"are you there")
        await asyncio.wait_for(pong, 5)

        removed = len(corvane.calls("vigem_target_remove"))
        await ws.close(code=4000, reason="bye")
        assert ws.close_code == 4000, ws.close_code  # the server's answer carries our code
        await wait_for("the pad unplugged", lambda: len(corvane.calls("vigem_target_remove")) > removed)


def main():
    program = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="corvane-py-") as work:
        corvane = Corvane(program, work)
        try:
            asyncio.run(play(corvane))
        finally:
            code = corvane.stop()
        assert code == 0, "the server ended with %r" % code
    print("python websockets client: all checks passed")


if __name__ == "__main__":
    main()
