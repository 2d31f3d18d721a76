// The motion aim panel: the switch, what it aims with, speed, invert, when it acts, and
// where the browser gives no motion, why and how to get it.
import { MotionAim, motionUnavailable, MotionSettings, noMotionText, SENSITIVITY, withMotion } from './motion.js';
import { encodeMouse } from './wire.js';

// Switched on and no motion by then: the player is told why.
const NO_MOTION_WAIT = 1500;

function make(doc, tag, props = {}, children = []) {
  const element = doc.createElement(tag);
  for (const [key, value] of Object.entries(props)) {
    if (key === 'text') element.textContent = value;
    else if (key in element && typeof value !== 'string') element[key] = value;
    else element.setAttribute(key, value);
  }
  for (const child of children) element.append(child);
  return element;
}

export class MotionPanel {
  // opener: the button showing the panel (its empty container); events: the window;
  // place: { secure, host, hasEvent, requestPermission }.
  constructor({ opener, panel, aim, settings, events, place, setTimer = (fn, ms) => setTimeout(fn, ms) }) {
    this.opener = opener;
    this.panel = panel;
    this.aim = aim;
    this.settings = settings;
    this.events = events;
    this.place = place;
    this.setTimer = setTimer;
    this.listening = false;
    this.motionListener = (event) => this.aim.handle(event); // kept to be taken off again
    this._build(panel.ownerDocument);
    opener.addEventListener('click', () => this.show(panel.hidden));
    this._show();
  }

  show(open) {
    this.panel.hidden = !open;
    this.opener.setAttribute('aria-expanded', String(open));
    if (open) this._show();
  }

  _build(doc) {
    const s = this.settings;
    this.toggle = make(doc, 'button', { type: 'button', role: 'switch', id: 'motion-switch', 'aria-checked': 'false', text: 'Motion aim' });
    this.why = make(doc, 'p', { class: 'motion-why', id: 'motion-why', 'aria-live': 'polite' });
    const target = (value, label) => make(doc, 'label', {}, [
      make(doc, 'input', { type: 'radio', name: 'motion-target', value, checked: s.target === value }), label]);
    this.targets = make(doc, 'fieldset', { class: 'motion-target' }, [
      make(doc, 'legend', { text: 'Aims with' }), target('stick', 'Right stick'), target('mouse', 'Mouse')]);
    this.sensitivity = make(doc, 'input', {
      type: 'range', id: 'motion-sensitivity', min: String(SENSITIVITY.min), max: String(SENSITIVITY.max),
      step: String(SENSITIVITY.step), value: String(s.sensitivity),
    });
    this.sensitivityValue = make(doc, 'output', { text: `${s.sensitivity.toFixed(1)}×` });
    this.invert = make(doc, 'input', { type: 'checkbox', id: 'motion-invert', checked: s.invertY });
    this.when = make(doc, 'select', { id: 'motion-when' }, [
      make(doc, 'option', { value: 'always', text: 'Always' }),
      make(doc, 'option', { value: 'rightStick', text: 'While the right stick is touched' }),
      make(doc, 'option', { value: 'lt', text: 'While LT is held' })]);
    this.when.value = s.when;
    this.rest = make(doc, 'p', { class: 'motion-rest', id: 'motion-rest' });
    const done = make(doc, 'button', { type: 'button', class: 'motion-done', text: 'Done' });
    this.panel.append(this.toggle, this.why, this.targets,
      make(doc, 'label', { class: 'motion-row' }, [make(doc, 'span', {}, ['Sensitivity', this.sensitivityValue]), this.sensitivity]),
      make(doc, 'label', { class: 'motion-row check' }, [this.invert, 'Invert vertical']),
      make(doc, 'label', { class: 'motion-row' }, [make(doc, 'span', { text: 'Acts' }), this.when]),
      this.rest, done);

    this.toggle.addEventListener('click', () => this.switchTo(!s.on));
    this.targets.addEventListener('change', (event) => { s.target = event.target.value; this._changed(); });
    this.sensitivity.addEventListener('input', () => { s.sensitivity = Number(this.sensitivity.value); this._changed(); });
    this.invert.addEventListener('change', () => { s.invertY = this.invert.checked; this._changed(); });
    this.when.addEventListener('change', () => { s.when = this.when.value; this._changed(); });
    done.addEventListener('click', () => this.show(false));
  }

