// What the player chose, kept in the browser between visits: the vibration, the
// touchpad's speed and the mode last shown.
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
    this._vibration = storage.get('vibration') !== 'off';
    const sensitivity = Number.parseFloat(storage.get('sensitivity'));
    this._sensitivity = sensitivity >= KEPT_SENSITIVITY.min && sensitivity <= KEPT_SENSITIVITY.max
      ? sensitivity : DEFAULT_SENSITIVITY;
  }

  get vibration() { return this._vibration; }

  set vibration(on) {
    this._vibration = on;
    this.storage.set('vibration', on ? 'on' : 'off');
  }

  get sensitivity() { return this._sensitivity; }

  // From the slider's text; one that is no number gives the default.
  setSensitivity(text) {
    this._sensitivity = Number.parseFloat(text) || DEFAULT_SENSITIVITY;
    this.storage.set('sensitivity', String(this._sensitivity));
  }

  get mode() { return this.storage.get('mode'); }

  set mode(mode) { this.storage.set('mode', mode); }
}
