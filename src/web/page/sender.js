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
