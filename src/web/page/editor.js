// The layout editor: the pad stays on screen and each control can be dragged, resized
// (its corner handle, or a pinch) and hidden or shown again. Controls snap to each other
// and to the play field's edges (the safe area and edge guard), never leave the field and
// never cover one another or the page's own top middle. Undo steps back one gesture at a
// time, Reset goes back to the standard layout, Cancel leaves without a change and Save
// keeps the layout.
import { copyLayout, UNITS } from './layouts.js';

// An edge this near another's (or the field's) snaps to it.
export const SNAP_PX = 8;
// Controls snapped side by side keep this much room between them.
export const SNAP_GAP_PX = 8;

const overlapPx = (a, b) => a.x < b.x + b.w - 0.5 && b.x < a.x + a.w - 0.5 && a.y < b.y + b.h - 0.5 && b.y < a.y + a.h - 0.5;

// The shift that snaps a box along one axis: its start or end to the nearest of edges, or
// its centre to the nearest of centres, within SNAP_PX; 0 when none is that near. ends
// limits which anchors may snap.
export function snapShift(start, size, edges, centres = [], { ends = ['start', 'centre', 'end'] } = {}) {
  const anchors = { start, centre: start + size / 2, end: start + size };
  let best = 0;
  let bestDistance = SNAP_PX + 1e-9;
  for (const which of ends) {
    for (const t of which === 'centre' ? centres : edges) {
      const d = t - anchors[which];
      if (Math.abs(d) < bestDistance) {
        bestDistance = Math.abs(d);
        best = d;
      }
    }
  }
  return best;
}

// Where a control may go in a field of width × height pixels: box (pixels) is the wanted
// place; others the shown controls' boxes, kept clear of and snapped to; blocked the page's
// own areas, only kept clear of. Snapped to the field's edges and to the others' edges and
// centres, kept inside the field and at least min pixels a side (square controls stay
// square); null when it would cover another.
export function fitBox(box, { width, height, others, blocked = [], min, square, resizing = false }) {
  let { x, y, w, h } = box;
  const least = Math.min(min, width, height);
  w = Math.min(width, Math.max(least, w));
  h = Math.min(height, Math.max(least, h));
  if (square) w = h = Math.min(w, h, width, height);
  // Edges: the field's, and each other control's, flush or side by side with the gap
  // (that first: of two as near, it wins); centres line up with centres.
  const xs = [0, width];
  const ys = [0, height];
  const xc = [width / 2];
  const yc = [height / 2];
  for (const o of others) {
    xs.push(o.x - SNAP_GAP_PX, o.x + o.w + SNAP_GAP_PX, o.x, o.x + o.w);
    ys.push(o.y - SNAP_GAP_PX, o.y + o.h + SNAP_GAP_PX, o.y, o.y + o.h);
    xc.push(o.x + o.w / 2);
    yc.push(o.y + o.h / 2);
  }
  if (resizing) {
    // The far corner follows the finger: its edges snap.
    const dw = snapShift(x, w, xs, [], { ends: ['end'] });
    const dh = snapShift(y, h, ys, [], { ends: ['end'] });
    if (square) {
      const d = Math.abs(dw) <= Math.abs(dh) ? dw : dh;
      w += d;
      h += d;
    } else {
      w += dw;
      h += dh;
    }
    w = Math.max(least, Math.min(width - x, w));
    h = Math.max(least, Math.min(height - y, h));
    if (square) w = h = Math.min(w, h);
  } else {
    x += snapShift(x, w, xs, xc);
    y += snapShift(y, h, ys, yc);
  }
  x = Math.min(width - w, Math.max(0, x));
  y = Math.min(height - h, Math.max(0, y));
  const placed = { x, y, w, h };
  return [...others, ...blocked].some((o) => overlapPx(placed, o)) ? null : placed;
}

