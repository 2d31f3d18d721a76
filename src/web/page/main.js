// The browser controller: wires the pad, the touchpad and the connection together.
import { KeepAwake } from './awake.js';
import { Connection } from './connection.js';
import { linkOf, showLink } from './link.js';
import { Pad } from './controls.js';
import { FingerRouter, tapHolder } from './fingers.js';
import { Pairing } from './pairing.js';
import { RumbleFeedback, rumbleFrom } from './rumble.js';
import { FrameCoalescer } from './sender.js';
import { describe, HINT_AFTER_MS } from './status.js';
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
  rumbleFeedback.refresh();
});
const rumbleFeedback = new RumbleFeedback({ root: document.body, vibrationOn: () => vibration });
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

const portrait = window.matchMedia('(orientation: portrait)');
const awake = new KeepAwake({
  video: $('awake'),
  wakeLock: navigator.wakeLock,
  visible: () => document.visibilityState === 'visible',
});

// Since when the page has not been able to play (for the hint), or null while it plays.
let troubleSince = null;
let hintTimer = 0;

function showConnection(c) {
  if (c.phase === 'connected') troubleSince = null;
  else if (troubleSince === null) troubleSince = performance.now();
  const view = describe(c, troubleSince === null ? 0 : performance.now() - troubleSince);
  document.body.dataset.phase = view.phase;
  $('status-text').textContent = view.status;
  $('veil-title').textContent = view.title;
  $('veil-next').textContent = view.next;
  $('veil-hint').textContent = view.hint;
  $('turn-status').textContent = view.covers ? view.title : '';
  $('veil').hidden = !view.covers;
  const number = c.online && c.number !== null ? String(c.number) : '';
  $('player').dataset.number = number;
  $('player-number').textContent = number || '–';
  clearTimeout(hintTimer);
  if (view.covers && !view.hint) {
    hintTimer = setTimeout(() => showConnection(c), HINT_AFTER_MS - (performance.now() - troubleSince) + 50);
  }
}

// Messages from the server beyond the player number, by their "type" (the page's other
// parts add theirs here).
const serverMessages = {
  // The round trip of the server's pings, after each answer.
  link: (message) => showLink($('link'), linkOf(message)),
  rumble: (message) => {
    const motors = rumbleFrom(message);
    if (motors) rumbleFeedback.set(motors);
  },
};

// Who this phone is to the PC (its device key, and the QR code's pairing key).
const pairing = new Pairing({ storage: store });

