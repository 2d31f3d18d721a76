// A game's rumble on this phone's controller. Where the browser can vibrate (Chrome on
// Android, once the player has touched the page, with Vibration on) the phone pulses: in
// every period the motor runs for a share that follows the strength. Every phone also
// shows it: the pad's edge glows with the strength, so iPhones and Firefox, which cannot
// vibrate from a page, see it too.

export const PULSE_PERIOD_MS = 50;
const SHORTEST_PULSE_MS = 8; // a shorter pulse is not felt
const PATTERN_MS = 2000; // one vibrate() call covers this long…
const RENEW_MS = 1000; // …and is renewed well before it runs out

// The motors of a {"type":"rumble","large":L,"small":S} message, each clamped to 0–1; null
// when one of them is not a number.
export function rumbleFrom(message) {
  const share = (v) => (typeof v === 'number' && Number.isFinite(v) ? Math.min(1, Math.max(0, v)) : null);
  const large = share(message && message.large);
  const small = share(message && message.small);
  return large === null || small === null ? null : { large, small };
}

// A phone has one motor: it runs as strongly as the stronger of the game's two.
export function rumbleStrength(rumble) {
  const share = (v) => (Number.isFinite(v) ? Math.min(1, Math.max(0, v)) : 0);
  return rumble ? Math.max(share(rumble.large), share(rumble.small)) : 0;
}

// The vibrate() pattern for a strength ([on, off, on, off, …] milliseconds over
// PATTERN_MS): nothing for 0, one long pulse when the pauses would be too short to feel.
export function vibrationPattern(strength) {
  if (!(strength > 0)) return [];
  const on = Math.max(SHORTEST_PULSE_MS, Math.round(Math.min(1, strength) * PULSE_PERIOD_MS));
  if (PULSE_PERIOD_MS - on < SHORTEST_PULSE_MS) return [PATTERN_MS];
  const pattern = [];
  for (let t = 0; t < PATTERN_MS; t += PULSE_PERIOD_MS) pattern.push(on, PULSE_PERIOD_MS - on);
  return pattern;
}

export class RumbleFeedback {
  // root: the element whose --rumble (0–1) and .rumbling class the style sheet turns into
  // the glow. vibrationOn: the page's Vibration setting.
  constructor({ root, vibrationOn = () => true, vibrate = null, userActivation = navigator.userActivation } = {}) {
    this.root = root;
    this.vibrationOn = vibrationOn;
    this.vibrate = vibrate || (typeof navigator.vibrate === 'function' ? (p) => navigator.vibrate(p) : null);
    this.userActivation = userActivation;
    this.strength = 0;
    this.vibrating = false;
    this.touched = false;
    this._renew = 0;
    // The browser lets a page vibrate only after the user touched it; the touch may come
    // while the game already rumbles.
    const touched = () => {
      if (this.touched) return;
      this.touched = true;
      this._vibrate();
    };
    for (const type of ['touchend', 'click', 'keydown']) document.addEventListener(type, touched, { capture: true });
  }

  // From the server: {large, small}, each 0–1; both 0 (or null) stops.
  set(rumble) {
    const strength = rumbleStrength(rumble);
    if (strength === this.strength) return;
    this.strength = strength;
    this.root.style.setProperty('--rumble', strength.toFixed(3));
    this.root.classList.toggle('rumbling', strength > 0);
    this._vibrate();
  }

  stop() { this.set(null); }

  // The Vibration setting changed.
  refresh() { this._vibrate(); }

  _mayVibrate() {
    if (!this.vibrate || !this.vibrationOn()) return false;
    return this.touched || Boolean(this.userActivation && this.userActivation.hasBeenActive);
  }

  _vibrate() {
    clearTimeout(this._renew);
    this._renew = 0;
    const pattern = this._mayVibrate() ? vibrationPattern(this.strength) : [];
    if (pattern.length === 0) {
      if (this.vibrating) this.vibrate(0);
      this.vibrating = false;
      return;
    }
    this.vibrating = this.vibrate(pattern) !== false;
    this._renew = setTimeout(() => this._vibrate(), RENEW_MS);
  }
}
