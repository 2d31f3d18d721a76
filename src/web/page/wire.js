// The phone messages, exactly as the app writes them: a controller message is always
// the whole controller (21 keys in this order), a mouse message carries only what changes.

export const AXES = ['lx', 'ly', 'rx', 'ry', 'lt', 'rt'];
export const BUTTONS = ['a', 'b', 'x', 'y', 'lb', 'rb', 'start', 'select', 'home',
  'du', 'dd', 'dl', 'dr', 'ls', 'rs'];

export function neutralState() {
  const state = {};
  for (const key of AXES) state[key] = 0;
  for (const key of BUTTONS) state[key] = false;
  return state;
}

// Four decimals are finer than the controller report (1/32767 ≈ 0.00003 is lost, a
// step of 0.0001 is 3 report units) and keep each message short.
function axis(value) {
  const v = Number.isFinite(value) ? Math.round(value * 10000) / 10000 : 0;
  return Object.is(v, -0) ? 0 : v;
}

export function encodeState(state) {
  const message = {};
  for (const key of AXES) message[key] = axis(state[key]);
  for (const key of BUTTONS) message[key] = state[key] === true;
  return JSON.stringify(message);
}

export function encodeMouse({ dx = 0, dy = 0, ld, rd, sc }) {
  const message = { type: 'mouse', dx: axis(dx), dy: axis(dy) };
  if (typeof ld === 'boolean') message.ld = ld;
  if (typeof rd === 'boolean') message.rd = rd;
  if (typeof sc === 'number') message.sc = axis(sc);
  return JSON.stringify(message);
}

// A message from the server: an object with a string "type", or null.
export function parseMessage(text) {
  if (typeof text !== 'string') return null;
  let message;
  try { message = JSON.parse(text); } catch { return null; }
  if (!message || typeof message !== 'object' || Array.isArray(message) || typeof message.type !== 'string') return null;
  return message;
}

// The number the server tells us, or null for anything that is not a player message.
export function parsePlayerNumber(text) {
  const message = parseMessage(text);
  if (!message || message.type !== 'player' || typeof message.number !== 'number' || !Number.isFinite(message.number)) {
    return null;
  }
  return Math.trunc(message.number);
}
