// The touchpad, with the phone app's rules: the first finger down moves the pointer
// (motion × sensitivity); while a second finger is down, moving that one turns the
// wheel (−dy / 40 notches) and the pointer finger sends nothing.

export const DEFAULT_SENSITIVITY = 1.5;
const UNITS_PER_NOTCH = 40;

export class TouchPad {
  constructor({ send, sensitivity = () => DEFAULT_SENSITIVITY }) {
    this.send = send;
    this.sensitivity = sensitivity;
    this.positions = new Map();
    this.primary = null;
  }

  down(id, point) {
    this.positions.set(id, point);
    if (this.primary === null) this.primary = id;
  }

  move(id, point) {
    const last = this.positions.get(id);
    if (!last) return;
    const dx = point.x - last.x;
    const dy = point.y - last.y;
    this.positions.set(id, point);
    if (dx === 0 && dy === 0) return;
    if (this.positions.size > 1 && id !== this.primary) {
      if (dy !== 0) this.send({ dx: 0, dy: 0, sc: -dy / UNITS_PER_NOTCH });
      return;
    }
    if (this.positions.size === 1 && id === this.primary) {
      const s = this.sensitivity();
      this.send({ dx: dx * s, dy: dy * s });
    }
  }

  // When the pointer finger lifts, a finger still down (the lowest identifier) takes over.
  up(id) {
    this.positions.delete(id);
    if (this.primary !== id) return;
    this.primary = this.positions.size ? Math.min(...this.positions.keys()) : null;
  }

  releaseAll() {
    this.positions.clear();
    this.primary = null;
  }
}
