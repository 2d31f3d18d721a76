// The browser controller: wires the pad, the touchpad and the connection together.
import { Connection } from './connection.js';
import { Pad } from './controls.js';
import { RumbleFeedback } from './rumble.js';
import { DEFAULT_SENSITIVITY, TouchPad } from './touchpad.js';
import { encodeMouse, encodeState } from './wire.js';

const $ = (id) => document.getElementById(id);
const store = {
  get(key) { try { return localStorage.getItem(`corvane.${key}`); } catch { return null; } },
  set(key, value) { try { localStorage.setItem(`corvane.${key}`, value); } catch { /* private mode */ } },
};

// --- settings ------------------------------------------------------------------------

const canVibrate = typeof navigator.vibrate === 'function';
let vibration = store.get('vibration') !== 'off';
const vibrationToggle = $('vibration');
vibrationToggle.hidden = !canVibrate;
vibrationToggle.setAttribute('aria-pressed', String(vibration));
vibrationToggle.addEventListener('click', () => {
  vibration = !vibration;
  store.set('vibration', vibration ? 'on' : 'off');
  vibrationToggle.setAttribute('aria-pressed', String(vibration));
  rumble.refresh();
});
const rumble = new RumbleFeedback({ root: document.body, vibrationOn: () => vibration });
function buzz() {
  if (vibration && canVibrate) navigator.vibrate(12);
}

const slider = $('sensitivity');
let sensitivity = Number.parseFloat(store.get('sensitivity'));
if (!(sensitivity >= 0.1 && sensitivity <= 10)) sensitivity = DEFAULT_SENSITIVITY;
function showSensitivity() {
  slider.value = String(sensitivity);
  $('sensitivity-value').textContent = `${sensitivity.toFixed(1)}×`;
}
showSensitivity();
slider.addEventListener('input', () => {
  sensitivity = Number.parseFloat(slider.value) || DEFAULT_SENSITIVITY;
  store.set('sensitivity', String(sensitivity));
  showSensitivity();
});

// --- connection ----------------------------------------------------------------------

const STATUS = {
  connecting: () => 'Connecting…',
  connected: () => 'Connected',
  full: (c) => `Corvane is full — ${c.maxPlayers} players`,
  lost: () => 'Lost connection — retrying…',
};

let wakeLock = null;
async function keepAwake(wanted) {
  if (!wanted) {
    const lock = wakeLock;
    wakeLock = null;
    if (lock) lock.release().catch(() => {});
    return;
  }
  if (wakeLock || !navigator.wakeLock || document.visibilityState !== 'visible') return;
  try {
    wakeLock = await navigator.wakeLock.request('screen');
    wakeLock.addEventListener('release', () => { wakeLock = null; });
  } catch { /* refused: the screen may dim */ }
}

const connection = new Connection({
  onChange(c) {
    document.body.dataset.phase = c.phase;
    $('status-text').textContent = STATUS[c.phase](c);
    const number = c.online && c.number !== null ? String(c.number) : '';
    $('player').dataset.number = number;
    $('player-number').textContent = number || '–';
    keepAwake(c.online);
  },
  // A new connection starts from what this page holds now.
  onRumble: (r) => rumble.set(r),
  onOnline() {
    lastSent = null;
    sendState();
    if (mouseHeld.left.size || mouseHeld.right.size) {
      connection.send(encodeMouse({ ld: mouseHeld.left.size > 0, rd: mouseHeld.right.size > 0 }));
    }
  },
});

// --- sending -------------------------------------------------------------------------

let lastSent = null;
let frame = 0;
function sendState() {
  if (frame) cancelAnimationFrame(frame);
  frame = 0;
  const text = encodeState(pad.state);
  if (text === lastSent) return;
  if (connection.send(text)) lastSent = text;
}

const pad = new Pad($('pad'), {
  onChange(state, { buttons, pressed }) {
    if (pressed) buzz();
    // Buttons go at once; stick and trigger motion at most once per frame.
    if (buttons) sendState();
    else if (!frame) frame = requestAnimationFrame(() => { frame = 0; sendState(); });
  },
});

const touchpad = new TouchPad({
  send: (delta) => connection.send(encodeMouse(delta)),
  sensitivity: () => sensitivity,
});

const mouseHeld = { left: new Set(), right: new Set() };
const mouseButtons = { left: $('mouse-left'), right: $('mouse-right') };
function holdMouse(which, id, down) {
  const fingers = mouseHeld[which];
  const before = fingers.size > 0;
  if (down) fingers.add(id);
  else fingers.delete(id);
  const now = fingers.size > 0;
  if (before === now) return;
  mouseButtons[which].classList.toggle('on', now);
  if (now) buzz();
  connection.send(encodeMouse(which === 'left' ? { ld: now } : { rd: now }));
}

// Nothing stays held: the neutral state and both mouse buttons up go out first.
function letGo() {
  if (frame) cancelAnimationFrame(frame);
  frame = 0;
  pad.releaseAll();
  lastSent = null;
  sendState();
  const mouseWasHeld = mouseHeld.left.size || mouseHeld.right.size;
  connection.send(encodeMouse({ ld: false, rd: false }));
  mouseHeld.left.clear();
  mouseHeld.right.clear();
  if (mouseWasHeld) for (const button of Object.values(mouseButtons)) button.classList.remove('on');
  touchpad.releaseAll();
  fingerRoles.clear();
}