export class LayoutEditor {
  // arrangement: the Arrangement; field: its element; bar: the editor's toolbar element,
  // with buttons [data-edit="undo|reset|hide|cancel|save"] and [data-edit-name];
  // handle: the resize handle; reserved(): the page's own areas (client rects) that no
  // control may cover; standard(): the standard layout as shares; onDone(layout): called
  // with the layout to keep on Save, with undefined on Cancel.
  constructor({ arrangement, field, bar, handle, reserved, standard, onDone }) {
    this.arrangement = arrangement;
    this.field = field;
    this.bar = bar;
    this.handle = handle;
    this.reserved = reserved;
    this.standard = standard;
    this.onDone = onDone;
    this.open = false;
    this.fingers = new Map(); // id → { x, y }
    this.gesture = null;
    this.undoStack = [];
    this.selected = null;
    const doc = field.ownerDocument;
    for (const type of ['touchstart', 'touchmove', 'touchend', 'touchcancel']) {
      doc.addEventListener(type, (event) => this._touch(event), { passive: false, capture: true });
    }
    for (const type of ['mousedown', 'mousemove', 'mouseup']) doc.addEventListener(type, (event) => this._mouse(event), { capture: true });
    bar.addEventListener('click', (event) => {
      const button = event.target.closest('[data-edit]');
      if (button && !button.disabled) this.command(button.dataset.edit);
    });
  }

  // Starts editing from a layout (null: the standard one, as drawn now).
  start(layout) {
    this.before = layout;
    this.layout = copyLayout(layout === null ? this.arrangement.measure() : layout);
    this.undoStack = [];
    this.open = true;
    this.fingers.clear();
    this.gesture = null;
    this.field.ownerDocument.body.classList.add('editing');
    this.bar.hidden = false;
    this._squareUp();
    this._draw();
    this.select(null);
  }

  command(what) {
    if (!this.open) return;
    switch (what) {
      case 'undo':
        if (this.undoStack.length) this.layout = this.undoStack.pop();
        break;
      case 'reset':
        this._remember();
        this.layout = copyLayout(this.standard());
        this._squareUp();
        break;
      case 'hide':
        if (this.selected) this._toggleHidden(this.selected);
        break;
      case 'cancel':
        this._close();
        this.onDone(undefined);
        return;
      case 'save': {
        const kept = this.layout;
        this._close();
        this.onDone(kept);
        return;
      }
      default: return;
    }
    this._draw();
  }

  // The screen changed under the editor (turned, resized): the handle follows.
  refresh() {
    if (this.open) this._showBar();
  }

  // The control being worked on (its name shows, Hide applies to it).
  select(key) {
    this.selected = key;
    for (const u of this.arrangement.units) u.element.classList.toggle('selected', u.key === key);
    this._showBar();
  }

  _close() {
    this.open = false;
    this.fingers.clear();
    this.gesture = null;
    this.select(null);
    this.bar.hidden = true;
    this.handle.hidden = true;
    this.field.ownerDocument.body.classList.remove('editing');
  }

  _remember() {
    this.undoStack.push(copyLayout(this.layout));
    if (this.undoStack.length > 100) this.undoStack.shift();
  }

  _toggleHidden(key) {
    const b = this.layout.units[key];
    if (!b.hidden) {
      this._remember();
      this.layout.units[key] = { ...b, hidden: true };
      return;
    }
    // Shown again where it was, if there is room; else wherever there is.
    const px = this._px(b.x === undefined ? { x: 0, y: 0, w: 0, h: 0 } : b);
    const spot = this._fit(key, px) || this._freeSpot(key);
    if (!spot) {
      this._say('No room to show it — make some first');
      return;
    }
    this._remember();
    this.layout.units[key] = this._shares(spot);
  }

  // The first place a control fits, scanning the field.
  _freeSpot(key) {
    const { width, height } = this._fieldSize();
    const u = UNITS.find((v) => v.key === key);
    const size = Math.min(u.min * 1.2, width, height);
    for (let y = 0; y + size <= height; y += 8) {
      for (let x = 0; x + size <= width; x += 8) {
        const spot = this._fit(key, { x, y, w: size, h: size });
        if (spot && Math.abs(spot.x - x) < 1 && Math.abs(spot.y - y) < 1) return spot;
      }
    }
    return null;
  }

