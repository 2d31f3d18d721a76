// Where a finger goes when it lands: on a mode tab a deliberate tap switches modes; in
// the controller mode the pad takes it; in the touchpad mode a mouse button or the
// surface does. The finger router follows each finger to its end, and letting go
// releases whatever any finger holds.
import { FingerRouter, tapHolder } from './fingers.js';

function inside(element, point) {
  const r = element.getBoundingClientRect();
  return point.x >= r.left && point.x <= r.right && point.y >= r.top && point.y <= r.bottom;
}

// Controls the browser keeps for itself: the speed slider, the menu and its panel, and
// the motion aim panel.
export function pageTakes(target) {
  return !(target && target.closest && target.closest('.speed, #menu-open, .menu, .editor, #motion-open, .motion-panel'));
}

export class Routing {
  // pad: the controller (claim(id, point, target), releaseAll()); touchpad: the TouchPad;
  // outbox: the Outbox; tabs: { pad, touchpad }, the mode tabs; mouseButtons: { left,
  // right }; surface: the touchpad's surface (all of them elements: contains(target),
  // getBoundingClientRect()); showMode(mode): shows (and keeps) the mode switched to;
  // blocked(), takes(target), now(): as the finger router has them.
  constructor({
    pad, touchpad, outbox, tabs, mouseButtons, surface,
    showMode = () => {}, blocked, takes = pageTakes, now = () => performance.now(),
  }) {
    this.pad = pad;
    this.touchpad = touchpad;
    this.outbox = outbox;
    this.tabs = tabs;
    this.mouseButtons = mouseButtons;
    this.surface = surface;
    this.showMode = showMode;
    this.now = now;
    this.mode = 'pad';
    this.fingers = new FingerRouter({ claim: (id, point, target) => this.claim(id, point, target), takes, blocked, now });
  }

  // Whether any finger holds something.
  get holding() { return this.fingers.size > 0; }

  attach(target) { this.fingers.attach(target); }

  // The holder of a finger landing on target, or null.
  claim(id, point, target) {
    // The mode switch reacts to a deliberate tap only: a long press or a slide does nothing.
    for (const [which, tab] of Object.entries(this.tabs)) {
      if (tab.contains(target)) return tapHolder(point, this.now, () => this.setMode(which));
    }
    if (this.mode === 'pad') return this.pad.claim(id, point, target);
    for (const [which, button] of Object.entries(this.mouseButtons)) {
      if (button.contains(target)) return this._mouseHolder(which, button, id);
    }
    if (this.surface.contains(target)) {
      this.touchpad.down(id, point);
      return { move: (p) => this.touchpad.move(id, p), up: ({ cancelled } = {}) => this.touchpad.up(id, cancelled) };
    }
    return null;
  }

  // A mouse button is held until the finger lifts or slides off it.
  _mouseHolder(which, button, id) {
    this.outbox.holdMouse(which, id, true);
    let held = true;
    const release = () => {
      if (held) this.outbox.holdMouse(which, id, false);
      held = false;
    };
    return { move: (p) => { if (!inside(button, p)) release(); }, up: release };
  }

  setMode(next) {
    if (next === this.mode) return;
    this.letGo();
    this.mode = next;
    this.showMode(next);
  }

  // Nothing stays held: every finger is forgotten, and the neutral state and both mouse
  // buttons up go out.
  letGo() {
    this.outbox.hush();
    this.fingers.releaseAll();
    this.pad.releaseAll();
    this.outbox.letGo();
    this.touchpad.releaseAll();
  }
}
