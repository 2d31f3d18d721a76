// The controller surface: every finger is followed by its own touch identifier and
// belongs to the control it first landed on. The state is rebuilt from all fingers after
// every touch event, so a finger that lifts, slides off or is cancelled lets go of
// exactly what it held.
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

// A stick's centre is where the thumb landed; within this share of the base's radius
// from it the stick stays centred (a resting thumb trembles).
export const STICK_DEAD = 0.08;

// A thumb's offset from where it landed, as the stick's deflection: 0 within the dead
// zone, rising evenly to full deflection at the base's radius and staying there beyond;
// −1…1 on both axes, inside the unit circle, y growing downwards as the messages have it.
export function stickValue(point, origin, radius, dead = STICK_DEAD) {
  const x = (point.x - origin.x) / radius;
  const y = (point.y - origin.y) / radius;
  const length = Math.hypot(x, y);
  if (!(length > dead)) return { x: 0, y: 0 };
  const scale = Math.min(1, (length - dead) / (1 - dead)) / length;
  return { x: x * scale, y: y * scale };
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
  // pressed that a button went down (for the vibration).
  constructor(root, { onChange }) {
    this.root = root;
    this.onChange = onChange;
    this.state = neutralState();
    this.fingers = new Map(); // touch identifier → { kind, element, point, … }
    this.buttonElements = new Map();
    for (const element of root.ownerDocument.querySelectorAll('[data-button]')) {
      this.buttonElements.set(element.dataset.button, element);
    }
    this.sticks = [...root.ownerDocument.querySelectorAll('[data-stick]')];
    this.triggers = [...root.ownerDocument.querySelectorAll('[data-trigger]')];
  }

  // What a finger landing on element controls, if anything.
  _grab(element, point) {
    if (!element || !element.closest) return null;
    const dpad = element.closest('[data-dpad]');
    if (dpad) return { kind: 'dpad', element: dpad };
    const trigger = element.closest('[data-trigger]');
    if (trigger) return { kind: 'trigger', element: trigger, start: point };
    const group = element.closest('[data-group]');
    if (group && element.closest('[data-button]')) return { kind: 'buttons', element: group };
    const stick = element.closest('[data-stick]');
    if (stick) {
      // The stick's centre is where the thumb landed; the base is drawn there until it lifts.
      if ([...this.fingers.values()].some((f) => f.element === stick)) return null; // one thumb a stick
      const base = stick.querySelector('.stick-base').getBoundingClientRect();
      const zone = stick.getBoundingClientRect();
      stick.style.setProperty('--ox', `${(point.x - zone.left).toFixed(1)}px`);
      stick.style.setProperty('--oy', `${(point.y - zone.top).toFixed(1)}px`);
      return { kind: 'stick', element: stick, origin: point, radius: Math.max(1, base.width / 2) };
    }
    return null;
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
          // between face buttons works, sliding off lets go.
          const under = doc.elementFromPoint(finger.point.x, finger.point.y);
          const button = under && under.closest('[data-button]');
          if (button && finger.element.contains(button)) state[button.dataset.button] = true;
          break;
        }
        case 'dpad': {
          const rect = finger.element.getBoundingClientRect();
          for (const [key, held] of Object.entries(dpadDirections(finger.point, rect))) state[key] ||= held;
          break;
        }
        case 'stick': {
          const value = stickValue(finger.point, finger.origin, finger.radius);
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
      zone.classList.toggle('on', held); // the base sits where the thumb landed
    }
    for (const trigger of this.triggers) {
      const value = state[trigger.dataset.trigger];
      trigger.style.setProperty('--pull', value.toFixed(3));
      trigger.setAttribute('aria-valuenow', value.toFixed(2));
      trigger.classList.toggle('on', value > 0);
    }
  }
}
