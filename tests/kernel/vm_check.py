#!/usr/bin/python3
"""The Linux outputs on a real kernel: runs inside the check's virtual machine (as root,
no udev, loopback only) and reads what the headless program makes of phones through the
kernel's evdev nodes, as games do (python-evdev, and SDL2 through a small program).

    vm_check.py PROGRAM SDL_PAD

Prints one line per check and ends with "KERNEL CHECK: PASS" or "KERNEL CHECK: FAIL: …".
"""
import base64
import errno
import json
import os
import re
import select
import signal
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import time

import evdev
from evdev import InputDevice, ecodes as e, ff

PAD = "Microsoft X-Box 360 pad"
KEYBOARD = "Corvane virtual keyboard"
MOUSE = "Corvane virtual mouse"
WAIT = 15.0  # seconds; software emulation is slow

AXES = ["lx", "ly", "rx", "ry", "lt", "rt"]
BUTTONS = ["a", "b", "x", "y", "lb", "rb", "start", "select", "home", "du", "dd", "dl", "dr", "ls", "rs"]


class Failed(Exception):
    pass


def ok(what):
    print(f"ok   {what}", flush=True)


def expect(condition, what):
    if not condition:
        raise Failed(what)
    ok(what)


def wait_until(what, probe, timeout=WAIT):
    end = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > end:
            raise Failed(f"timed out waiting for {what}")
        time.sleep(0.01)


def state(**held):
    message = {key: 0.0 for key in AXES}
    message.update({key: False for key in BUTTONS})
    message.update(held)
    return message


# --- a phone: a WebSocket client on loopback -----------------------------------------

class Phone:
    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=WAIT)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall((f"GET / HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nUpgrade: websocket\r\n"
                           f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\n"
                           "Sec-WebSocket-Version: 13\r\n\r\n").encode())
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise Failed("the server closed the connection during the handshake")
            head += chunk
        head, self.buffer = head.split(b"\r\n\r\n", 1)
        if not head.startswith(b"HTTP/1.1 101"):
            raise Failed(f"handshake refused: {head[:40]!r}")
        self.sock.setblocking(False)
        self.messages = []  # (arrival time, text)

    def send(self, message):
        payload = json.dumps(message).encode()
        mask = os.urandom(4)
        header = bytes([0x81])
        if len(payload) < 126:
            header += bytes([0x80 | len(payload)])
        else:
            header += bytes([0x80 | 126]) + struct.pack(">H", len(payload))
        masked = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
        self.sock.setblocking(True)
        self.sock.sendall(header + mask + masked)
        self.sock.setblocking(False)

    def pump(self):
        try:
            while True:
                chunk = self.sock.recv(65536)
                if not chunk:
                    break
                self.buffer += chunk
        except BlockingIOError:
            pass
        now = time.monotonic()
        while len(self.buffer) >= 2:
            opcode, length = self.buffer[0] & 0x0F, self.buffer[1] & 0x7F
            at = 2
            if length == 126:
                if len(self.buffer) < 4:
                    break
                length, at = struct.unpack(">H", self.buffer[2:4])[0], 4
            if len(self.buffer) < at + length:
                break
            payload, self.buffer = self.buffer[at:at + length], self.buffer[at + length:]
            if opcode == 0x1:
                self.messages.append((now, payload.decode()))
            elif opcode == 0x9:  # answer pings: the server lets silent phones go
                self.sock.setblocking(True)
                self.sock.sendall(bytes([0x8A, 0x80 | len(payload)]) + b"\0\0\0\0" + payload)
                self.sock.setblocking(False)

    def rumbles(self):
        self.pump()
        out = []
        for at, text in self.messages:
            message = json.loads(text)
            if message.get("type") == "rumble":
                out.append((at, message["large"], message["small"]))
        return out

    def numbers(self):
        self.pump()
        return [json.loads(t)["number"] for _, t in self.messages if json.loads(t).get("type") == "player"]

    def next_rumble(self, after, what):
        def probe():
            got = self.rumbles()
            return got[after] if len(got) > after else None
        return wait_until(what, probe)

    def close(self):
        self.sock.close()


