// What the player chose, kept in the browser between visits: the press buzz and the
// game's rumble, each stick's feel, the touchpad's speed, the mode last shown and the
// layout.
import { feelFrom } from './feel.js';
import { DEFAULT_SENSITIVITY } from './touchpad.js';

// A speed read back outside this range is not one the player set.
const KEPT_SENSITIVITY = { min: 0.1, max: 10 };

// The browser's storage under the page's own names; where there is none (a private
// window), nothing is kept and nothing fails.
export function pageStorage(storage = globalThis.localStorage) {
  return {
    get(key) { try { return storage.getItem(`corvane.${key}`); } catch { return null; } },
    set(key, value) { try { storage.setItem(`corvane.${key}`, value); } catch { /* private mode */ } },
  };
}

export class Settings {
  // storage: get(key) and set(key, value), as pageStorage gives them.
  constructor(storage) {
    this.storage = storage;
    // The press buzz keeps the name of the one switch there was before it had a twin.
    this._vibration = storage.get('vibration') !== 'off';
    this._rumble = storage.get('rumble') !== 'off';
    this._feel = {};
    for (const side of ['l', 'r']) {
      let kept = null;
      try { kept = JSON.parse(storage.get(`stick.${side}`)); } catch { /* none kept */ }
      this._feel[side] = feelFrom(kept);
    }
    const sensitivity = Number.parseFloat(storage.get('sensitivity'));
    this._sensitivity = sensitivity >= KEPT_SENSITIVITY.min && sensitivity <= KEPT_SENSITIVITY.max
      ? sensitivity : DEFAULT_SENSITIVITY;
  }

  get vibration() { return this._vibration; }

  set vibration(on) {
    this._vibration = on;
    this.storage.set('vibration', on ? 'on' : 'off');
  }

  // A short buzz when a button goes down.
  get buzz() { return this._vibration; }

  set buzz(on) { this.vibration = on; }

  // The game's rumble on the phone's motor.
  get rumble() { return this._rumble; }

  set rumble(on) {
    this._rumble = on;
    this.storage.set('rumble', on ? 'on' : 'off');
  }

  // A stick's feel ('l' or 'r'): a copy, as feel.js describes it.
  feel(side) { return { ...this._feel[side] }; }

  setFeel(side, feel) {
    this._feel[side] = feelFrom(feel);
    this.storage.set(`stick.${side}`, JSON.stringify(this._feel[side]));
  }

  // The layout as its code (layout.js reads it), or null for the standard one.
  get layout() { return this.storage.get('layout'); }

  set layout(code) { this.storage.set('layout', code); }

  get sensitivity() { return this._sensitivity; }

  // From the slider's text; one that is no number gives the default.
  setSensitivity(text) {
    this._sensitivity = Number.parseFloat(text) || DEFAULT_SENSITIVITY;
    this.storage.set('sensitivity', String(this._sensitivity));
  }

  get mode() { return this.storage.get('mode'); }

  set mode(mode) { this.storage.set('mode', mode); }
}
