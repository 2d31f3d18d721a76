// Layouts: where each control of the pad sits, as shares of the play field (the screen
// inside its safe areas and edge guard), so a layout fits any phone and survives the
// browser's toolbars coming and going. The standard layout is the page's own arrangement
// (null here); presets and the player's own layouts place every control in a box
// { x, y, w, h } of shares, or hide it. A layout travels between phones as a short code.

// The controls a layout places. square: drawn as the largest square inside its box.
// min: the least size in pixels (each target at least 44 px: an arm of the D-pad is a
// third of it, a face button 36 % of the cluster).
export const UNITS = [
  { key: 'lt', selector: '[data-trigger="lt"]', label: 'LT', min: 44 },
  { key: 'rt', selector: '[data-trigger="rt"]', label: 'RT', min: 44 },
  { key: 'lb', selector: '[data-button="lb"]', label: 'LB', min: 44 },
  { key: 'rb', selector: '[data-button="rb"]', label: 'RB', min: 44 },
  { key: 'lstick', selector: '[data-stick="l"]', label: 'Left stick', min: 100 },
  { key: 'rstick', selector: '[data-stick="r"]', label: 'Right stick', min: 100 },
  { key: 'ls', selector: '[data-button="ls"]', label: 'LS', min: 48, square: true },
  { key: 'rs', selector: '[data-button="rs"]', label: 'RS', min: 48, square: true },
  { key: 'dpad', selector: '[data-dpad]', label: 'D-pad', min: 134, square: true },
  { key: 'face', selector: '[data-cluster]', label: 'Face buttons', min: 124, square: true },
  { key: 'back', selector: '[data-button="select"]', label: 'Back', min: 48 },
  { key: 'guide', selector: '[data-button="home"]', label: 'Guide', min: 52, square: true },
  { key: 'start', selector: '[data-button="start"]', label: 'Start', min: 48 },
];
export const UNIT_KEYS = UNITS.map((u) => u.key);
const unitOf = Object.fromEntries(UNITS.map((u) => [u.key, u]));
export const unit = (key) => unitOf[key];

// The top middle is the page's own: who the player is, the settings and the mode switch.
// Presets keep clear of it on every phone; the editor keeps clear of what is drawn there.
export const RESERVED = { x: 0.24, y: 0, w: 0.52, h: 0.38 };

const box = (x, y, w, h) => ({ x, y, w, h });
const hidden = { hidden: true };

// Each preset names every control: a box, or hidden. face: 'abxy', or 'ab' (A and B only).
export const PRESETS = {
  standard: { name: 'Standard', layout: null },
  racing: {
    name: 'Racing',
    layout: {
      face: 'abxy',
      units: {
        lstick: box(0, 0.38, 0.34, 0.62),
        lb: box(0, 0, 0.2, 0.18), rb: box(0.8, 0, 0.2, 0.18),
        face: box(0.76, 0.19, 0.24, 0.44),
        lt: box(0.565, 0.64, 0.2, 0.36), rt: box(0.78, 0.64, 0.22, 0.36),
        back: box(0.355, 0.8, 0.095, 0.2), start: box(0.46, 0.8, 0.095, 0.2),
        rstick: hidden, ls: hidden, rs: hidden, dpad: hidden, guide: hidden,
      },
    },
  },
  fighting: {
    name: 'Fighting',
    layout: {
      face: 'abxy',
      units: {
        dpad: box(0, 0.38, 0.3, 0.58),
        face: box(0.7, 0.38, 0.3, 0.62),
        rb: box(0.52, 0.4, 0.16, 0.27), lb: box(0.52, 0.7, 0.16, 0.27),
        lt: box(0, 0, 0.22, 0.18), rt: box(0.78, 0, 0.22, 0.18),
        back: box(0.31, 0.8, 0.095, 0.2), start: box(0.415, 0.8, 0.095, 0.2),
        lstick: hidden, rstick: hidden, ls: hidden, rs: hidden, guide: hidden,
      },
    },
  },
  twin: {
    name: 'Twin-stick',
    layout: {
      face: 'abxy',
      units: {
        lstick: box(0, 0.38, 0.36, 0.62), rstick: box(0.64, 0.38, 0.36, 0.62),
        lt: box(0, 0, 0.115, 0.27), lb: box(0.125, 0, 0.105, 0.27),
        rb: box(0.77, 0, 0.105, 0.27), rt: box(0.885, 0, 0.115, 0.27),
        face: box(0.38, 0.56, 0.24, 0.44),
        back: box(0.38, 0.39, 0.1, 0.16), start: box(0.52, 0.39, 0.1, 0.16),
        dpad: hidden, ls: hidden, rs: hidden, guide: hidden,
      },
    },
  },
  retro: {
    name: 'Retro',
    layout: {
      face: 'ab',
      units: {
        dpad: box(0.02, 0.38, 0.32, 0.6),
        face: box(0.66, 0.38, 0.32, 0.6),
        back: box(0.38, 0.78, 0.1, 0.2), start: box(0.52, 0.78, 0.1, 0.2),
        lt: hidden, rt: hidden, lb: hidden, rb: hidden, lstick: hidden, rstick: hidden,
        ls: hidden, rs: hidden, guide: hidden,
      },
    },
  },
};