# --- the program ---------------------------------------------------------------------

class Process:
    """A program whose output is collected as it comes."""

    def __init__(self, args, env, stdin=None):
        self.process = subprocess.Popen(args, env=env, stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        os.set_blocking(self.process.stdout.fileno(), False)
        self.out = ""

    def read(self):
        try:
            chunk = self.process.stdout.read()
            if chunk:
                self.out += chunk.decode(errors="replace")
        except BlockingIOError:
            pass
        return self.out


class Corvane(Process):
    def __init__(self, program, mode=None, simulate=None):
        self.config = tempfile.mkdtemp()
        if mode:
            os.makedirs(os.path.join(self.config, "Corvane"))
            with open(os.path.join(self.config, "Corvane", "Corvane Server.conf"), "w") as f:
                f.write(f"[General]\noutput_mode_v1={mode}\n")
        env = dict(os.environ, XDG_CONFIG_HOME=self.config)
        env.pop("CORVANE_SIMULATE", None)
        if simulate:
            env["CORVANE_SIMULATE"] = simulate
        self.beacon = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.beacon.bind(("127.0.0.1", 0))
        super().__init__([program, "--headless", "--port", "0", "--beacon-to",
                          f"127.0.0.1:{self.beacon.getsockname()[1]}"], env)
        match = wait_until("the pairing address", lambda: re.search(r"Pairing address: \S+:(\d+)\n", self.read()))
        self.port = int(match.group(1))
        wait_until("the server to run", lambda: "Press Ctrl+C to stop." in self.read())

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        code = self.process.wait(timeout=WAIT)
        self.read()
        self.beacon.close()
        return code


def devices(name):
    found = []
    for path in evdev.list_devices():
        try:
            device = InputDevice(path)
        except OSError:
            continue
        if device.name == name:
            found.append(device)
        else:
            device.close()
    return sorted(found, key=lambda d: int(re.search(r"(\d+)$", d.path).group(1)))


# Games' force-feedback writes come back to every reader of the node as EV_FF events: not
# the pad's own.
SKIPPED = (e.EV_SYN, e.EV_FF)


def events(device, count, timeout=WAIT):
    """The next `count` events of the pad's own, then up to that batch's SYN_REPORT."""
    got = []
    end = time.monotonic() + timeout
    while True:
        left = end - time.monotonic()
        if left <= 0:
            raise Failed(f"timed out on {device.name}: got {got}")
        select.select([device.fd], [], [], left)
        for event in iter(device.read_one, None):
            if event.type in SKIPPED:
                if event.type == e.EV_SYN and len(got) >= count:
                    return got
                continue
            got.append((event.type, event.code, event.value))


def drain(device):
    """Forgets what the device said while others were reading it (SDL)."""
    while device.read_one() is not None:
        pass


def expect_events(device, expected, what):
    got = events(device, len(expected))
    expect(got == expected, f"{what}: {expected}" if got == expected else f"{what}: expected {expected}, got {got}")


def releases_then_gone(expected, what):
    """Reads every device of `expected` ((device, events) pairs) at once until each has
    gone: its releases must have come first (the kernel drops what is unread when a device
    goes)."""
    devices = {device.fd: (device, want, []) for device, want in expected}
    end = time.monotonic() + WAIT
    while devices and time.monotonic() < end:
        # Read as a game does, every 10 ms, not the moment something comes: the events
        # must wait for it.
        time.sleep(0.01)
        for fd in list(devices):
            device, want, got = devices[fd]
            try:
                for event in iter(device.read_one, None):
                    if event.type not in SKIPPED:
                        got.append((event.type, event.code, event.value))
            except OSError as error:
                if error.errno != errno.ENODEV:
                    raise
                del devices[fd]
                expect(sorted(got) == sorted(want), f"{what}: {device.name}: {got} read before the device went")
    if devices:
        raise Failed(f"{what}: {', '.join(d.name for d, _, _ in devices.values())} did not go")


# --- the checks ------------------------------------------------------------------------

def check_stand_ins_are_not_enough(program):
    corvane = Corvane(program, simulate="uinput")
    phone = Phone(corvane.port)
    wait_until("the simulated player", lambda: "Player 1 joined" in corvane.read())
    expect(not devices(PAD), "with the stand-in outputs the kernel has no pad: these checks would fail")
    phone.close()
    expect(corvane.stop() == 0, "stand-in run stopped cleanly")


def check_identity(pad):
    info = pad.info
    expect((info.bustype, info.vendor, info.product, info.version) == (3, 0x045E, 0x028E, 0x0114),
           f"identity: USB 045e:028e version 0114 ({info})")
    caps = pad.capabilities()
    expect(set(caps.get(e.EV_KEY, [])) == {e.BTN_A, e.BTN_B, e.BTN_X, e.BTN_Y, e.BTN_TL, e.BTN_TR, e.BTN_SELECT,
                                             e.BTN_START, e.BTN_MODE, e.BTN_THUMBL, e.BTN_THUMBR}, "keys")
    axes = dict(caps.get(e.EV_ABS, []))
    expect((axes[e.ABS_X].min, axes[e.ABS_X].max, axes[e.ABS_X].fuzz, axes[e.ABS_X].flat) == (-32768, 32767, 16, 128)
           and (axes[e.ABS_Z].min, axes[e.ABS_Z].max) == (0, 255)
           and (axes[e.ABS_HAT0Y].min, axes[e.ABS_HAT0Y].max) == (-1, 1) and len(axes) == 8, "axes and ranges")
    expect({e.FF_RUMBLE, e.FF_PERIODIC, e.FF_SINE, e.FF_GAIN} <= set(caps.get(e.EV_FF, [])), "force feedback")


def check_controls(phone, pad):
    buttons = {"a": e.BTN_A, "b": e.BTN_B, "x": e.BTN_X, "y": e.BTN_Y, "lb": e.BTN_TL, "rb": e.BTN_TR,
               "select": e.BTN_SELECT, "start": e.BTN_START, "home": e.BTN_MODE, "ls": e.BTN_THUMBL,
               "rs": e.BTN_THUMBR}
    for name, code in buttons.items():
        phone.send(state(**{name: True}))
        expect_events(pad, [(e.EV_KEY, code, 1)], f"{name} pressed")
        phone.send(state())
        expect_events(pad, [(e.EV_KEY, code, 0)], f"{name} released")
    hats = {"du": (e.ABS_HAT0Y, -1), "dd": (e.ABS_HAT0Y, 1), "dl": (e.ABS_HAT0X, -1), "dr": (e.ABS_HAT0X, 1)}
    for name, (code, value) in hats.items():
        phone.send(state(**{name: True}))
        expect_events(pad, [(e.EV_ABS, code, value)], f"d-pad {name}")
        phone.send(state())
        expect_events(pad, [(e.EV_ABS, code, 0)], f"d-pad {name} let go")
    sticks = [("lx", 1.0, e.ABS_X, 32767), ("ly", -1.0, e.ABS_Y, -32767), ("rx", -0.5, e.ABS_RX, -16384),
              ("ry", 0.25, e.ABS_RY, 8192), ("lt", 0.5, e.ABS_Z, 128), ("rt", 1.0, e.ABS_RZ, 255)]
    for name, value, code, expected in sticks:
        phone.send(state(**{name: value}))
        expect_events(pad, [(e.EV_ABS, code, expected)], f"{name} {value}")
        phone.send(state())
        expect_events(pad, [(e.EV_ABS, code, 0)], f"{name} back")


class SdlGame(Process):
    def __init__(self, sdl, path):
        # No udev in the machine: SDL looks for the event nodes itself.
        super().__init__([sdl, path], dict(os.environ, SDL_JOYSTICK_DISABLE_UDEV="1"), stdin=subprocess.PIPE)

    def command(self, line):
        self.process.stdin.write((line + "\n").encode())
        self.process.stdin.flush()

    def quit(self):
        self.command("quit")
        return self.process.wait(timeout=WAIT)


def check_sdl(sdl, pad, phone):
    game = SdlGame(sdl, pad.path)
    opened = wait_until("SDL to open the pad", lambda: re.search(r"(opened .*|error: .*)\n", game.read()))
    expect(re.fullmatch(r"opened name=.+ type=xbox360 rumble=1 vendor=045e product=028e", opened.group(1)),
           f"SDL opens an Xbox 360 game controller with rumble: {opened.group(1)}")
    phone.send(state(home=True))
    wait_until("SDL to see Guide", lambda: "button guide down" in game.read())
    phone.send(state(a=True))
    wait_until("SDL to see A", lambda: "button a down" in game.read())
    phone.send(state())
    ok("SDL reads Guide and A as the controller's buttons")

    seen = len(phone.rumbles())
    game.command("rumble 65535 16384 0")
    first = phone.next_rumble(seen, "SDL's rumble on the phone")
    expect(first[1:] == (1, 0.25), f"SDL rumble 65535/16384 reaches its phone as {first[1:]}")
    game.command("rumble 0 0 0")
    stop = phone.next_rumble(seen + 1, "SDL's stop on the phone")
    expect(stop[1:] == (0, 0), "SDL's stop (0/0 uploaded and played) reaches the phone")
    game.command("rumble 32768 0 400")
    timed = phone.next_rumble(seen + 2, "SDL's timed rumble")
    end = phone.next_rumble(seen + 3, "the end of SDL's timed rumble")
    expect(timed[1:] == (0.5, 0) and end[1:] == (0, 0), f"SDL's 400 ms rumble starts and stops ({end[0] - timed[0]:.3f} s)")

    # From the game's rumble to the phone's message, a few times.
    delays = []
    for i in range(12):
        seen = len(phone.rumbles())
        strength = 20000 + 3000 * i
        sent = time.monotonic()
        game.command(f"rumble {strength} 0 0")
        got = phone.next_rumble(seen, "a rumble")
        delays.append(got[0] - sent)
    seen = len(phone.rumbles())
    game.command("rumble 0 0 0")
    expect(phone.next_rumble(seen, "the last stop")[1:] == (0, 0), "and stops")
    delays.sort()
    print(f"info SDL rumble to phone (software-emulated machine): median {statistics.median(delays) * 1000:.1f} ms, "
          f"max {delays[-1] * 1000:.1f} ms over {len(delays)}", flush=True)
    expect(game.quit() == 0, "the SDL game ended")


def check_raw_effects(pad, phone):
    seen = len(phone.rumbles())
    effect = ff.Effect(e.FF_RUMBLE, -1, 0, ff.Trigger(0, 0), ff.Replay(300, 0),
                       ff.EffectType(ff_rumble_effect=ff.Rumble(strong_magnitude=0x8000, weak_magnitude=0)))
    effect_id = pad.upload_effect(effect)
    pad.write(e.EV_FF, effect_id, 1)
    started = phone.next_rumble(seen, "the raw effect")
    ended = phone.next_rumble(seen + 1, "the raw effect's end")
    expect(started[1:] == (0.5, 0) and ended[1:] == (0, 0),
           f"EVIOCSFF rumble with a 300 ms length plays and ends by itself ({ended[0] - started[0]:.3f} s)")
    expect(ended[0] - started[0] >= 0.15, "it was not cut short")
    pad.write(e.EV_FF, e.FF_GAIN, 0x8000)
    pad.write(e.EV_FF, effect_id, 1)
    halved = phone.next_rumble(seen + 2, "the effect at half gain")
    phone.next_rumble(seen + 3, "its end")
    expect(halved[1:] == (0.25, 0), "FF_GAIN scales it")
    pad.erase_effect(effect_id)
    ok("the effect is erased")


def main():
    program, sdl = sys.argv[1], sys.argv[2]
    started = time.monotonic()
    check_stand_ins_are_not_enough(program)

    corvane = Corvane(program)
    first = Phone(corvane.port)
    pads = wait_until("the first pad", lambda: devices(PAD))
    pad1 = pads[0]
    check_identity(pad1)
    expect(len(devices(KEYBOARD)) == 1 and len(devices(MOUSE)) == 1, "the keyboard and the mouse are there")
    check_controls(first, pad1)

    second = Phone(corvane.port)
    pads = wait_until("the second pad", lambda: devices(PAD) if len(devices(PAD)) == 2 else None)
    pad2 = next(p for p in pads if p.path != pad1.path)
    second.send(state(b=True))
    expect_events(pad2, [(e.EV_KEY, e.BTN_B, 1)], "the second phone plays its own pad")
    second.send(state())
    expect_events(pad2, [(e.EV_KEY, e.BTN_B, 0)], "and lets go")
    expect(first.numbers() == [1] and second.numbers() == [2], "players 1 and 2")

    check_sdl(sdl, pad1, first)
    check_raw_effects(pad2, second)
    # The second phone's first word was its own pad's effect: none of the first pad's came.
    expect([r[1:] for r in second.rumbles()] == [(0.5, 0), (0, 0), (0.25, 0), (0, 0)],
           "each phone got only its own pad's rumble")

    drain(pad1)
    first.send(state(a=True, lx=1.0))
    expect_events(pad1, [(e.EV_KEY, e.BTN_A, 1), (e.EV_ABS, e.ABS_X, 32767)], "player 1 holds A and the stick")
    first.close()
    releases_then_gone([(pad1, [(e.EV_KEY, e.BTN_A, 0), (e.EV_ABS, e.ABS_X, 0)])], "player 1 left: its pad let go")
    wait_until("player 1 to be gone", lambda: "Player 1 left" in corvane.read())
    second.close()
    expect(corvane.stop() == 0, "stopped with exit code 0")
    expect(not devices(PAD) and not devices(KEYBOARD) and not devices(MOUSE), "every device is gone")

    corvane = Corvane(program, mode="keyboard")
    phone = Phone(corvane.port)
    keyboard = wait_until("the keyboard", lambda: devices(KEYBOARD))[0]
    mouse = devices(MOUSE)[0]
    phone.send(state(a=True))
    expect_events(keyboard, [(e.EV_KEY, e.KEY_SPACE, 1)], "keyboard mode: A holds Space")
    phone.send({"type": "mouse", "dx": 5, "dy": -3, "ld": True})
    expect_events(mouse, [(e.EV_REL, e.REL_X, 5), (e.EV_REL, e.REL_Y, -3)], "the touchpad moves the mouse")
    expect_events(mouse, [(e.EV_KEY, e.BTN_LEFT, 1)], "and holds its left button")
    corvane.process.send_signal(signal.SIGTERM)
    releases_then_gone([(keyboard, [(e.EV_KEY, e.KEY_SPACE, 0)]), (mouse, [(e.EV_KEY, e.BTN_LEFT, 0)])],
                       "stopping: keys and buttons let go")
    expect(corvane.stop() == 0, "stopped with exit code 0")
    phone.close()
    print(f"info checks took {time.monotonic() - started:.1f} s", flush=True)


if __name__ == "__main__":
    try:
        main()
    except Failed as failure:
        print(f"KERNEL CHECK: FAIL: {failure}", flush=True)
        sys.exit(1)
    except Exception as error:  # anything unexpected fails the check, with its story
        import traceback
        traceback.print_exc()
        print(f"KERNEL CHECK: FAIL: {type(error).__name__}: {error}", flush=True)
        sys.exit(1)
    print("KERNEL CHECK: PASS", flush=True)