  _changed() {
    this.settings.save();
    this.aim.stop();
    this._show();
  }

  async switchTo(on) {
    const s = this.settings;
    const blocked = motionUnavailable(this.place);
    if (on && !this.place.hasEvent) {
      this._show(blocked);
      return;
    }
    if (on && this.place.requestPermission) {
      // Safari asks the player first.
      let answer = 'denied';
      try { answer = await this.place.requestPermission(); } catch { /* refused */ }
      if (answer !== 'granted') {
        this._show('Motion was not allowed. Allow Motion & Orientation Access for this page, then try again.');
        return;
      }
    }
    s.on = on;
    if (on && !this.listening) {
      this.events.addEventListener('devicemotion', this.motionListener);
      this.listening = true;
    } else if (!on && this.listening) {
      this.events.removeEventListener('devicemotion', this.motionListener);
      this.listening = false;
    }
    this.aim.stop();
    if (on) {
      const heardBefore = this.aim.events;
      this.setTimer(() => {
        if (s.on && this.aim.events === heardBefore) {
          this.switchTo(false);
          this._show(noMotionText(this.place));
        }
      }, NO_MOTION_WAIT);
    }
    this._show(on ? null : blocked);
  }

  // why: said instead of the usual.
  _show(why) {
    const s = this.settings;
    this.toggle.setAttribute('aria-checked', String(s.on));
    this.opener.setAttribute('aria-pressed', String(s.on));
    this.toggle.disabled = !this.place.hasEvent;
    this.why.textContent = why !== undefined && why !== null ? why : (s.on ? '' : motionUnavailable(this.place) || '');
    this.sensitivityValue.textContent = `${s.sensitivity.toFixed(1)}×`;
    this.rest.textContent = !s.on ? ''
      : this.aim.bias.measured ? 'Rest measured: the phone’s drift is taken off.'
        : 'Lay the phone down still for a moment to measure its rest.';
  }

  refresh() { if (!this.panel.hidden) this._show(); }
}

// Motion aim on the page: the pad's state gets the push (merge), the mouse its motion;
// it acts only while the page is shown and connected (held()).
export function startMotion({ pad, outbox, connection, store, opener, panel }) {
  const doc = panel.ownerDocument;
  const win = doc.defaultView;
  const styles = make(doc, 'link', { rel: 'stylesheet', href: '/motion.css' });
  doc.head.append(styles);
  const settings = new MotionSettings(store);
  const orientation = win.screen.orientation;
  const aim = new MotionAim({
    settings,
    angle: () => (orientation ? orientation.angle : typeof win.orientation === 'number' ? (win.orientation + 360) % 360 : 90),
    gate: () => ({
      rightStick: [...pad.fingers.values()].some((f) => f.kind === 'stick' && f.element.dataset.stick === 'r'),
      lt: pad.state.lt,
    }),
    onStick: (push) => outbox.padChanged(withMotion(pad.state, push), { buttons: false }),
    onMouse: (delta) => connection.online && connection.send(encodeMouse(delta)),
  });
  const Motion = win.DeviceMotionEvent;
  const view = new MotionPanel({
    opener, panel, aim, settings, events: win,
    place: {
      secure: win.isSecureContext,
      host: win.location.host,
      hasEvent: typeof Motion === 'function',
      requestPermission: Motion && typeof Motion.requestPermission === 'function' ? () => Motion.requestPermission() : null,
    },
  });
  // Shown once styled (or once its styles failed: it still works).
  styles.addEventListener('load', () => view.show(true));
  styles.addEventListener('error', () => view.show(true));
  win.setInterval(() => view.refresh(), 1000);
  const held = () => aim.hold(!(connection.online && doc.visibilityState === 'visible'));
  held();
  return {
    merge: (state) => withMotion(state, aim.push),
    stop: () => aim.stop(),
    pause: () => aim.pause(),
    held,
  };
}