const connection = new Connection({
  hello: () => pairing.hello(),
  onMessage(message) {
    const handle = serverMessages[message.type];
    if (handle) handle(message);
  },
  onChange(c) {
    // Playing or waiting, the pairing key has been read: it is not kept.
    if (c.phase === 'waiting' || c.number !== null) pairing.settle();
    // Whatever was held goes when the controls are covered; the server already let go.
    if (!c.online && fingers.size) letGo();
    if (!c.online) rumbleFeedback.stop(); // nobody would tell us to stop
    showConnection(c);
    if (!c.online) showLink($('link'), null);
    awake.want(c.online);
  },
  // A new connection starts from what this page holds now.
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
function sendState() {
  motion.sent();
  const text = encodeState(pad.state);
  if (text === lastSent) return;
  if (connection.send(text)) lastSent = text;
}
const motion = new FrameCoalescer(sendState);

const pad = new Pad($('pad'), {
  onChange(state, { buttons, pressed }) {
    if (pressed) buzz();
    // Buttons go at once; stick and trigger motion as the coalescer says.
    if (buttons) sendState();
    else motion.change();
  },
});

const touchpad = new TouchPad({
  send: (delta) => connection.send(encodeMouse(delta)),
  sensitivity: () => sensitivity,
});

const mouseHeld = { left: new Set(), right: new Set() };
const mouseButtons = { left: $('mouse-left'), right: $('mouse-right') };
function holdMouse(which, id, down) {
  const fingersOn = mouseHeld[which];
  const before = fingersOn.size > 0;
  if (down) fingersOn.add(id);
  else fingersOn.delete(id);
  const now = fingersOn.size > 0;
  if (before === now) return;
  mouseButtons[which].classList.toggle('on', now);
  if (now) buzz();
  connection.send(encodeMouse(which === 'left' ? { ld: now } : { rd: now }));
}

// Nothing stays held: the neutral state and both mouse buttons up go out first.
function letGo() {
  motion.reset();
  fingers.releaseAll();
  pad.releaseAll();
  lastSent = null;
  sendState();
  const mouseWasHeld = mouseHeld.left.size || mouseHeld.right.size;
  connection.send(encodeMouse({ ld: false, rd: false }));
  mouseHeld.left.clear();
  mouseHeld.right.clear();
  if (mouseWasHeld) for (const button of Object.values(mouseButtons)) button.classList.remove('on');
  touchpad.releaseAll();
}

// --- fingers -------------------------------------------------------------------------

let mode = 'pad';
const surface = $('surface');
const modeTabs = { pad: $('mode-pad'), touchpad: $('mode-touchpad') };

function inside(element, point) {
  const r = element.getBoundingClientRect();
  return point.x >= r.left && point.x <= r.right && point.y >= r.top && point.y <= r.bottom;
}

const now = () => performance.now();

function claim(id, point, target) {
  // The mode switch reacts to a deliberate tap only: a long press or a slide does nothing.
  for (const [which, tab] of Object.entries(modeTabs)) {
    if (tab.contains(target)) return tapHolder(point, now, () => setMode(which));
  }
  if (mode === 'pad') return pad.claim(id, point, target);
  for (const which of ['left', 'right']) {
    if (!mouseButtons[which].contains(target)) continue;
    holdMouse(which, id, true);
    let held = true;
    const release = () => {
      if (held) holdMouse(which, id, false);
      held = false;
    };
    return { move: (p) => { if (!inside(mouseButtons[which], p)) release(); }, up: release }; // slid off: let go
  }
  if (surface.contains(target)) {
    touchpad.down(id, point);
    return { move: (p) => touchpad.move(id, p), up: () => touchpad.up(id) };
  }
  return null;
}

// Controls the browser keeps for itself: the speed slider and the vibration switch.
function takes(target) {
  return !(target && target.closest && target.closest('.speed, #vibration'));
}

const fingers = new FingerRouter({
  claim,
  takes,
  // Nothing lands while the controls are covered: turned upright, or not connected.
  blocked: () => portrait.matches || !connection.online,
  now,
});
fingers.attach(document);

// The first touch: full screen, the landscape lock, the screen kept on, and a history
// entry of our own that a stray back-swipe from the screen's edge uses up instead of
// leaving the page.
let firstTouchDone = false;
function firstTouch() {
  awake.touch();
  if (firstTouchDone) return;
  firstTouchDone = true;
  try { history.pushState({ corvane: 'pad' }, ''); } catch { /* not offered here */ }
  const root = document.documentElement;
  try {
    const request = root.requestFullscreen && root.requestFullscreen({ navigationUI: 'hide' });
    if (request && request.then) {
      request.then(() => screen.orientation && screen.orientation.lock && screen.orientation.lock('landscape'))
        .catch(() => {});
    }
  } catch { /* not offered here (iPhone): the page works as it is */ }
}
// A user activation, which full screen and the video need, comes with a touch's end.
document.addEventListener('touchend', firstTouch);
document.addEventListener('click', firstTouch);
window.addEventListener('popstate', () => {
  letGo();
  try { history.pushState({ corvane: 'pad' }, ''); } catch { /* not offered here */ }
});
// Denied: a tap asks the PC again.
for (const type of ['click', 'touchend']) document.addEventListener(type, () => connection.retry());

document.addEventListener('visibilitychange', () => {
  if (document.visibilityState === 'hidden') letGo();
  awake.want(connection.online);
});
window.addEventListener('pagehide', letGo);
window.addEventListener('blur', letGo);
document.addEventListener('contextmenu', (event) => event.preventDefault());

// Turned, resized or covered by the upright-phone notice: the controls move under the
// fingers, so everything is let go and the fingers down are forgotten.
let size = `${window.innerWidth}x${window.innerHeight}`;
function geometryChanged() {
  const current = `${window.innerWidth}x${window.innerHeight}`;
  if (current === size && !portrait.matches) return;
  size = current;
  letGo();
}
window.addEventListener('resize', geometryChanged);
window.addEventListener('orientationchange', geometryChanged);
if (screen.orientation && screen.orientation.addEventListener) screen.orientation.addEventListener('change', geometryChanged);
portrait.addEventListener('change', geometryChanged);

// --- modes ---------------------------------------------------------------------------

function setMode(next) {
  if (next === mode) return;
  letGo();
  mode = next;
  document.body.dataset.mode = next;
  $('pad').hidden = next !== 'pad';
  $('touchpad').hidden = next !== 'touchpad';
  for (const [which, tab] of Object.entries(modeTabs)) tab.setAttribute('aria-selected', String(which === next));
  store.set('mode', next);
}
// Keyboard users switch with Enter or Space (a click with no pointer behind it).
for (const [which, tab] of Object.entries(modeTabs)) {
  tab.addEventListener('click', (event) => { if (event.detail === 0) setMode(which); });
}
if (store.get('mode') === 'touchpad') setMode('touchpad');

showConnection(connection);
connection.start();
