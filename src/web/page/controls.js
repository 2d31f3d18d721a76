// The controller surface: every finger is followed by its own touch identifier and
// belongs to the control it first landed on. The state is rebuilt from all fingers after
// every touch event, so a finger that lifts, slides off or is cancelled lets go of
// exactly what it held.
import { AXES, BUTTONS, neutralState, sameState } from './wire.js';

// Beyond the D-pad's box by more than this share of its size, a finger holds no direction.
const DPAD_SLACK = 0.15;
// Within this share of the D-pad's radius from its centre, no direction.
const DPAD_DEAD = 0.2;
// Trigger ends: this many pixels at each end count as fully released / fully pulled.
const TRIGGER_END = 10;

function centreOf(rect) {
  return { x: rect.left + rect.width / 2, y: rect.top + rect.height / 2 };
}

// A finger's place in a stick's circle: −1…1 on both axes, inside the unit circle,
// y growing downwards as the messages have it.
export function stickValue(point, rect) {
  const centre = centreOf(rect);
  const radius = Math.min(rect.width, rect.height) / 2;
  let x = (point.x - centre.x) / radius;
  let y = (point.y - centre.y) / radius;
  const length = Math.hypot(x, y);
  if (length > 1) {
    x /= length;
    y /= length;
  }
  return { x, y };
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

// How far a trigger is pulled: 0 at its inner end, 1 at the end by the screen's edge.
export function triggerValue(point, rect, outerIsLeft) {
  const span = rect.width - 2 * TRIGGER_END;
  const along = outerIsLeft ? rect.right - TRIGGER_END - point.x : point.x - (rect.left + TRIGGER_END);
  return Math.min(1, Math.max(0, along / span));
}

export class Pad {
  // onChange(state, { buttons, pressed }): buttons says a button changed (send now),
  // pressed that a button went down (for the vibration).
  constructor(root, { onChange }) {
    this.root = root;
    this.onChange = onChange;
    this.state = neutralState();
    this.fingers = new Map(); // touch identifier → { kind, element, point }
    this.buttonElements = new Map();
    for (const element of root.ownerDocument.querySelectorAll('[data-button]')) {
      this.buttonElements.set(element.dataset.button, element);
    }
    this.sticks = [...root.ownerDocument.querySelectorAll('[data-stick]')];
    this.triggers = [...root.ownerDocument.querySelectorAll('[data-trigger]')];
  }

  // What a finger landing on element controls, if anything.
  _grab(element) {
    if (!element || !element.closest) return null;
    const dpad = element.closest('[data-dpad]');
    if (dpad) return { kind: 'dpad', element: dpad };
    const trigger = element.closest('[data-trigger]');
    if (trigger) return { kind: 'trigger', element: trigger };
    const group = element.closest('[data-group]');
    if (group && element.closest('[data-button]')) return { kind: 'buttons', element: group };
    const stick = element.closest('[data-stick]');
    if (stick) return { kind: 'stick', element: stick };
    return null;
  }

  down(id, point, target) {
    const grabbed = this._grab(target);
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

  owns(id) { return this.fingers.has(id); }

  // Every finger forgotten and the neutral state shown; answers whether anything was held.
  releaseAll() {
    this.fingers.clear();
    const wasNeutral = sameState(this.state, neutralState());
    this._update(true);
    return !wasNeutral;
  }

  _compose() {
    const state = neutralState();
    const doc = this.root.ownerDocument;
    for (const finger of this.fingers.values()) {
      const rect = finger.element.getBoundingClientRect();
      switch (finger.kind) {
        case 'buttons': {
          // The button under the finger, within the group it landed in: sliding
          // between face buttons works, sliding off lets go.
          const under = doc.elementFromPoint(finger.point.x, finger.point.y);
          const button = under && under.closest('[data-button]');
          if (button && finger.element.contains(button)) state[button.dataset.button] = true;
          break;
        }
        case 'dpad':
          for (const [key, held] of Object.entries(dpadDirections(finger.point, rect))) state[key] ||= held;
          break;
        case 'stick': {
          const base = finger.element.querySelector('.stick-base').getBoundingClientRect();
          const value = stickValue(finger.point, base);
          const side = finger.element.dataset.stick;
          state[`${side}x`] = value.x;
          state[`${side}y`] = value.y;
          break;
        }
        case 'trigger': {
          const key = finger.element.dataset.trigger;
          state[key] = Math.max(state[key], triggerValue(finger.point, rect, key === 'lt'));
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
    if (buttons || axes) this._show();
    if ((buttons || axes) && !quiet) this.onChange(state, { buttons, pressed });
  }

  _show() {
    const state = this.state;
    for (const [key, element] of this.buttonElements) element.classList.toggle('on', state[key]);
    for (const zone of this.sticks) {
      const side = zone.dataset.stick;
      const x = state[`${side}x`];
      const y = state[`${side}y`];
      const knob = zone.querySelector('.stick-knob');
      knob.style.setProperty('--x', x.toFixed(3));
      knob.style.setProperty('--y', y.toFixed(3));
      zone.classList.toggle('on', [...this.fingers.values()].some((f) => f.element === zone));
    }
    for (const trigger of this.triggers) {
      const value = state[trigger.dataset.trigger];
      trigger.style.setProperty('--pull', value.toFixed(3));
      trigger.setAttribute('aria-valuenow', value.toFixed(2));
      trigger.classList.toggle('on', value > 0);
    }
  }
}
