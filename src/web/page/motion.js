// Motion aim: the phone's rotation rate (devicemotion) as right-stick deflection or as
// mouse motion, the way a thumb's push turns a game's view. Pure parts first (tested on
// their own), then the part that follows the events.

// Below this rate (°/s, once the rest bias is taken off) the phone counts as held still:
// a hand trembles.
export const DEAD_BAND = 1.5;
// At sensitivity 1 this turning rate (°/s) is a full push of the stick.
export const STICK_FULL_RATE = 240;
// Games ignore a small push (their own dead zone, about a fifth of the way); a slow turn
// of the phone starts just past it, so it is not lost there.
export const STICK_LIFT = 0.2;
// At sensitivity 1, one degree of turn moves the mouse this many pixels.
export const MOUSE_PIXELS_PER_DEGREE = 12;
export const SENSITIVITY = { min: 0.2, max: 4, step: 0.1, default: 1 };
export const TARGETS = ['stick', 'mouse'];
export const WHEN = ['always', 'rightStick', 'lt'];

// A turn of the phone as seen by the player holding it sideways: yaw > 0 turns right,
// pitch > 0 tilts the top edge towards the player (the back looks up). rate: the
// event's rotationRate (°/s about the device's z, x, y axes: alpha, beta, gamma);
// angle: screen.orientation.angle (90 or 270 sideways; 0 upright).
export function screenRates(rate, angle) {
  const alpha = Number(rate.alpha) || 0;
  const beta = Number(rate.beta) || 0;
  const gamma = Number(rate.gamma) || 0;
  void alpha; // turning about the screen's own axis is roll: not aim
  // Which device axis points up and which right on the screen, for each way round.
  switch (((Math.round(angle / 90) % 4) + 4) % 4) {
    case 1: return { yaw: -beta, pitch: -gamma }; // top of the phone to the left
    case 3: return { yaw: beta, pitch: gamma };   // top of the phone to the right
    case 2: return { yaw: gamma, pitch: -beta };
    default: return { yaw: -gamma, pitch: beta };
  }
}

export function deadBand(value, band = DEAD_BAND) {
  const past = Math.abs(value) - band;
  return past > 0 ? Math.sign(value) * past : 0;
}

function clampSensitivity(s) {
  const n = Number(s);
  return Number.isFinite(n) ? Math.min(SENSITIVITY.max, Math.max(SENSITIVITY.min, n)) : SENSITIVITY.default;
}

// Right-stick deflection for a turn (°/s): −1…1 on both axes inside the unit circle, y
// growing downwards as the messages have it (looking up pushes the stick up).
export function stickFromRates({ yaw, pitch }, { sensitivity = 1, invertY = false } = {}) {
  const gain = clampSensitivity(sensitivity) / STICK_FULL_RATE;
  const x = deadBand(yaw) * gain;
  const y = -deadBand(pitch) * gain * (invertY ? -1 : 1);
  const length = Math.hypot(x, y);
  if (!(length > 0)) return { x: 0, y: 0 };
  const lifted = Math.min(1, STICK_LIFT + (1 - STICK_LIFT) * length);
  return { x: (x / length) * lifted, y: (y / length) * lifted };
}

// Mouse motion in pixels for a turn (°/s) that lasted seconds: right and down positive.
export function mouseFromRates({ yaw, pitch }, seconds, { sensitivity = 1, invertY = false } = {}) {
  const gain = clampSensitivity(sensitivity) * MOUSE_PIXELS_PER_DEGREE * seconds;
  return { dx: deadBand(yaw) * gain, dy: -deadBand(pitch) * gain * (invertY ? -1 : 1) };
}

// The pad's state with the motion's push added to the right stick, kept inside the unit
// circle.
export function withMotion(state, push) {
  if (!push || (push.x === 0 && push.y === 0)) return state;
  let x = state.rx + push.x;
  let y = state.ry + push.y;
  const length = Math.hypot(x, y);
  if (length > 1) { x /= length; y /= length; }
  return { ...state, rx: x, ry: y };
}

// The gyroscope's rest bias: what it reads while the phone lies still, taken off every
// reading. Measured whenever the phone lies flat (gravity, in m/s², nearly all along the
// screen's axis) and the last `samples` readings all stay within `still` (°/s) of each
// other on every axis: a slow steady turn in the hands is not taken for drift. Until
// then it is nothing.
export const FLAT_GRAVITY = 9.3;
export class RestBias {
  constructor({ samples = 45, still = 2 } = {}) {
    this.samples = samples;
    this.still = still;
    this.window = [];
    this.bias = { alpha: 0, beta: 0, gamma: 0 };
    this.measured = false;
  }

  // One raw reading, with the gravity the phone felt then (accelerationIncludingGravity,
  // or nothing); returns it with the bias taken off.
  feed(rate, gravity) {
    const r = { alpha: Number(rate.alpha) || 0, beta: Number(rate.beta) || 0, gamma: Number(rate.gamma) || 0 };
    const flat = gravity && Math.abs(Number(gravity.z)) > FLAT_GRAVITY;
    if (!flat) {
      this.window = [];
      return { alpha: r.alpha - this.bias.alpha, beta: r.beta - this.bias.beta, gamma: r.gamma - this.bias.gamma };
    }
    this.window.push(r);
    if (this.window.length > this.samples) this.window.shift();
    if (this.window.length === this.samples && this._isStill()) {
      for (const axis of ['alpha', 'beta', 'gamma']) {
        this.bias[axis] = this.window.reduce((sum, s) => sum + s[axis], 0) / this.samples;
      }
      this.measured = true;
    }
    return { alpha: r.alpha - this.bias.alpha, beta: r.beta - this.bias.beta, gamma: r.gamma - this.bias.gamma };
  }

