// The controller surface: every finger is followed by its own touch identifier and
// belongs to the control it first landed on. The state is rebuilt from all fingers after
// every touch event, so a finger that lifts, slides off or is cancelled lets go of
// exactly what it held.
import { DEFAULT_DEAD, defaultFeel, faceHeld, stickCentre, stickDeflection } from './feel.js';
import { AXES, BUTTONS, neutralState } from './wire.js';

// Beyond the D-pad's box by more than this share of its size, a finger holds no direction.
const DPAD_SLACK = 0.15;
// Within this share of the D-pad's radius from its centre, no direction.
const DPAD_DEAD = 0.2;
// A trigger finger's travel towards the middle that still counts as a full pull.
const TRIGGER_SLACK = 6;

function centreOf(rect) {
  return { x: rect.left + rect.width / 2, y: rect.top + rect.height / 2 };
}

// Kept for callers that want the plain rule: a linear stick with the default dead zone,
// centred where the thumb landed, full deflection at radius.
export const STICK_DEAD = DEFAULT_DEAD;
export function stickValue(point, origin, radius, dead = STICK_DEAD) {
  return stickDeflection(point, origin, radius, { dead, curve: 'linear' });
}

// The directions a finger on the D-pad holds: eight sectors of 45°, so the corners
// between two arms give the diagonal.
export function dpadDirections(point, rect) {
  const none = { du: false, dd: false, dl: false, dr: false };
  const slackX = rect.width * DPAD_SLACK;
  const slackY = rect.height * DPAD_SLACK;
  if (point.x < rect.left - slackX || point.x > rect.right + slackX
      || point.y < rect.top - slackY || point.y > rect.bottom + slackY) return none;
  const centre = centreOf(rect);
  const dx = point.x - centre.x;
  const dy = point.y - centre.y;
  if (Math.hypot(dx, dy) < (Math.min(rect.width, rect.height) / 2) * DPAD_DEAD) return none;
  const sector = Math.round(Math.atan2(dy, dx) / (Math.PI / 4)); // −4…4, 0 = right
  return {
    dr: sector >= -1 && sector <= 1,
    dd: sector >= 1 && sector <= 3,
    dl: sector >= 3 || sector <= -3,
    du: sector >= -3 && sector <= -1,
  };
}

// A trigger is pulled fully as soon as it is touched; sliding the finger back towards
// the middle of the screen eases it off, evenly over the trigger's width (past a few
// pixels of slack, so a tap that wobbles still pulls fully), and sliding out again pulls
// it back up. 1 = fully pulled.
export function triggerValue(point, start, rect, outerIsLeft) {
  const inward = outerIsLeft ? point.x - start.x : start.x - point.x;
  const eased = Math.max(0, inward - TRIGGER_SLACK) / Math.max(1, rect.width - TRIGGER_SLACK);
  return Math.min(1, Math.max(0, 1 - eased));
}

export class Pad {
  // onChange(state, { buttons, pressed }): buttons says a button changed (send now),
  // pressed that a button went down (for the press buzz). feel(side): the stick's feel
  // ('l' or 'r'), as feel.js describes it.
  constructor(root, { onChange, feel = () => defaultFeel() }) {
    this.root = root;
    this.onChange = onChange;
    this.feel = feel;
    this.state = neutralState();
    this.fingers = new Map(); // touch identifier → { kind, element, point, … }
    this.driven = { l: null, r: null }; // a stick's deflection from another input than a thumb
    this.buttonElements = new Map();
    for (const element of root.ownerDocument.querySelectorAll('[data-button]')) {
      this.buttonElements.set(element.dataset.button, element);
    }
    this.sticks = [...root.ownerDocument.querySelectorAll('[data-stick]')];
    this.triggers = [...root.ownerDocument.querySelectorAll('[data-trigger]')];
  }

  // Another input moves a stick ('l' or 'r') by { x, y } (−1…1, y down), added to what a
  // thumb does there; null gives it back to the thumb alone. Sent like a thumb's motion.
  drive(side, value) {
    this.driven[side] = value ? { x: Number(value.x) || 0, y: Number(value.y) || 0 } : null;
    this._update();
  }

  // What a finger landing on element controls, if anything.
  _grab(element, point) {
    if (!element || !element.closest) return null;
    const dpad = element.closest('[data-dpad]');
    if (dpad) return { kind: 'dpad', element: dpad };
    const trigger = element.closest('[data-trigger]');
    if (trigger) return { kind: 'trigger', element: trigger, start: point };
    // The face buttons are one touch area: the gaps between them and the middle count.
    const cluster = element.closest('[data-cluster]');
    if (cluster) return { kind: 'cluster', element: cluster };
    const group = element.closest('[data-group]');
    if (group && element.closest('[data-button]')) return { kind: 'buttons', element: group };
    const stick = element.closest('[data-stick]');
    if (stick) return this._grabStick(stick, point);
    return null;
  }

