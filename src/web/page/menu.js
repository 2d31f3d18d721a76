// The page's settings panel, opened from the top row. Every setting is one entry in one
// list (main.js builds it; another part of the page adds its own with add()), drawn in its
// section in the order added:
//   { section, id, label, kind: 'switch', get(): bool, set(bool) }
//   { section, id, label, kind: 'choice', options: [[value, label], …], get(), set(value) }
//   { section, id, label, kind: 'range', min, max, step, format(value), get(), set(value) }
//   { section, id, label, kind: 'action', run() }
//   { section, id, label, kind: 'custom', build(document): an element }
// An entry may have shown(): false leaves it out (a switch the phone cannot use).

export class Menu {
  // panel: the panel element (its list goes into [data-menu-list]); opener: the button
  // that opens it; closer: the button that closes it; onOpen(): after it has opened.
  constructor({ panel, opener, closer, onOpen = () => {} }) {
    this.panel = panel;
    this.list = panel.querySelector('[data-menu-list]');
    this.opener = opener;
    this.entries = [];
    this.onOpen = onOpen;
    opener.addEventListener('click', () => this.open());
    closer.addEventListener('click', () => this.close());
    panel.ownerDocument.addEventListener('keydown', (event) => {
      if (event.key === 'Escape' && !panel.hidden) this.close();
    });
  }

  add(entry) {
    this.entries.push(entry);
    if (!this.panel.hidden) this.render();
  }

  get isOpen() { return !this.panel.hidden; }

  open() {
    this.render();
    this.panel.hidden = false;
    this.opener.setAttribute('aria-expanded', 'true');
    this.onOpen();
    const first = this.panel.querySelector('button, input');
    if (first) first.focus({ preventScroll: true });
  }

  close() {
    if (this.panel.hidden) return;
    this.panel.hidden = true;
    this.opener.setAttribute('aria-expanded', 'false');
    this.opener.focus({ preventScroll: true });
  }

  // Draws every entry with its current value.
  render() {
    const doc = this.panel.ownerDocument;
    this.list.replaceChildren();
    const sections = new Map();
    for (const entry of this.entries) {
      if (entry.shown && !entry.shown()) continue;
      if (!sections.has(entry.section)) {
        const section = doc.createElement('section');
        const title = doc.createElement('h2');
        title.textContent = entry.section;
        section.append(title);
        sections.set(entry.section, section);
        this.list.append(section);
      }
      sections.get(entry.section).append(this._row(doc, entry));
    }
  }

  _row(doc, entry) {
    const row = doc.createElement('div');
    row.className = `row ${entry.kind}`;
    row.dataset.setting = entry.id;
    const label = doc.createElement('span');
    label.className = 'label';
    label.id = `setting-${entry.id}`;
    label.textContent = entry.label;
    switch (entry.kind) {
      case 'switch': {
        const button = doc.createElement('button');
        button.type = 'button';
        button.setAttribute('role', 'switch');
        button.setAttribute('aria-labelledby', label.id);
        const show = () => button.setAttribute('aria-checked', String(Boolean(entry.get())));
        show();
        button.addEventListener('click', () => { entry.set(!entry.get()); show(); });
        row.append(label, button);
        break;
      }
      case 'choice': {
        const group = doc.createElement('div');
        group.className = 'choices';
        group.setAttribute('role', 'radiogroup');
        group.setAttribute('aria-labelledby', label.id);
        const buttons = entry.options.map(([value, text]) => {
          const b = doc.createElement('button');
          b.type = 'button';
          b.setAttribute('role', 'radio');
          b.textContent = text;
          b.dataset.value = String(value);
          b.addEventListener('click', () => { entry.set(value); show(); });
          return b;
        });
        const show = () => { for (const b of buttons) b.setAttribute('aria-checked', String(b.dataset.value === String(entry.get()))); };
        show();
        group.append(...buttons);
        row.append(label, group);
        break;
      }
      case 'range': {
        const input = doc.createElement('input');
        input.type = 'range';
        input.min = String(entry.min);
        input.max = String(entry.max);
        input.step = String(entry.step);
        input.value = String(entry.get());
        input.setAttribute('aria-labelledby', label.id);
        const output = doc.createElement('output');
        const show = () => { output.textContent = entry.format ? entry.format(entry.get()) : String(entry.get()); };
        show();
        input.addEventListener('input', () => { entry.set(Number(input.value)); show(); });
        label.append(output);
        row.append(label, input);
        break;
      }
      case 'action': {
        const button = doc.createElement('button');
        button.type = 'button';
        button.className = 'action';
        button.textContent = entry.label;
        button.addEventListener('click', () => entry.run());
        row.append(button);
        break;
      }
      case 'custom':
        row.append(entry.build(doc));
        break;
      default: break;
    }
    return row;
  }
}
