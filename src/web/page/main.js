// The browser controller: wires the page's parts to its elements and to each other.
import { KeepAwake } from './awake.js';
import { Connection } from './connection.js';
import { linkOf, showLink } from './link.js';
import { Pad } from './controls.js';
import { Pairing } from './pairing.js';
import { RumbleFeedback, rumbleFrom } from './rumble.js';
import { Routing } from './routing.js';
import { geometryWatch, PlayScreen } from './screen.js';
import { Outbox } from './sender.js';
import { pageStorage, Settings } from './settings.js';
import { StatusWatch } from './status.js';
import { TouchPad } from './touchpad.js';
import { encodeMouse } from './wire.js';

const $ = (id) => document.getElementById(id);
const store = pageStorage();
const settings = new Settings(store);

// --- settings ------------------------------------------------------------------------

const rumbleFeedback = new RumbleFeedback({ root: document.body, vibrationOn: () => settings.vibration });

const canVibrate = typeof navigator.vibrate === 'function';
const vibrationToggle = $('vibration');
vibrationToggle.hidden = !canVibrate;
vibrationToggle.setAttribute('aria-pressed', String(settings.vibration));
vibrationToggle.addEventListener('click', () => {
  settings.vibration = !settings.vibration;
  vibrationToggle.setAttribute('aria-pressed', String(settings.vibration));
  rumbleFeedback.refresh();
});
function buzz() {
  if (settings.vibration && canVibrate) navigator.vibrate(12);
}

const slider = $('sensitivity');
function showSensitivity() {
  slider.value = String(settings.sensitivity);
  $('sensitivity-value').textContent = `${settings.sensitivity.toFixed(1)}×`;
}
showSensitivity();
slider.addEventListener('input', () => {
  settings.setSensitivity(slider.value);
  showSensitivity();
});

// --- connection ----------------------------------------------------------------------

// Who this phone is to the PC (its device key, and the QR code's pairing key).
const pairing = new Pairing({ storage: store });
// Its handlers follow once the parts they reach are made.
const connection = new Connection({ hello: () => pairing.hello() });

const status = new StatusWatch({
  show(view, c) {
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
  },
});

// --- sending -------------------------------------------------------------------------

const mouseButtons = { left: $('mouse-left'), right: $('mouse-right') };
const outbox = new Outbox({
  send: (text) => connection.send(text),
  showMouse(which, held) {
    mouseButtons[which].classList.toggle('on', held);
    if (held) buzz();
  },
});

const pad = new Pad($('pad'), {
  onChange(state, how) {
    if (how.pressed) buzz();
    outbox.padChanged(motion ? motion.merge(state) : state, how);
  },
});

// Motion aim, loaded when its panel is first opened: { merge(state), stop(), pause(), held() }.
let motion = null;
$('motion-open').addEventListener('click', async () => {
  const { startMotion } = await import('./motion_panel.js');
  motion = startMotion({ pad, outbox, connection, store, opener: $('motion-open'), panel: $('motion-panel') });
}, { once: true });
const motionHeld = () => motion?.held();

const touchpad = new TouchPad({
  send: (delta) => connection.send(encodeMouse(delta)),
  sensitivity: () => settings.sensitivity,
});

// --- fingers and modes ---------------------------------------------------------------

const modeTabs = { pad: $('mode-pad'), touchpad: $('mode-touchpad') };
function showMode(mode) {
  document.body.dataset.mode = mode;
  $('pad').hidden = mode !== 'pad';
  $('touchpad').hidden = mode !== 'touchpad';
  for (const [which, tab] of Object.entries(modeTabs)) tab.setAttribute('aria-selected', String(which === mode));
  settings.mode = mode;
}

const portrait = window.matchMedia('(orientation: portrait)');
const routing = new Routing({
  pad,
  touchpad,
  outbox,
  tabs: modeTabs,
  mouseButtons,
  surface: $('surface'),
  showMode,
  // Nothing lands while the controls are covered: turned upright, or not connected.
  blocked: () => portrait.matches || !connection.online,
});
routing.attach(document);
const letGo = () => {
  motion?.stop();
  routing.letGo();
};

// Keyboard users switch with Enter or Space (a click with no pointer behind it).
for (const [which, tab] of Object.entries(modeTabs)) {
  tab.addEventListener('click', (event) => { if (event.detail === 0) routing.setMode(which); });
}
if (settings.mode === 'touchpad') routing.setMode('touchpad');

// --- the screen ----------------------------------------------------------------------

const awake = new KeepAwake({
  video: $('awake'),
  wakeLock: navigator.wakeLock,
  visible: () => document.visibilityState === 'visible',
});
const playScreen = new PlayScreen({ history, root: document.documentElement, orientation: screen.orientation });

// A user activation, which full screen and the video need, comes with a touch's end.
function firstTouch() {
  awake.touch();
  playScreen.take();
}
document.addEventListener('touchend', firstTouch);
document.addEventListener('click', firstTouch);
window.addEventListener('popstate', () => {
  letGo();
  playScreen.pushEntry();
});
// Denied: a tap asks the PC again.
for (const type of ['click', 'touchend']) document.addEventListener(type, () => connection.retry());

document.addEventListener('visibilitychange', () => {
  if (document.visibilityState === 'hidden') letGo();
  motionHeld();
  awake.want(connection.online);
});
window.addEventListener('pagehide', letGo);
window.addEventListener('blur', letGo);
document.addEventListener('contextmenu', (event) => event.preventDefault());

// Turned, resized or covered by the upright-phone notice: the controls move under the
// fingers, so everything is let go and the fingers down are forgotten.
const moved = geometryWatch(() => `${window.innerWidth}x${window.innerHeight}`, () => portrait.matches);
function geometryChanged() {
  if (moved()) {
    motion?.pause();
    letGo();
  }
}
window.addEventListener('resize', geometryChanged);
window.addEventListener('orientationchange', geometryChanged);
if (screen.orientation && screen.orientation.addEventListener) screen.orientation.addEventListener('change', geometryChanged);
portrait.addEventListener('change', geometryChanged);

// --- the connection's handlers -------------------------------------------------------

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
connection.onMessage = (message) => {
  const handle = serverMessages[message.type];
  if (handle) handle(message);
};
connection.onChange = (c) => {
  // Playing or waiting, the pairing key has been read: it is not kept.
  if (c.phase === 'waiting' || c.number !== null) pairing.settle();
  // Whatever was held goes when the controls are covered; the server already let go.
  if (!c.online && routing.holding) letGo();
  if (!c.online) rumbleFeedback.stop(); // nobody would tell us to stop
  status.update(c);
  motionHeld();
  if (!c.online) showLink($('link'), null);
  awake.want(c.online);
};
// A new connection starts from what this page holds now.
connection.onOnline = () => outbox.resend();

status.update(connection);
connection.start();