  _grabStick(stick, point) {
    if ([...this.fingers.values()].some((f) => f.element === stick)) return null; // one thumb a stick
    const feel = this.feel(stick.dataset.stick);
    const base = stick.querySelector('.stick-base').getBoundingClientRect();
    const zone = stick.getBoundingClientRect();
    const radius = Math.max(1, base.width / 2);
    const travel = radius / feel.sensitivity;
    // Fixed: the centre is the base where it rests. Floating: where the thumb landed, pulled
    // inside so the ring stays whole and the full travel is there towards every edge.
    const origin = feel.fixed
      ? { x: base.left + radius, y: base.top + radius }
      : stickCentre(point, zone, Math.max(radius, travel));
    stick.style.setProperty('--ox', `${(origin.x - zone.left).toFixed(1)}px`);
    stick.style.setProperty('--oy', `${(origin.y - zone.top).toFixed(1)}px`);
    return { kind: 'stick', element: stick, origin, travel, feel };
  }

  // The holder of a finger landing on target (for the finger router), or null.
  claim(id, point, target) {
    if (!this.down(id, point, target)) return null;
    return { move: (p) => this.move(id, p), up: () => this.up(id) };
  }

  down(id, point, target) {
    const grabbed = this._grab(target, point);
    if (!grabbed) return false;
    this.fingers.set(id, { ...grabbed, point });
    this._update();
    return true;
  }

  move(id, point) {
    const finger = this.fingers.get(id);
    if (!finger) return;
    finger.point = point;
    this._update();
  }

  up(id) {
    if (this.fingers.delete(id)) this._update();
  }

  // Every finger forgotten and the neutral state shown (the caller sends it).
  releaseAll() {
    this.fingers.clear();
    this._update(true);
  }

  _compose() {
    const state = neutralState();
    const doc = this.root.ownerDocument;
    for (const finger of this.fingers.values()) {
      switch (finger.kind) {
        case 'buttons': {
          // The button under the finger, within the group it landed in: sliding
          // between its buttons works, sliding off lets go.
          const under = doc.elementFromPoint(finger.point.x, finger.point.y);
          const button = under && under.closest('[data-button]');
          if (button && finger.element.contains(button)) state[button.dataset.button] = true;
          break;
        }
        case 'cluster': {
          const buttons = [];
          for (const b of finger.element.querySelectorAll('[data-button]')) {
            const r = b.getBoundingClientRect();
            if (r.width > 0) buttons.push({ key: b.dataset.button, x: r.left + r.width / 2, y: r.top + r.height / 2, r: Math.min(r.width, r.height) / 2 });
          }
          for (const key of faceHeld(finger.point, buttons, finger.element.getBoundingClientRect())) state[key] = true;
          break;
        }
        case 'dpad': {
          const rect = finger.element.getBoundingClientRect();
          for (const [key, held] of Object.entries(dpadDirections(finger.point, rect))) state[key] ||= held;
          break;
        }
        case 'stick': {
          const value = stickDeflection(finger.point, finger.origin, finger.travel, finger.feel);
          const side = finger.element.dataset.stick;
          state[`${side}x`] = value.x;
          state[`${side}y`] = value.y;
          break;
        }
        case 'trigger': {
          const key = finger.element.dataset.trigger;
          const rect = finger.element.getBoundingClientRect();
          state[key] = Math.max(state[key], triggerValue(finger.point, finger.start, rect, key === 'lt'));
          break;
        }
      }
    }
    for (const [side, value] of Object.entries(this.driven)) {
      if (!value) continue;
      let x = state[`${side}x`] + value.x;
      let y = state[`${side}y`] + value.y;
      const length = Math.hypot(x, y);
      if (length > 1) { x /= length; y /= length; }
      state[`${side}x`] = x;
      state[`${side}y`] = y;
    }
    return state;
  }

  _update(quiet = false) {
    const state = this._compose();
    const before = this.state;
    const buttons = BUTTONS.some((key) => state[key] !== before[key]);
    const pressed = BUTTONS.some((key) => state[key] && !before[key]);
    const axes = AXES.some((key) => state[key] !== before[key]);
    this.state = state;
    this._show();
    if ((buttons || axes) && !quiet) this.onChange(state, { buttons, pressed });
  }

  _show() {
    const state = this.state;
    for (const [key, element] of this.buttonElements) element.classList.toggle('on', state[key]);
    for (const zone of this.sticks) {
      const side = zone.dataset.stick;
      const knob = zone.querySelector('.stick-knob');
      knob.style.setProperty('--x', state[`${side}x`].toFixed(3));
      knob.style.setProperty('--y', state[`${side}y`].toFixed(3));
      const held = [...this.fingers.values()].some((f) => f.element === zone);
      zone.classList.toggle('on', held); // the base sits where the stick is centred
    }
    for (const trigger of this.triggers) {
      const value = state[trigger.dataset.trigger];
      trigger.style.setProperty('--pull', value.toFixed(3));
      trigger.setAttribute('aria-valuenow', value.toFixed(2));
      trigger.classList.toggle('on', value > 0);
    }
  }
}
