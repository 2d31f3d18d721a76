// The touchpad, with the phone app's rules: the first finger down moves the pointer
// (motion × sensitivity); while a second finger is down, moving that one turns the
// wheel (−dy / 40 notches) and the pointer finger sends nothing.
//
// And the taps every touchpad knows: a tap is a left click, a two-finger tap a right
// click, and a tap followed at once by a finger that stays down holds the left button
// until it lifts, so moving it drags (a quick second tap is a double click). A tap is a
// touch that lifts within TAP_MS having moved no more than TAP_SLOP_PX.

export const DEFAULT_SENSITIVITY = 1.5;
const UNITS_PER_NOTCH = 40;
export const TAP_MS = 250;
export const TAP_SLOP_PX = 10;
// After a tap, a finger landing within this long holds the left button.
export const DRAG_AFTER_TAP_MS = 300;

export class TouchPad {
  // send(delta): one mouse message ({ dx, dy } with ld, rd or sc as encodeMouse takes them);
  // now(): milliseconds, monotonic.
  constructor({ send, sensitivity = () => DEFAULT_SENSITIVITY, now = () => performance.now() }) {
    this.send = send;
    this.sensitivity = sensitivity;
    this.now = now;
    this.positions = new Map();
    this.primary = null;
    this.gesture = null; // from the first finger down to the last one up
    this.lastTapAt = -Infinity;
  }

  down(id, point) {
    this.positions.set(id, point);
    if (this.primary === null) this.primary = id;
    if (!this.gesture) {
      const at = this.now();
      const dragging = at - this.lastTapAt <= DRAG_AFTER_TAP_MS;
      this.gesture = { at, fingers: 0, travel: new Map(), scrolled: false, dragging };
      this.lastTapAt = -Infinity;
      if (dragging) this.send({ dx: 0, dy: 0, ld: true });
    }
    this.gesture.fingers = Math.max(this.gesture.fingers, this.positions.size);
    this.gesture.travel.set(id, { from: point, most: 0 });
  }

  move(id, point) {
    const last = this.positions.get(id);
    if (!last) return;
    const dx = point.x - last.x;
    const dy = point.y - last.y;
    this.positions.set(id, point);
    const travel = this.gesture && this.gesture.travel.get(id);
    if (travel) travel.most = Math.max(travel.most, Math.hypot(point.x - travel.from.x, point.y - travel.from.y));
    if (dx === 0 && dy === 0) return;
    if (this.positions.size > 1 && id !== this.primary) {
      if (dy !== 0) {
        this.gesture.scrolled = true;
        this.send({ dx: 0, dy: 0, sc: -dy / UNITS_PER_NOTCH });
      }
      return;
    }
    if (this.positions.size === 1 && id === this.primary) {
      const s = this.sensitivity();
      this.send({ dx: dx * s, dy: dy * s });
    }
  }

  // When the pointer finger lifts, a finger still down (the lowest identifier) takes over.
  // A cancelled finger (the system took it) makes no tap.
  up(id, cancelled = false) {
    if (!this.positions.delete(id)) return;
    if (cancelled && this.gesture) this.gesture.cancelled = true;
    if (this.primary === id) this.primary = this.positions.size ? Math.min(...this.positions.keys()) : null;
    if (this.positions.size === 0) this._ended();
  }

  // The last finger lifted: what the gesture was.
  _ended() {
    const g = this.gesture;
    this.gesture = null;
    if (!g) return;
    const at = this.now();
    const still = [...g.travel.values()].every((t) => t.most <= TAP_SLOP_PX);
    const tap = still && !g.scrolled && !g.cancelled && at - g.at <= TAP_MS;
    if (g.dragging) {
      this.send({ dx: 0, dy: 0, ld: false });
      return;
    }
    if (!tap) return;
    if (g.fingers === 1) {
      this.send({ dx: 0, dy: 0, ld: true });
      this.send({ dx: 0, dy: 0, ld: false });
      this.lastTapAt = at;
    } else if (g.fingers === 2) {
      this.send({ dx: 0, dy: 0, rd: true });
      this.send({ dx: 0, dy: 0, rd: false });
    }
  }

  // Every finger forgotten; a drag under way lets go of the button (the page also sends
  // both buttons up when it lets go of everything).
  releaseAll() {
    const dragging = this.gesture && this.gesture.dragging;
    this.positions.clear();
    this.primary = null;
    this.gesture = null;
    this.lastTapAt = -Infinity;
    if (dragging) this.send({ dx: 0, dy: 0, ld: false });
  }
}
