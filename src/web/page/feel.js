// How the pad answers a thumb: each stick's feel (sensitivity, dead zone, response curve,
// floating or fixed centre) and the face cluster's rule for which buttons a thumb holds.

// A resting thumb trembles: within this share of the travel the stick stays centred.
export const DEFAULT_DEAD = 0.08;
export const MAX_DEAD = 0.3;
export const CURVES = ['linear', 'smooth', 'precise'];
// Sensitivity: how far a thumb travels for full deflection, as the base's radius divided
// by this (2× = half the radius).
export const SENSITIVITY = { min: 0.75, max: 2, step: 0.05, default: 1 };

export function defaultFeel() {
  return { sensitivity: SENSITIVITY.default, dead: DEFAULT_DEAD, curve: 'linear', fixed: false };
}

// A feel read back from storage or a layout code: anything out of range or unknown falls
// back to the default of that field.
export function feelFrom(value) {
  const feel = defaultFeel();
  if (!value || typeof value !== 'object') return feel;
  const s = Number(value.sensitivity);
  if (Number.isFinite(s) && s >= SENSITIVITY.min && s <= SENSITIVITY.max) feel.sensitivity = s;
  const d = Number(value.dead);
  if (Number.isFinite(d) && d >= 0 && d <= MAX_DEAD) feel.dead = d;
  if (CURVES.includes(value.curve)) feel.curve = value.curve;
  if (typeof value.fixed === 'boolean') feel.fixed = value.fixed;
  return feel;
}

// The response curve on a deflection 0…1 (after the dead zone): smooth is gentle near the
// centre, precise gentler still, for fine aim; all three reach 1 at 1.
export function curveOf(name, r) {
  if (name === 'smooth') return r * r;
  if (name === 'precise') return r * r * r;
  return r;
}

// The stick's deflection for a thumb at point, the stick centred at origin, full
// deflection at travel pixels: 0 within the dead zone, then rising along the curve from 0
// (no jump at the dead zone's rim) to 1 at the travel and staying there beyond; −1…1 on
// both axes, inside the unit circle, y growing downwards as the messages have it.
export function stickDeflection(point, origin, travel, { dead = DEFAULT_DEAD, curve = 'linear' } = {}) {
  const x = (point.x - origin.x) / travel;
  const y = (point.y - origin.y) / travel;
  const length = Math.hypot(x, y);
  if (!(length > dead)) return { x: 0, y: 0 };
  const r = Math.min(1, (length - dead) / (1 - dead));
  const scale = curveOf(curve, r) / length;
  return { x: x * scale, y: y * scale };
}

// Where a floating stick is centred for a thumb landing at point in zone (a rect): at the
// landing point, pulled inside by as much as keeps a circle of reach pixels round it
// within the zone, so the ring is drawn whole and the thumb has its full travel towards
// every edge. A zone smaller than the circle centres it.
export function stickCentre(point, zone, reach) {
  const within = (v, low, high) => (low > high ? (low + high) / 2 : Math.min(high, Math.max(low, v)));
  return {
    x: within(point.x, zone.left + reach, zone.right - reach),
    y: within(point.y, zone.top + reach, zone.bottom - reach),
  };
}

// --- the face cluster -------------------------------------------------------------------

// Beyond the cluster's box by more than this share of its size, a thumb holds nothing.
export const FACE_SLACK = 0.15;
// Two buttons are held when the thumb is about as near to the second as to the first: the
// difference of its distances is under this share of a button's radius.
export const FACE_BETWEEN = 0.6;

// The buttons a thumb at point holds in a cluster: buttons [{ key, x, y, r }] (centres
// and radius), rect the cluster's box. The nearest button, or the two nearest when the
// thumb lies between them; nothing only once it leaves the cluster. So a thumb sliding
// from one button to the next holds the first until it holds the second.
export function faceHeld(point, buttons, rect) {
  const slackX = rect.width * FACE_SLACK;
  const slackY = rect.height * FACE_SLACK;
  if (buttons.length === 0 || point.x < rect.left - slackX || point.x > rect.right + slackX
      || point.y < rect.top - slackY || point.y > rect.bottom + slackY) return [];
  const near = buttons
    .map((b, order) => ({ key: b.key, r: b.r, order, d: Math.hypot(point.x - b.x, point.y - b.y) }))
    .sort((p, q) => p.d - q.d || p.order - q.order);
  const [first, second] = near;
  if (second && second.d - first.d < FACE_BETWEEN * Math.min(first.r, second.r)) return [first.key, second.key];
  return [first.key];
}
