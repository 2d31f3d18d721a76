// Finger routing: every touch point (and a mouse, where there is one) belongs to the one
// holder that claimed it when it landed, until it lifts, is cancelled or disappears.
//
// Browsers follow a touch with "compatibility" mouse events (mousedown, mouseup, click)
// whenever they cannot be told not to: a touchstart that is not cancelable, as after
// entering full screen. Those must never count as a second press, so mouse input is
// ignored while a finger is down and for a while after the last one lifted.

// Compatibility mouse events follow their touch within the same few hundred
// milliseconds (a slow browser's tap delay included).
export const TOUCH_MOUSE_QUIET_MS = 1500;

export const MOUSE_ID = 'mouse';

function pointOf(source) { return { x: source.clientX, y: source.clientY }; }

export class FingerRouter {
  // claim(id, point, target): the holder for a finger landing there
  //   ({ move(point), up({ cancelled }) }), or null when nothing there takes fingers;
  // takes(target): whether the page handles touches on target itself (false leaves the
  //   browser's own handling, e.g. a range input);
  // blocked(): whether no finger may land now (an overlay covers the controls);
  // now(): milliseconds, monotonic.
  constructor({ claim, takes = () => true, blocked = () => false, now = () => performance.now() }) {
    this.claim = claim;
    this.takes = takes;
    this.blocked = blocked;
    this.now = now;
    this.holders = new Map();
    this.lastTouch = -Infinity;
    this.touchesDown = 0;
  }

  get size() { return this.holders.size; }

  has(id) { return this.holders.has(id); }

  // Every finger forgotten; each holder lets go of what it held.
  releaseAll() {
    const holders = [...this.holders.values()];
    this.holders.clear();
    for (const holder of holders) holder.up({ cancelled: true });
  }

  _down(id, point, target) {
    if (this.holders.has(id)) this._up(id, true);
    if (this.blocked()) return false;
    const holder = this.claim(id, point, target);
    if (!holder) return false;
    this.holders.set(id, holder);
    return true;
  }

  _move(id, point) {
    const holder = this.holders.get(id);
    if (holder) holder.move(point);
  }

  _up(id, cancelled = false) {
    const holder = this.holders.get(id);
    if (!holder) return;
    this.holders.delete(id);
    holder.up({ cancelled });
  }

  _touched(event) {
    this.lastTouch = this.now();
    this.touchesDown = event.touches ? event.touches.length : 0;
  }

  // --- touch events -------------------------------------------------------------------

  touchStart(event) {
    this._touched(event);
    if (!this.takes(event.target)) return;
    if (event.cancelable) event.preventDefault();
    for (const touch of event.changedTouches) this._down(touch.identifier, pointOf(touch), touch.target || event.target);
  }

  touchMove(event) {
    this._touched(event);
    if (this.holders.size === 0) return;
    if (event.cancelable) event.preventDefault();
    for (const touch of event.changedTouches) this._move(touch.identifier, pointOf(touch));
  }

  // touchend and touchcancel alike.
  touchEnd(event) {
    this._touched(event);
    const cancelled = event.type === 'touchcancel';
    for (const touch of event.changedTouches) this._up(touch.identifier, cancelled);
    // A finger the browser stopped telling us about (it never sent its end) lets go too.
    const present = new Set([...(event.touches || [])].map((touch) => touch.identifier));
    for (const id of [...this.holders.keys()]) if (id !== MOUSE_ID && !present.has(id)) this._up(id, true);
  }

  // --- mouse events -------------------------------------------------------------------

  // Whether a mouse event is the browser's echo of a touch rather than a mouse.
  fromTouch(event) {
    if (event.sourceCapabilities && event.sourceCapabilities.firesTouchEvents) return true;
    return this.touchesDown > 0 || this.now() - this.lastTouch < TOUCH_MOUSE_QUIET_MS;
  }

  mouseDown(event) {
    if (event.button !== 0 || this.fromTouch(event) || !this.takes(event.target)) return;
    if (event.cancelable) event.preventDefault();
    this._down(MOUSE_ID, pointOf(event), event.target);
  }

  mouseMove(event) {
    if (this.holders.has(MOUSE_ID)) this._move(MOUSE_ID, pointOf(event));
  }

  mouseUp(event) {
    if (event.button === 0 || event.button === undefined) this._up(MOUSE_ID);
  }

  // Listens on a document (or any event target) for touches and the mouse.
  attach(target) {
    target.addEventListener('touchstart', (e) => this.touchStart(e), { passive: false });
    target.addEventListener('touchmove', (e) => this.touchMove(e), { passive: false });
    target.addEventListener('touchend', (e) => this.touchEnd(e));
    target.addEventListener('touchcancel', (e) => this.touchEnd(e));
    target.addEventListener('mousedown', (e) => this.mouseDown(e));
    target.addEventListener('mousemove', (e) => this.mouseMove(e));
    target.addEventListener('mouseup', (e) => this.mouseUp(e));
  }
}

// A tap that counts only when it is deliberate: short, and ending where it started.
export const TAP_MAX_MS = 500;
export const TAP_SLOP_PX = 12;

export function tapHolder(point, now, onTap) {
  const start = { ...point, at: now() };
  let last = point;
  return {
    move(p) { last = p; },
    up({ cancelled } = {}) {
      if (!cancelled && now() - start.at <= TAP_MAX_MS && Math.hypot(last.x - start.x, last.y - start.y) <= TAP_SLOP_PX) onTap();
    },
  };
}
