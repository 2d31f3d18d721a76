// Puts the pad's controls where a layout says. The standard layout is the page's own
// arrangement (the style sheet's); any other moves every control into the play field,
// each in its box of shares (the style sheet turns shares into pixels with the field's
// size, taken from the viewport, so it follows every change of the screen by itself), or
// hides it.
import { UNITS } from './layouts.js';

export class Arrangement {
  // doc: the page's document; field: the element that holds placed controls.
  constructor(doc, field) {
    this.doc = doc;
    this.field = field;
    this.layout = null;
    this.units = UNITS.map((u) => {
      const element = doc.querySelector(u.selector);
      return { ...u, element, home: element.parentNode, next: element.nextSibling };
    });
  }

  element(key) { return this.units.find((u) => u.key === key).element; }

  // Shows a layout (null: the standard one). ghosts: hidden controls stay drawn, faint
  // (the editor shows them so that they can be shown again).
  apply(layout, { ghosts = false } = {}) {
    this.layout = layout;
    const body = this.doc.body;
    body.classList.toggle('placed', layout !== null);
    const face = this.element('face');
    if (layout === null) {
      face.removeAttribute('data-set');
      // Back where the page has them, in their order.
      for (const u of [...this.units].reverse()) {
        const e = u.element;
        e.hidden = false;
        e.classList.remove('ghost');
        e.removeAttribute('data-unit');
        for (const name of ['--x', '--y', '--w', '--h']) e.style.removeProperty(name);
        if (e.parentNode !== u.home) u.home.insertBefore(e, u.next && u.next.parentNode === u.home ? u.next : null);
      }
      this._groups(false);
      return;
    }
    face.dataset.set = layout.face === 'ab' ? 'ab' : 'abxy';
    for (const u of this.units) {
      const e = u.element;
      const b = layout.units[u.key] || { hidden: true };
      if (e.parentNode !== this.field) this.field.appendChild(e);
      e.dataset.unit = u.key;
      e.classList.toggle('square', Boolean(u.square));
      e.classList.toggle('ghost', Boolean(b.hidden) && ghosts);
      e.hidden = Boolean(b.hidden) && !ghosts;
      if (!b.hidden) {
        e.style.setProperty('--x', String(b.x));
        e.style.setProperty('--y', String(b.y));
        e.style.setProperty('--w', String(b.w));
        e.style.setProperty('--h', String(b.h));
      }
    }
    this._groups(true);
  }

  // Placed alone, Back, Guide and Start are each a group of their own (in the standard
  // layout a thumb slides between them).
  _groups(alone) {
    for (const key of ['back', 'guide', 'start']) {
      const e = this.element(key);
      if (alone) e.setAttribute('data-group', '');
      else e.removeAttribute('data-group');
    }
  }

  // The layout drawn now, as shares of the field: for the standard arrangement, each
  // control's box as drawn (a stick's as its base at rest).
  measure() {
    if (this.layout !== null) return this.layout;
    const f = this.field.getBoundingClientRect();
    const units = {};
    for (const u of this.units) {
      const target = u.key.endsWith('stick') ? u.element.querySelector('.stick-base') : u.element;
      const r = target.getBoundingClientRect();
      units[u.key] = {
        x: Math.max(0, (r.left - f.left) / f.width),
        y: Math.max(0, (r.top - f.top) / f.height),
        w: Math.min(1, r.width / f.width),
        h: Math.min(1, r.height / f.height),
      };
    }
    return { face: 'abxy', units };
  }
}