// Two boxes share more than an edge.
export function overlaps(a, b, tolerance = 1e-6) {
  return a.x < b.x + b.w - tolerance && b.x < a.x + a.w - tolerance
    && a.y < b.y + b.h - tolerance && b.y < a.y + a.h - tolerance;
}

// What is wrong with a layout as shares: a box outside the field, or two shown controls
// on each other. An empty list for a sound one (and for the standard layout).
export function layoutFaults(layout) {
  if (layout === null) return [];
  const faults = [];
  const shown = UNIT_KEYS.filter((k) => layout.units[k] && !layout.units[k].hidden);
  for (const k of shown) {
    const b = layout.units[k];
    if (!(b.w > 0 && b.h > 0 && b.x >= 0 && b.y >= 0 && b.x + b.w <= 1 + 1e-6 && b.y + b.h <= 1 + 1e-6)) faults.push(`${k} leaves the screen`);
  }
  for (let i = 0; i < shown.length; i += 1) {
    for (let j = i + 1; j < shown.length; j += 1) {
      if (overlaps(layout.units[shown[i]], layout.units[shown[j]])) faults.push(`${shown[i]} covers ${shown[j]}`);
    }
  }
  return faults;
}

export function copyLayout(layout) {
  if (layout === null) return null;
  const units = {};
  for (const k of UNIT_KEYS) units[k] = { ...layout.units[k] };
  return { face: layout.face, units };
}

export function sameLayout(a, b) { return encodeLayout(a) === encodeLayout(b); }

// --- the layout code ------------------------------------------------------------------
// Bytes, then base64url: a version; flags (1: the standard layout, 2: A and B only); a
// bit for each control shown (two bytes, in UNITS' order); then x, y, w, h of each control
// shown, in 250ths. The standard layout is "AQE", a full one about 75 characters.

const CODE_VERSION = 1;
const STEPS = 250;
export const MAX_CODE_LENGTH = 120;

function toBase64Url(bytes) {
  let text = '';
  for (const b of bytes) text += String.fromCharCode(b);
  return btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function fromBase64Url(code) {
  const text = atob(code.replace(/-/g, '+').replace(/_/g, '/'));
  return Uint8Array.from(text, (c) => c.charCodeAt(0));
}

export function encodeLayout(layout) {
  if (layout === null) return toBase64Url([CODE_VERSION, 1]);
  const bytes = [CODE_VERSION, layout.face === 'ab' ? 2 : 0, 0, 0];
  UNIT_KEYS.forEach((k, i) => {
    const b = layout.units[k];
    if (!b || b.hidden) return;
    bytes[2 + (i >> 3)] |= 1 << (i & 7);
    const q = (v) => Math.max(0, Math.min(STEPS, Math.round(v * STEPS)));
    const x = q(b.x);
    const y = q(b.y);
    bytes.push(x, y, Math.max(1, Math.min(STEPS - x, q(b.w))), Math.max(1, Math.min(STEPS - y, q(b.h))));
  });
  return toBase64Url(bytes);
}

// The layout of a code (null: the standard one), or an Error saying what is wrong with it.
export function decodeLayout(code) {
  const text = String(code || '').trim();
  const fail = (why) => new Error(why);
  if (!text || text.length > MAX_CODE_LENGTH || !/^[A-Za-z0-9_-]+$/.test(text)) return fail('That isn’t a layout code.');
  let bytes;
  try { bytes = fromBase64Url(text); } catch { return fail('That isn’t a layout code.'); }
  if (bytes[0] !== CODE_VERSION) return fail('That layout code is from another version of Corvane.');
  if (bytes.length === 2 && bytes[1] === 1) return null;
  if (bytes.length < 4 || (bytes[1] & ~2) !== 0) return fail('That layout code is damaged.');
  const units = {};
  let at = 4;
  UNIT_KEYS.forEach((k, i) => {
    if (!(bytes[2 + (i >> 3)] & (1 << (i & 7)))) {
      units[k] = { hidden: true };
      return;
    }
    const [x, y, w, h] = bytes.slice(at, at + 4);
    at += 4;
    units[k] = { x: x / STEPS, y: y / STEPS, w: w / STEPS, h: h / STEPS };
  });
  if (at !== bytes.length || bytes[3] >> (UNIT_KEYS.length - 8)) return fail('That layout code is damaged.');
  const layout = { face: bytes[1] & 2 ? 'ab' : 'abxy', units };
  if (layoutFaults(layout).length) return fail('That layout code puts controls on each other or off the screen.');
  return layout;
}

// The layout code in an address's fragment ("#layout=CODE"), or null.
export function layoutCodeOf(hash) {
  return new URLSearchParams(String(hash || '').replace(/^#/, '')).get('layout');
}

// The stored layout (a code), or the standard one when there is none or it is unsound.
export function storedLayout(code) {
  if (!code) return null;
  const layout = decodeLayout(code);
  return layout instanceof Error ? null : layout;
}
