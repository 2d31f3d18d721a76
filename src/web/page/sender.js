// Sending: what goes to the PC, and when.
import { encodeMouse, encodeState, neutralState } from './wire.js';

// A phone sends at most this many controller messages a second: stick and trigger
// motion goes out in the touch event that caused it unless the last message left less
// than 1/250 s ago; then the latest state follows when that gap has passed. Touch screens
// report at 60–240 Hz, so motion is held back only on the fastest ones, and never long.
export const MAX_MESSAGES_PER_SECOND = 250;

export class RateBound {
  // send(): sends the current state; now(): milliseconds; setTimer/clearTimer: one-shot timers.
  constructor(send, {
    perSecond = MAX_MESSAGES_PER_SECOND,
    now = () => performance.now(),
    setTimer = (fn, ms) => setTimeout(fn, ms),
    clearTimer = (handle) => clearTimeout(handle),
  } = {}) {
    this.send = send;
    this.gap = 1000 / perSecond;
    this.now = now;
    this.setTimer = setTimer;
    this.clearTimer = clearTimer;
    this.last = -Infinity;
    this.timer = 0;
  }

  change() {
    if (this.timer) return; // the latest state goes when the timer fires
    const wait = this.last + this.gap - this.now();
    if (wait <= 0) {
      this.send();
      return;
    }
    this.timer = this.setTimer(() => {
      this.timer = 0;
      this.send();
    }, wait);
  }

  // The state went out (by change, or a button sent it at once): the gap counts from now.
  sent() {
    this.last = this.now();
    if (this.timer) this.clearTimer(this.timer);
    this.timer = 0;
  }

  // Nothing waits any more (the page lets go).
  reset() {
    if (this.timer) this.clearTimer(this.timer);
    this.timer = 0;
  }
}

// What this page tells the PC: the controller's whole state and the two mouse buttons.
// A controller message goes only when it differs from the last one that went; a button
// goes at once, stick and trigger motion as the rate bound says. Each mouse button
// is held while any finger is on it.
export class Outbox {
  // send(text): one message, true when it went; showMouse(which, held): a mouse button
  // went down or up ('left' or 'right'); timing: the rate bound's clock and timers.
  constructor({ send, showMouse = () => {}, timing } = {}) {
    this.send = send;
    this.showMouse = showMouse;
    this.state = neutralState();
    this.lastSent = null;
    this.motion = new RateBound(() => this.sendState(), timing);
    this.mouseHeld = { left: new Set(), right: new Set() };
  }

  // The controller's state changed: buttons says a button did.
  padChanged(state, { buttons }) {
    this.state = state;
    if (buttons) this.sendState();
    else this.motion.change();
  }

  sendState() {
    const text = encodeState(this.state);
    if (text === this.lastSent) {
      this.motion.reset();
      return;
    }
    if (this.send(text)) {
      this.lastSent = text;
      this.motion.sent();
    } else {
      this.motion.reset();
    }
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

  // Stick motion waiting for its turn is dropped (the fingers are about to let go).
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
