// Sending: what goes to the PC, and when.
import { encodeMouse, encodeState, neutralState } from './wire.js';

// Stick and trigger motion goes out at once when it is the first change in a frame;
// changes that follow within the same frame are folded into one message, sent when the
// next frame starts. So the first move of every frame never waits, later ones wait at
// most to the end of their frame, and a busy stick sends at most twice a frame.
export class FrameCoalescer {
  // send(): sends the current state; requestFrame/cancelFrame: the animation frame calls.
  constructor(send, {
    requestFrame = (fn) => requestAnimationFrame(fn),
    cancelFrame = (handle) => cancelAnimationFrame(handle),
  } = {}) {
    this.send = send;
    this.requestFrame = requestFrame;
    this.cancelFrame = cancelFrame;
    this.frame = 0;
    this.pending = false;
  }

  change() {
    if (this.frame) {
      this.pending = true;
      return;
    }
    this.send();
    this._open();
  }

  // The state went out another way (a button sends at once, with the sticks).
  sent() { this.pending = false; }

  // Nothing waits any more (the page lets go, or sends everything itself).
  reset() {
    if (this.frame) this.cancelFrame(this.frame);
    this.frame = 0;
    this.pending = false;
  }

  _open() {
    this.frame = this.requestFrame(() => {
      this.frame = 0;
      if (!this.pending) return;
      this.pending = false;
      this.send(); // what the last frame held back; this frame's first change goes at once
    });
  }
}

// What this page tells the PC: the controller's whole state and the two mouse buttons.
// A controller message goes only when it differs from the last one that went; a button
// goes at once, stick and trigger motion as the frame coalescer says. Each mouse button
// is held while any finger is on it.
export class Outbox {
  // send(text): one message, true when it went; showMouse(which, held): a mouse button
  // went down or up ('left' or 'right'); frames: the coalescer's animation frame calls.
  constructor({ send, showMouse = () => {}, frames } = {}) {
    this.send = send;
    this.showMouse = showMouse;
    this.state = neutralState();
    this.lastSent = null;
    this.motion = new FrameCoalescer(() => this.sendState(), frames);
    this.mouseHeld = { left: new Set(), right: new Set() };
  }

  // The controller's state changed: buttons says a button did.
  padChanged(state, { buttons }) {
    this.state = state;
    if (buttons) this.sendState();
    else this.motion.change();
  }

  sendState() {
    this.motion.sent();
    const text = encodeState(this.state);
    if (text === this.lastSent) return;
    if (this.send(text)) this.lastSent = text;
  }

  // Finger id is on a mouse button ('left' or 'right') or left it.
  holdMouse(which, id, down) {
    const fingersOn = this.mouseHeld[which];
    const before = fingersOn.size > 0;
    if (down) fingersOn.add(id);
    else fingersOn.delete(id);
    const now = fingersOn.size > 0;
    if (before === now) return;
    this.showMouse(which, now);
    this.send(encodeMouse(which === 'left' ? { ld: now } : { rd: now }));
  }

  get mouseDown() { return this.mouseHeld.left.size > 0 || this.mouseHeld.right.size > 0; }

  // A new connection starts from what this page holds now.
  resend() {
    this.lastSent = null;
    this.sendState();
    if (this.mouseDown) this.send(encodeMouse({ ld: this.mouseHeld.left.size > 0, rd: this.mouseHeld.right.size > 0 }));
  }

  // Stick motion waiting for its frame is dropped (the fingers are about to let go).
  hush() { this.motion.reset(); }

  // Nothing stays held: the neutral state and both mouse buttons up go out.
  letGo() {
    this.state = neutralState();
    this.lastSent = null;
    this.sendState();
    const held = Object.entries(this.mouseHeld).filter(([, fingersOn]) => fingersOn.size > 0).map(([which]) => which);
    this.send(encodeMouse({ ld: false, rd: false }));
    for (const fingersOn of Object.values(this.mouseHeld)) fingersOn.clear();
    for (const which of held) this.showMouse(which, false);
  }
}