  _fieldSize() {
    const r = this.field.getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };
  }

  _px(b) {
    const f = this._fieldSize();
    return { x: b.x * f.width, y: b.y * f.height, w: b.w * f.width, h: b.h * f.height };
  }

  _shares(p) {
    const f = this._fieldSize();
    return { x: p.x / f.width, y: p.y / f.height, w: p.w / f.width, h: p.h / f.height };
  }

  // The other controls shown, and the page's own areas: a control keeps clear of both.
  _others(key) {
    const boxes = [];
    for (const [k, b] of Object.entries(this.layout.units)) if (k !== key && !b.hidden) boxes.push(this._px(b));
    return boxes;
  }

  _blocked() {
    const f = this._fieldSize();
    return this.reserved().filter((r) => r.width > 0).map((r) => ({ x: r.left - f.left, y: r.top - f.top, w: r.width, h: r.height }));
  }

  _fit(key, box, resizing = false) {
    const f = this._fieldSize();
    const u = UNITS.find((v) => v.key === key);
    return fitBox(box, {
      width: f.width, height: f.height, others: this._others(key), blocked: this._blocked(), min: u.min, square: u.square, resizing,
    });
  }

  // Square controls are edited as drawn: the largest square inside their box.
  _squareUp() {
    for (const u of UNITS) {
      const b = this.layout.units[u.key];
      if (!u.square || b.hidden) continue;
      const p = this._px(b);
      const side = Math.min(p.w, p.h);
      this.layout.units[u.key] = this._shares({ x: p.x + (p.w - side) / 2, y: p.y + (p.h - side) / 2, w: side, h: side });
    }
  }

  // A control moves or resizes; where it may not go it stays, or slides along the side
  // that is free.
  _place(key, wanted, resizing = false) {
    const current = this._px(this.layout.units[key]);
    const tries = resizing ? [wanted] : [wanted, { ...wanted, y: current.y }, { ...wanted, x: current.x }];
    for (const t of tries) {
      const spot = this._fit(key, t, resizing);
      if (spot) {
        this.layout.units[key] = this._shares(spot);
        return;
      }
    }
  }

  // --- fingers ----------------------------------------------------------------------

  _touch(event) {
    if (!this.open) return;
    if (this.bar.contains(event.target)) return; // the toolbar's buttons click as buttons do
    if (event.cancelable) event.preventDefault();
    event.stopPropagation();
    for (const t of event.changedTouches) {
      const point = { x: t.clientX, y: t.clientY };
      if (event.type === 'touchstart') this._down(t.identifier, point, t.target || event.target);
      else if (event.type === 'touchmove') this._move(t.identifier, point);
      else this._up(t.identifier);
    }
  }

  _mouse(event) {
    if (!this.open || this.bar.contains(event.target)) return;
    if (event.sourceCapabilities && event.sourceCapabilities.firesTouchEvents) return;
    event.preventDefault();
    event.stopPropagation();
    const point = { x: event.clientX, y: event.clientY };
    if (event.type === 'mousedown' && event.button === 0) this._down('mouse', point, event.target);
    else if (event.type === 'mousemove' && this.fingers.has('mouse')) this._move('mouse', point);
    else if (event.type === 'mouseup') this._up('mouse');
  }

  _unitAt(target) {
    const e = target && target.closest ? target.closest('[data-unit]') : null;
    return e && this.field.contains(e) ? e.dataset.unit : null;
  }

  _down(id, point, target) {
    this.fingers.set(id, point);
    if (this.gesture && this.gesture.kind === 'move' && this.fingers.size === 2) {
      // A second finger: the control under the first is pinched.
      const [a, b] = [...this.fingers.values()];
      this.gesture = { kind: 'pinch', key: this.gesture.key, from: this._px(this.layout.units[this.gesture.key]), distance: Math.max(1, Math.hypot(a.x - b.x, a.y - b.y)), before: this.gesture.before };
      return;
    }
    if (this.gesture) return;
    const before = copyLayout(this.layout);
    if (this.handle.contains(target) && this.selected) {
      this.gesture = { kind: 'resize', key: this.selected, start: point, from: this._px(this.layout.units[this.selected]), before };
      return;
    }
    const key = this._unitAt(target);
    this.select(key);
    if (key && !this.layout.units[key].hidden) {
      this.gesture = { kind: 'move', key, start: point, from: this._px(this.layout.units[key]), before };
    }
  }

  _move(id, point) {
    if (!this.fingers.has(id)) return;
    this.fingers.set(id, point);
    const g = this.gesture;
    if (!g) return;
    if (g.kind === 'move' && this.fingers.size === 1) {
      this._place(g.key, { ...g.from, x: g.from.x + point.x - g.start.x, y: g.from.y + point.y - g.start.y });
    } else if (g.kind === 'resize') {
      const dx = point.x - g.start.x;
      const dy = point.y - g.start.y;
      const square = UNITS.find((v) => v.key === g.key).square;
      const d = Math.abs(dx) > Math.abs(dy) ? dx : dy;
      this._place(g.key, { ...g.from, w: g.from.w + (square ? d : dx), h: g.from.h + (square ? d : dy) }, true);
    } else if (g.kind === 'pinch' && this.fingers.size >= 2) {
      const [a, b] = [...this.fingers.values()];
      const scale = Math.hypot(a.x - b.x, a.y - b.y) / g.distance;
      const w = g.from.w * scale;
      const h = g.from.h * scale;
      // Grows about its centre; where that would cover another, from its corner.
      const centred = { x: g.from.x + (g.from.w - w) / 2, y: g.from.y + (g.from.h - h) / 2, w, h };
      const current = this._px(this.layout.units[g.key]);
      this._place(g.key, centred, true);
      if (this._px(this.layout.units[g.key]).w === current.w) this._place(g.key, { ...g.from, w, h }, true);
    }
    this._draw();
  }

  _up(id) {
    if (!this.fingers.delete(id)) return;
    if (this.fingers.size > 0 || !this.gesture) return;
    const g = this.gesture;
    this.gesture = null;
    if (JSON.stringify(g.before) !== JSON.stringify(this.layout)) {
      this.undoStack.push(g.before);
      if (this.undoStack.length > 100) this.undoStack.shift();
    }
    this._draw();
  }

  // --- drawing ----------------------------------------------------------------------

  _draw() {
    this.arrangement.apply(this.layout, { ghosts: true });
    for (const u of this.arrangement.units) u.element.classList.toggle('selected', u.key === this.selected);
    this._showBar();
  }

  _showBar() {
    const undo = this.bar.querySelector('[data-edit="undo"]');
    if (undo) undo.disabled = this.undoStack.length === 0;
    const hide = this.bar.querySelector('[data-edit="hide"]');
    const b = this.selected && this.layout && this.layout.units[this.selected];
    if (hide) {
      hide.disabled = !b;
      hide.textContent = b && b.hidden ? 'Show' : 'Hide';
    }
    const name = this.bar.querySelector('[data-edit-name]');
    if (name && !this._saying) name.textContent = this.selected ? UNITS.find((v) => v.key === this.selected).label : 'Tap a control';
    // The handle sits on the selected control's far corner.
    if (!b || b.hidden || !this.open) {
      this.handle.hidden = true;
      return;
    }
    const f = this._fieldSize();
    const p = this._px(b);
    this.handle.hidden = false;
    this.handle.style.left = `${f.left + p.x + p.w}px`;
    this.handle.style.top = `${f.top + p.y + p.h}px`;
  }

  _say(text) {
    const name = this.bar.querySelector('[data-edit-name]');
    if (!name) return;
    name.textContent = text;
    this._saying = true;
    clearTimeout(this._sayTimer);
    this._sayTimer = setTimeout(() => { this._saying = false; this._showBar(); }, 2500);
  }
}
