#!/usr/bin/python3
"""The Windows program headless under Wine, end to end, with the stand-in bus and
SendInput (CORVANE_SIMULATE=1): a phone on loopback gets its player number, its A button
reaches the bus as the exact report bytes, the beacon reaches loopback; in keyboard mode
the same button is the exact SendInput records of Space; a stop while the button is held
releases it (the pad unplugged / Space up) before the program ends with code 0.

Usage: headless_e2e.py LAUNCHER_EXE CORVANE_EXE
"""
import asyncio
import json
import os
import re
import socket
import subprocess
import sys
import tempfile
import time

import websockets

A_DOWN = "0010" + "00" * 10  # buttons 0x1000 little-endian, triggers and sticks at rest


def key_record(scan, up):
    """A 64-bit INPUT record: a key by scan code (KEYEVENTF_SCANCODE, KEYEVENTF_KEYUP)."""
    flags = 0x8 | (0x2 if up else 0)
    return (bytes([1, 0, 0, 0, 0, 0, 0, 0, 0, 0]) + scan.to_bytes(2, "little") + flags.to_bytes(4, "little")
            + bytes(40 - 16)).hex()


SPACE = 57


def check(condition, what):
    if not condition:
        raise AssertionError(what)


class Program:
    def __init__(self, launcher, program, work, mode):
        self.trace = os.path.join(work, "trace.jsonl")
        self.stop_file = os.path.join(work, "stop")
        if mode:
            os.makedirs(os.path.join(work, "Corvane"), exist_ok=True)
            with open(os.path.join(work, "Corvane", "Corvane Server.conf"), "w") as conf:
                conf.write("[General]\noutput_mode_v1=%s\n" % mode)
        self.beacon = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.beacon.bind(("127.0.0.1", 0))
        self.beacon.settimeout(10)
        env = dict(os.environ, CORVANE_SIMULATE="1", CORVANE_SIM_TRACE=self.trace,
                   CORVANE_SETTINGS_DIR=work, CORVANE_STOP_FILE=self.stop_file)
        self.process = subprocess.Popen(
            ["wine", launcher, program, "--headless", "--port", "0",
             "--beacon-to", "127.0.0.1:%d" % self.beacon.getsockname()[1]],
            env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.out = ""
        deadline = time.monotonic() + 30
        while "Press Ctrl+C to stop." not in self.out and time.monotonic() < deadline:
            line = self.process.stdout.readline()
            if not line:
                break
            self.out += line
        match = re.search(r"Pairing address: \S+:(\d+)", self.out)
        check(match, "the program started:\n" + self.out)
        self.port = int(match.group(1))

    def calls(self, name):
        try:
            with open(self.trace) as trace:
                return [c for c in (json.loads(l) for l in trace if l.strip()) if name in (None, c.get("call"))]
        except FileNotFoundError:
            return []

    def records(self):
        return [r for c in self.calls("SendInput") for r in c["records"]]

    def stop(self):
        open(self.stop_file, "w").close()
        try:
            code = self.process.wait(30)
        finally:
            if self.process.poll() is None:
                self.process.kill()
            self.beacon.close()
        self.out += self.process.stdout.read()
        return code


async def wait_for(what, check_, timeout=10.0):
    deadline = time.monotonic() + timeout
    while not check_():
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        await asyncio.sleep(0.025)


async def hold_a(program):
    ws = await websockets.connect("ws://127.0.0.1:%d/" % program.port, compression=None)
    number = json.loads(await asyncio.wait_for(ws.recv(), 10))
    check(number == {"type": "player", "number": 1}, "the player number: %r" % number)
    await ws.send(json.dumps({"a": True}))
    return ws


async def pad_mode(launcher, exe, work):
    program = Program(launcher, exe, work, None)
    data, _ = program.beacon.recvfrom(64)
    check(data == b"corvane:%d" % program.port, "the beacon: %r" % data)
    ws = await hold_a(program)
    await wait_for("the A report", lambda: A_DOWN in [c["report"] for c in program.calls("vigem_target_x360_update")])
    code = program.stop()
    check(code == 0, "the program ended with %r:\n%s" % (code, program.out[-600:]))
    # The pad held A to the end, and was unplugged (which lets go of everything).
    pad_calls = [c["call"] for c in program.calls(None) if c["call"].startswith("vigem_target")]
    check(pad_calls[-2:] == ["vigem_target_remove", "vigem_target_free"] and pad_calls.count("vigem_target_remove") == 1,
          "the pad removed at the stop: %r" % pad_calls[-4:])
    check("Stopped: keys released, virtual controllers removed." in program.out, program.out[-400:])
    await ws.close()


async def keyboard_mode(launcher, exe, work):
    program = Program(launcher, exe, work, "keyboard")
    ws = await hold_a(program)
    await wait_for("Space down", lambda: key_record(SPACE, False) in program.records())
    check(program.records() == [key_record(SPACE, False)], "only Space down: %r" % program.records())
    check(A_DOWN not in [c["report"] for c in program.calls("vigem_target_x360_update")], "A stays off the pad")
    code = program.stop()
    check(code == 0, "the program ended with %r" % code)
    check(program.records() == [key_record(SPACE, False), key_record(SPACE, True)],
          "Space up before the end: %r" % program.records())
    await ws.close()


def main():
    launcher, exe = sys.argv[1:3]
    for run in (pad_mode, keyboard_mode):
        with tempfile.TemporaryDirectory(prefix="corvane-e2e-") as work:
            asyncio.run(run(launcher, exe, work))
    print("windows headless end to end: all checks passed")


if __name__ == "__main__":
    main()