  _isStill() {
    for (const axis of ['alpha', 'beta', 'gamma']) {
      let low = Infinity;
      let high = -Infinity;
      for (const s of this.window) { low = Math.min(low, s[axis]); high = Math.max(high, s[axis]); }
      if (high - low > this.still) return false;
    }
    return true;
  }
}

// The player's choices for motion aim, kept in the browser between visits.
export class MotionSettings {
  constructor(storage) {
    this.storage = storage;
    let kept = {};
    try { kept = JSON.parse(storage.get('motion') || '{}') || {}; } catch { kept = {}; }
    this.on = false; // off at every visit until switched on: a phone lying around must not aim
    this.target = TARGETS.includes(kept.target) ? kept.target : 'stick';
    this.when = WHEN.includes(kept.when) ? kept.when : 'always';
    this.sensitivity = clampSensitivity(kept.sensitivity ?? SENSITIVITY.default);
    this.invertY = kept.invertY === true;
  }

  save() {
    this.storage.set('motion', JSON.stringify({
      target: this.target, when: this.when, sensitivity: this.sensitivity, invertY: this.invertY,
    }));
  }
}

// What keeps motion aim from this page, or null when it may work here. secure: the page
// is a secure context; hasEvent: the browser knows devicemotion; host: location.host.
export function motionUnavailable({ secure, hasEvent, host }) {
  if (!hasEvent) return 'This browser gives pages no motion sensors. Use Chrome or Firefox on Android.';
  if (!secure) {
    return `Chrome gives motion only to secure pages: open https://${host}/ instead (on the PC: Motion aim (Android)). `
      + 'Firefox on Android gives it here too.';
  }
  return null;
}

// Told when motion that was asked for never came.
export function noMotionText({ secure, host }) {
  return secure
    ? 'No motion reached the page: this phone has no gyroscope, or the browser holds it back.'
    : `No motion reached the page: this browser gives it only to secure pages. Open https://${host}/ instead (on the PC: Motion aim (Android)).`;
}

// Follows devicemotion events and turns them into right-stick pushes or mouse motion.
export class MotionAim {
  // settings: MotionSettings; angle(): screen.orientation.angle; gate(): what the pad
  // holds now ({ rightStick: a thumb is on it, lt: its pull }); onStick(push): the stick
  // push changed; onMouse({dx, dy}): whole pixels to move; now(): milliseconds.
  constructor({ settings, angle = () => 90, gate = () => ({ rightStick: false, lt: 0 }),
    onStick = () => {}, onMouse = () => {}, now = () => performance.now() }) {
    this.settings = settings;
    this.angle = angle;
    this.gate = gate;
    this.onStick = onStick;
    this.onMouse = onMouse;
    this.now = now;
    this.bias = new RestBias();
    this.push = { x: 0, y: 0 };
    this.last = null; // time of the last reading taken
    this.pausedUntil = 0;
    this.held = false; // paused by the page: hidden, offline
    this.rest = { dx: 0, dy: 0 }; // parts of a pixel not sent yet
    this.events = 0;
  }

  // Whether the player's choice lets it act now.
  acting() {
    const s = this.settings;
    if (!s.on || this.held || this.now() < this.pausedUntil) return false;
    const g = this.gate();
    if (s.when === 'rightStick') return g.rightStick;
    if (s.when === 'lt') return g.lt > 0;
    return true;
  }

  // One devicemotion event (its rotationRate and timeStamp).
  handle(event) {
    this.events += 1;
    const rate = event && event.rotationRate;
    if (!rate) return;
    const corrected = this.bias.feed(rate, event.accelerationIncludingGravity); // whether or not it acts
    const time = Number.isFinite(event.timeStamp) ? event.timeStamp : this.now();
    const seconds = this.last === null ? 0 : Math.min(0.1, Math.max(0, (time - this.last) / 1000));
    this.last = time;
    if (!this.acting()) {
      this._setPush({ x: 0, y: 0 });
      this.rest = { dx: 0, dy: 0 };
      return;
    }
    const turn = screenRates(corrected, this.angle());
    if (this.settings.target === 'mouse') {
      this._setPush({ x: 0, y: 0 });
      const m = mouseFromRates(turn, seconds, this.settings);
      const dx = m.dx + this.rest.dx;
      const dy = m.dy + this.rest.dy;
      const whole = { dx: Math.trunc(dx), dy: Math.trunc(dy) };
      this.rest = { dx: dx - whole.dx, dy: dy - whole.dy };
      if (whole.dx !== 0 || whole.dy !== 0) this.onMouse(whole);
      return;
    }
    this._setPush(stickFromRates(turn, this.settings));
  }

  // The page was turned or resized: the mapping changes under the player's hands, and
  // the turn itself is no aim, so nothing acts for a moment.
  pause(ms = 600) {
    this.pausedUntil = this.now() + ms;
    this.stop();
  }

  // Hidden, offline or let go: the push goes back to nothing until resume.
  hold(on) {
    this.held = on;
    if (on) this.stop();
  }

  stop() {
    this.rest = { dx: 0, dy: 0 };
    this.last = null;
    this._setPush({ x: 0, y: 0 });
  }

  _setPush(push) {
    if (push.x === this.push.x && push.y === this.push.y) return;
    this.push = push;
    this.onStick(push);
  }
}