// --- fingers -------------------------------------------------------------------------

let mode = 'pad';
const surface = $('surface');
const fingerRoles = new Map(); // touch identifier → 'pad' | 'touchpad' | 'left' | 'right'

function pointOf(touch) { return { x: touch.clientX, y: touch.clientY }; }

function inside(element, point) {
  const r = element.getBoundingClientRect();
  return point.x >= r.left && point.x <= r.right && point.y >= r.top && point.y <= r.bottom;
}

function fingerDown(id, point, target) {
  if (mode === 'pad') {
    if (pad.down(id, point, target)) fingerRoles.set(id, 'pad');
    return;
  }
  for (const which of ['left', 'right']) {
    if (mouseButtons[which].contains(target)) {
      fingerRoles.set(id, which);
      holdMouse(which, id, true);
      return;
    }
  }
  if (surface.contains(target)) {
    fingerRoles.set(id, 'touchpad');
    touchpad.down(id, point);
  }
}

function fingerMove(id, point) {
  switch (fingerRoles.get(id)) {
    case 'pad': pad.move(id, point); break;
    case 'touchpad': touchpad.move(id, point); break;
    case 'left':
    case 'right': {
      const which = fingerRoles.get(id);
      if (!inside(mouseButtons[which], point)) fingerUp(id); // slid off: let go
      break;
    }
  }
}

function fingerUp(id) {
  const role = fingerRoles.get(id);
  fingerRoles.delete(id);
  if (role === 'pad') pad.up(id);
  else if (role === 'touchpad') touchpad.up(id);
  else if (role) holdMouse(role, id, false);
}

let askedFullscreen = false;
function firstTouch() {
  if (askedFullscreen) return;
  askedFullscreen = true;
  const root = document.documentElement;
  try {
    const request = root.requestFullscreen && root.requestFullscreen({ navigationUI: 'hide' });
    if (request && request.then) {
      request.then(() => screen.orientation && screen.orientation.lock && screen.orientation.lock('landscape'))
        .catch(() => {});
    }
  } catch { /* not offered here (iPhone): the page works as it is */ }
}

function controlTouch(target) {
  return !(target.closest && target.closest('.bar, .speed'));
}

document.addEventListener('touchstart', (event) => {
  if (!controlTouch(event.target)) return;
  event.preventDefault();
  for (const touch of event.changedTouches) fingerDown(touch.identifier, pointOf(touch), touch.target);
}, { passive: false });

document.addEventListener('touchmove', (event) => {
  if (fingerRoles.size === 0) return;
  event.preventDefault();
  for (const touch of event.changedTouches) fingerMove(touch.identifier, pointOf(touch));
}, { passive: false });

function touchEnded(event) {
  for (const touch of event.changedTouches) fingerUp(touch.identifier);
  // Full screen needs a user activation, which a touch gives when it ends.
  if (event.type === 'touchend') firstTouch();
  // A finger the browser stopped telling us about (it never sent its end) lets go too.
  const present = new Set([...event.touches].map((touch) => touch.identifier));
  for (const id of [...fingerRoles.keys()]) if (typeof id === 'number' && !present.has(id)) fingerUp(id);
}
document.addEventListener('touchend', touchEnded);
document.addEventListener('touchcancel', touchEnded);

// A mouse works too (a desktop browser, or a tablet with a pointer).
document.addEventListener('mousedown', (event) => {
  if (event.button !== 0 || !controlTouch(event.target)) return;
  event.preventDefault();
  fingerDown('mouse', pointOf(event), event.target);
});
document.addEventListener('mousemove', (event) => { if (fingerRoles.has('mouse')) fingerMove('mouse', pointOf(event)); });
document.addEventListener('mouseup', () => fingerUp('mouse'));
document.addEventListener('click', firstTouch);

document.addEventListener('visibilitychange', () => {
  if (document.visibilityState === 'hidden') {
    letGo();
    keepAwake(false);
  } else {
    keepAwake(connection.online);
  }
});
window.addEventListener('pagehide', letGo);
window.addEventListener('blur', letGo);
document.addEventListener('contextmenu', (event) => event.preventDefault());

// --- modes ---------------------------------------------------------------------------

function setMode(next) {
  if (next === mode) return;
  letGo();
  mode = next;
  document.body.dataset.mode = next;
  $('pad').hidden = next !== 'pad';
  $('touchpad').hidden = next !== 'touchpad';
  $('mode-pad').setAttribute('aria-selected', String(next === 'pad'));
  $('mode-touchpad').setAttribute('aria-selected', String(next === 'touchpad'));
  store.set('mode', next);
}
$('mode-pad').addEventListener('click', () => setMode('pad'));
$('mode-touchpad').addEventListener('click', () => setMode('touchpad'));
if (store.get('mode') === 'touchpad') setMode('touchpad');

connection.start();
