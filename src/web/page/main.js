// The browser controller: wires the page's parts to its elements and to each other.
import { KeepAwake } from './awake.js';
import { Connection } from './connection.js';
import { linkOf, showLink } from './link.js';
import { Arrangement } from './arrange.js';
import { Pad } from './controls.js';
import { LayoutEditor } from './editor.js';
import { CURVES, MAX_DEAD, SENSITIVITY } from './feel.js';
import { decodeLayout, encodeLayout, layoutCodeOf, PRESETS, sameLayout, storedLayout } from './layouts.js';
import { Menu } from './menu.js';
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

const rumbleFeedback = new RumbleFeedback({ root: document.body, vibrationOn: () => settings.rumble });

const canVibrate = typeof navigator.vibrate === 'function';
function buzz() {
  if (settings.buzz && canVibrate) navigator.vibrate(12);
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

// Who this phone is to the PC (its hash chain, and the QR code's pairing key).
const pairing = new Pairing({ storage: store });
const connection = new Connection({
  hello: (nonce) => pairing.hello(nonce),
  onWaiting: () => pairing.waiting(),
  onTaken: () => pairing.taken(),
  onWrongProof: () => pairing.settle(),
  // These reach parts made further down (see "the connection's handlers").
  onMessage: serverMessage,
  onChange: connectionChanged,
  // A new connection starts from what this page holds now.
  onOnline: () => outbox.resend(),
});

const status = new StatusWatch({
  show(view, c) {
    document.body.dataset.phase = view.phase;
    // The live region says only what changed (the link's figure sits beside it).
    if ($('status-text').textContent !== view.status) $('status-text').textContent = view.status;
    $('veil-title').textContent = view.title;
    $('veil-next').textContent = view.next;
    $('veil-hint').textContent = view.hint;
    $('turn-status').textContent = view.covers ? view.title : '';
    $('veil').hidden = !view.covers;
    const number = c.online && c.number !== null ? String(c.number) : '';
    $('player').dataset.number = number;
    $('player-number').textContent = number || '–';
    // The pad's outline and accents in the player's colour.
    if (number) document.body.dataset.player = number;
    else delete document.body.dataset.player;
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
  feel: (side) => settings.feel(side),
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

// --- the layout --------------------------------------------------------------------------

const arrangement = new Arrangement(document, $('field'));
arrangement.apply(storedLayout(settings.layout));
// A layout link ("#layout=CODE") from another phone: used and kept, then taken off the
// address so that a reload does not undo later changes.
const linked = layoutCodeOf(location.hash);
if (linked !== null) {
  const layout = decodeLayout(linked);
  if (!(layout instanceof Error)) {
    arrangement.apply(layout);
    settings.layout = encodeLayout(layout);
  }
  const rest = new URLSearchParams(location.hash.replace(/^#/, ''));
  rest.delete('layout');
  const hash = rest.toString();
  try { history.replaceState(history.state, '', `${location.pathname}${location.search}${hash ? `#${hash}` : ''}`); } catch { /* kept */ }
}

// The page's own top middle (who we are, the settings, the mode switch): no control covers it.
const reserved = () => [$('editor').hidden ? null : $('editor'), document.querySelector('.identity'), document.querySelector('.bar')]
  .filter(Boolean).map((e) => e.getBoundingClientRect());
const editor = new LayoutEditor({
  arrangement,
  field: $('field'),
  bar: $('editor'),
  handle: $('edit-handle'),
  reserved,
  // The standard layout as the page draws it, measured with the editor's changes set aside.
  standard() {
    const editing = arrangement.layout;
    arrangement.apply(null);
    const measured = arrangement.measure();
    arrangement.apply(editing, { ghosts: true });
    return measured;
  },
  onDone(layout) {
    const keep = layout === undefined ? editor.before : layout;
    arrangement.apply(keep);
    if (layout !== undefined) settings.layout = encodeLayout(layout);
  },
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
  // Nothing lands while the controls are covered (turned upright, not connected, the
  // settings open) or being arranged.
  blocked: () => portrait.matches || !connection.online || menu.isOpen || editor.open,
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

// --- the settings panel --------------------------------------------------------------

// Every setting the player can change, in one list: another part of the page adds its
// own with menu.add({ section, id, label, kind, … }) (menu.js lists the kinds).
// Nothing stays held under the open panel.
const menu = new Menu({ panel: $('menu'), opener: $('menu-open'), closer: $('menu-close'), onOpen: letGo });
menu.add({ section: 'Feel', id: 'buzz', label: 'Buzz on press', kind: 'switch', shown: () => canVibrate, get: () => settings.buzz, set: (on) => { settings.buzz = on; } });
menu.add({
  section: 'Feel', id: 'rumble', label: 'Game rumble', kind: 'switch', shown: () => canVibrate,
  get: () => settings.rumble,
  set: (on) => { settings.rumble = on; rumbleFeedback.refresh(); },
});
const curveNames = { linear: 'Linear', smooth: 'Smooth', precise: 'Precise' };
for (const [side, section] of [['l', 'Left stick'], ['r', 'Right stick']]) {
  const change = (field, value) => settings.setFeel(side, { ...settings.feel(side), [field]: value });
  menu.add({
    section, id: `${side}-sensitivity`, label: 'Sensitivity', kind: 'range',
    min: SENSITIVITY.min, max: SENSITIVITY.max, step: SENSITIVITY.step,
    format: (v) => `${Number(v).toFixed(2)}×`,
    get: () => settings.feel(side).sensitivity,
    set: (v) => change('sensitivity', v),
  });
  menu.add({
    section, id: `${side}-dead`, label: 'Dead zone', kind: 'range', min: 0, max: MAX_DEAD * 100, step: 1,
    format: (v) => `${Math.round(v)} %`,
    get: () => Math.round(settings.feel(side).dead * 100),
    set: (v) => change('dead', v / 100),
  });
  menu.add({
    section, id: `${side}-curve`, label: 'Response', kind: 'choice',
    options: CURVES.map((c) => [c, curveNames[c]]),
    get: () => settings.feel(side).curve,
    set: (v) => change('curve', v),
  });
  menu.add({
    section, id: `${side}-centre`, label: 'Centre', kind: 'choice',
    options: [['floating', 'Where the thumb lands'], ['fixed', 'Fixed']],
    get: () => (settings.feel(side).fixed ? 'fixed' : 'floating'),
    set: (v) => change('fixed', v === 'fixed'),
  });
}
menu.add({
  section: 'Layout', id: 'preset', label: 'Start from', kind: 'choice',
  options: Object.entries(PRESETS).map(([id, p]) => [id, p.name]),
  get: () => Object.keys(PRESETS).find((id) => sameLayout(PRESETS[id].layout, arrangement.layout)) || 'own',
  set: (id) => {
    arrangement.apply(PRESETS[id].layout);
    settings.layout = encodeLayout(PRESETS[id].layout);
  },
});
menu.add({
  section: 'Layout', id: 'edit', label: 'Edit layout', kind: 'action',
  run: () => {
    menu.close();
    letGo();
    if (routing.mode !== 'pad') routing.setMode('pad');
    editor.start(arrangement.layout);
  },
});
menu.add({ section: 'Layout', id: 'share', label: 'Layout code', kind: 'custom', build: layoutShare });
// A touch beside the open panel closes it (and plays nothing).
for (const type of ['touchstart', 'mousedown']) {
  document.addEventListener(type, (event) => {
    if (!menu.isOpen || $('menu').contains(event.target) || $('menu-open').contains(event.target)) return;
    if (event.cancelable) event.preventDefault();
    event.stopPropagation();
    menu.close();
  }, { capture: true });
}

// The layout as a code and a link to copy to another phone, and a field to use one.
function layoutShare(doc) {
  const make = (tag, props) => Object.assign(doc.createElement(tag), props);
  const box = make('div', { className: 'share' });
  const code = encodeLayout(arrangement.layout);
  const link = `${location.origin}${location.pathname}#layout=${code}`;
  const shown = make('input', { readOnly: true, value: link, id: 'layout-link' });
  shown.setAttribute('aria-label', 'Layout link');
  const note = make('p', { className: 'note' });
  note.setAttribute('role', 'status');
  const copy = make('button', { type: 'button', textContent: 'Copy link' });
  copy.addEventListener('click', async () => {
    try {
      await navigator.clipboard.writeText(link);
      note.textContent = 'Link copied — open it on the other phone.';
    } catch {
      shown.select();
      const done = doc.execCommand && doc.execCommand('copy');
      note.textContent = done ? 'Link copied — open it on the other phone.' : `Copy the link, or type the code ${code} on the other phone.`;
    }
  });
  const typed = make('input', { id: 'layout-import', placeholder: 'Paste a layout code or link', autocomplete: 'off', spellcheck: false });
  typed.setAttribute('aria-label', 'Layout code to use');
  const use = make('button', { type: 'button', textContent: 'Use code' });
  use.addEventListener('click', () => {
    const text = typed.value.trim();
    const layout = decodeLayout(text.includes('#') ? layoutCodeOf(text.slice(text.indexOf('#'))) : text);
    if (layout instanceof Error) {
      note.textContent = layout.message;
      return;
    }
    arrangement.apply(layout);
    settings.layout = encodeLayout(layout);
    menu.render();
    doc.querySelector('#menu .share .note').textContent = 'Layout used and kept on this phone.';
  });
  box.append(shown, copy, typed, use, note);
  return box;
}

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
  editor.refresh();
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
function serverMessage(message) {
  const handle = serverMessages[message.type];
  if (handle) handle(message);
}
function connectionChanged(c) {
  // Playing or waiting, the pairing key has been read: it is not kept.
  if (c.phase === 'waiting' || c.number !== null) pairing.settle();
  // Whatever was held goes when the controls are covered; the server already let go.
  if (!c.online && routing.holding) letGo();
  if (!c.online) rumbleFeedback.stop(); // nobody would tell us to stop
  status.update(c);
  motionHeld();
  if (!c.online) showLink($('link'), null);
  awake.want(c.online);
}

status.update(connection);
connection.start();
