// Motion aim: the phone's rotation rate (devicemotion) as a right-stick push or mouse motion.

// °/s (bias taken off) below which a hand's tremble counts as still.
export const DEAD_BAND = 1.5;
// °/s that push the stick fully at sensitivity 1.
export const STICK_FULL_RATE = 240;
// A slow turn starts past games' own stick dead zone (about a fifth), not lost in it.
export const STICK_LIFT = 0.2;
export const MOUSE_PIXELS_PER_DEGREE = 12; // at sensitivity 1
export const SENSITIVITY = { min: 0.2, max: 4, step: 0.1, default: 1 };
export const TARGETS = ['stick', 'mouse'];
export const WHEN = ['always', 'rightStick', 'lt'];

// The turn as the player holding the phone sees it: yaw > 0 turns right, pitch > 0 tilts
// the top edge towards the player. rate: rotationRate (°/s about the device's x: beta,
// y: gamma; alpha, about the screen's own axis, is roll: no aim); angle: the screen's.
export function screenRates(rate, angle) {
  const beta = Number(rate.beta) || 0;
  const gamma = Number(rate.gamma) || 0;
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

// The stick push for a turn (°/s), in the unit circle, y downwards as the messages have it.
export function stickFromRates({ yaw, pitch }, { sensitivity = 1, invertY = false } = {}) {
  const gain = clampSensitivity(sensitivity) / STICK_FULL_RATE;
  const x = deadBand(yaw) * gain;
  const y = -deadBand(pitch) * gain * (invertY ? -1 : 1);
  const length = Math.hypot(x, y);
  if (!(length > 0)) return { x: 0, y: 0 };
  const lifted = Math.min(1, STICK_LIFT + (1 - STICK_LIFT) * length);
  return { x: (x / length) * lifted, y: (y / length) * lifted };
}

// Mouse pixels for a turn (°/s) that lasted `seconds`.
export function mouseFromRates({ yaw, pitch }, seconds, { sensitivity = 1, invertY = false } = {}) {
  const gain = clampSensitivity(sensitivity) * MOUSE_PIXELS_PER_DEGREE * seconds;
  return { dx: deadBand(yaw) * gain, dy: -deadBand(pitch) * gain * (invertY ? -1 : 1) };
}

// The pad's state with the push added to its right stick, in the unit circle.
export function withMotion(state, push) {
  if (!push || (push.x === 0 && push.y === 0)) return state;
  let x = state.rx + push.x;
  let y = state.ry + push.y;
  const length = Math.hypot(x, y);
  if (length > 1) { x /= length; y /= length; }
  return { ...state, rx: x, ry: y };
}

// The gyroscope's rest bias, taken off every reading: measured while the phone lies flat
// (gravity, m/s², along the screen's axis) and its last `samples` readings stay within
// `still` °/s of each other, so a steady slow turn in the hands is not taken for drift.
export const FLAT_GRAVITY = 9.3;
export class RestBias {
  constructor({ samples = 45, still = 2 } = {}) {
    this.samples = samples;
    this.still = still;
    this.window = [];
    this.bias = { alpha: 0, beta: 0, gamma: 0 };
    this.measured = false;
  }

  // A raw reading and accelerationIncludingGravity (or nothing): the reading less the bias.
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

// The player's choices, kept between visits.
export class MotionSettings {
  constructor(storage) {
    this.storage = storage;
    let kept = {};
    try { kept = JSON.parse(storage.get('motion') || '{}') || {}; } catch { kept = {}; }
    this.on = false; // off at each visit: a phone lying about must not aim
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

// What keeps motion from this page (or null). secure: a secure context; hasEvent: the
// browser knows devicemotion; host: location.host.
export function motionUnavailable({ secure, hasEvent, host }) {
  if (!hasEvent) return 'This browser gives pages no motion sensors. Use Chrome or Firefox on Android.';
  if (!secure) {
    return `Chrome gives motion only to secure pages: open https://${host}/ instead (on the PC: Motion aim (Android)). `
      + 'Firefox on Android gives it here too.';
  }
  return null;
}

// Said when motion asked for never came.
export function noMotionText({ secure, host }) {
  return secure
    ? 'No motion reached the page: this phone has no gyroscope, or the browser holds it back.'
    : `No motion reached the page: this browser gives it only to secure pages. Open https://${host}/ instead (on the PC: Motion aim (Android)).`;
}

// Follows devicemotion events as right-stick pushes or mouse motion.
export class MotionAim {
  // settings: MotionSettings; angle(): the screen's; gate(): { rightStick: a thumb on it,
  // lt: its pull }; onStick(push): the push changed; onMouse({dx, dy}): whole pixels.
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
    this.last = null; // the last reading's time
    this.pausedUntil = 0;
    this.held = false; // hidden or offline
    this.rest = { dx: 0, dy: 0 }; // parts of a pixel not sent yet
    this.events = 0;
  }

  // Whether it acts now, by the player's choice.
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

  // Turned or resized: the turn itself is no aim, so nothing acts for a moment.
  pause(ms = 600) {
    this.pausedUntil = this.now() + ms;
    this.stop();
  }

  // Hidden or offline: no push until told otherwise.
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
