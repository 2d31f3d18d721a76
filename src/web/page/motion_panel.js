// The motion aim panel: its switch ("Motion aim"), what it aims with, how fast, which way
// up, when it acts, and — where the browser gives no motion — why and how to get it.
import { motionUnavailable, noMotionText, SENSITIVITY } from './motion.js';

// A switch that asked for motion and heard none by then tells the player why.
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
  // opener: the button that shows the panel; panel: its empty container; aim: the
  // MotionAim; settings: its MotionSettings; motionEvents: the window (addEventListener
  // for devicemotion); place: { secure, host, hasEvent, requestPermission }.
  constructor({ opener, panel, aim, settings, events, place, setTimer = (fn, ms) => setTimeout(fn, ms) }) {
    this.opener = opener;
    this.panel = panel;
    this.aim = aim;
    this.settings = settings;
    this.events = events;
    this.place = place;
    this.setTimer = setTimer;
    this.listening = false;
    this.onMotion = (event) => this.aim.handle(event);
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
      // Safari asks the player first; a refusal leaves the switch off.
      let answer = 'denied';
      try { answer = await this.place.requestPermission(); } catch { /* refused */ }
      if (answer !== 'granted') {
        this._show('Motion was not allowed. Allow Motion & Orientation Access for this page, then try again.');
        return;
      }
    }
    s.on = on;
    if (on && !this.listening) {
      this.events.addEventListener('devicemotion', this.onMotion);
      this.listening = true;
    } else if (!on && this.listening) {
      this.events.removeEventListener('devicemotion', this.onMotion);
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

  // why: a sentence to show in place of the usual one.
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

  // The rest line follows the measurement.
  refresh() { if (!this.panel.hidden) this._show(); }
}
