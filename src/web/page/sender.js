// Stick and trigger motion goes out at once when it is the first change since the last
// frame; changes that follow within the same frame are folded into one message sent with
// the next frame (a finger reports faster than anything needs it), and that frame opens
// the next window. So a lone move never waits, and a busy stick sends at most once a frame.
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
      this.send();
      this._open();
    });
  }
}
