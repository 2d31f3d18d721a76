// What is wrong with the controller page's layout as it is drawn now; run inside the page
// (phone.eval(layoutProblems, limits)). Every control a thumb can touch is a target: no two
// overlap (round ones as circles), none is smaller than the least target size, each lies
// inside the safe areas and clear of the screen's outer edges, and every text is legible
// against what is behind it.
export function layoutProblems({ minTarget, edgeGuard, minContrast, minFont }) {
  const problems = [];
  const width = window.innerWidth;
  const height = window.innerHeight;
  const root = getComputedStyle(document.documentElement);
  const safe = Object.fromEntries(['top', 'right', 'bottom', 'left']
    .map((side) => [side, Number.parseFloat(root.getPropertyValue(`--safe-${side}`)) || 0]));

  const shown = (element) => {
    if (element.closest('[hidden]')) return false;
    const r = element.getBoundingClientRect();
    if (r.width === 0 || r.height === 0) return false;
    for (let e = element; e; e = e.parentElement) {
      const style = getComputedStyle(e);
      if (style.display === 'none' || style.visibility === 'hidden' || Number(style.opacity) === 0) return false;
    }
    return true;
  };
  const name = (element) => element.getAttribute('aria-label') || element.id || element.textContent.trim() || element.className;
  const shape = (element) => {
    const r = element.getBoundingClientRect();
    const corner = getComputedStyle(element).borderTopLeftRadius;
    const radius = (Number.parseFloat(corner) || 0) * (corner.endsWith('%') ? r.width / 100 : 1);
    const round = Math.abs(r.width - r.height) < 1 && radius >= r.width / 2 - 1;
    return { name: name(element), r, round, cx: r.left + r.width / 2, cy: r.top + r.height / 2, radius: r.width / 2 };
  };

  const targets = [...document.querySelectorAll('[data-button], [data-trigger], [role="tab"], #menu-open, #mouse-left, #mouse-right, #sensitivity')]
    .filter(shown).map(shape);
  // The sticks' bases at rest are drawn controls too: nothing may sit on them.
  const bases = [...document.querySelectorAll('.stick-base')].filter(shown).map(shape);

  for (const t of targets) {
    if (t.r.width < minTarget - 0.5 || t.r.height < minTarget - 0.5) {
      problems.push(`${t.name}: ${t.r.width.toFixed(1)}×${t.r.height.toFixed(1)} px, under ${minTarget}`);
    }
  }
  for (const t of [...targets, ...bases]) {
    const left = Math.max(safe.left, edgeGuard);
    const right = width - Math.max(safe.right, edgeGuard);
    if (t.r.left < left - 0.5 || t.r.right > right + 0.5 || t.r.top < safe.top - 0.5 || t.r.bottom > height - safe.bottom + 0.5) {
      problems.push(`${t.name}: outside the safe area or too near an edge (${t.r.left.toFixed(1)}, ${t.r.top.toFixed(1)}, ${t.r.right.toFixed(1)}, ${t.r.bottom.toFixed(1)})`);
    }
  }

  const overlap = (a, b) => {
    if (a.round && b.round) return Math.hypot(a.cx - b.cx, a.cy - b.cy) < a.radius + b.radius - 1;
    if (a.round || b.round) {
      const [c, s] = a.round ? [a, b] : [b, a];
      const x = Math.max(s.r.left, Math.min(c.cx, s.r.right));
      const y = Math.max(s.r.top, Math.min(c.cy, s.r.bottom));
      return Math.hypot(c.cx - x, c.cy - y) < c.radius - 1;
    }
    const w = Math.min(a.r.right, b.r.right) - Math.max(a.r.left, b.r.left);
    const h = Math.min(a.r.bottom, b.r.bottom) - Math.max(a.r.top, b.r.top);
    return w > 1 && h > 1;
  };
  const all = [...targets, ...bases];
  for (let i = 0; i < all.length; i += 1) {
    for (let j = i + 1; j < all.length; j += 1) {
      if (overlap(all[i], all[j])) problems.push(`${all[i].name} overlaps ${all[j].name}`);
    }
  }

  // Text: its colour against the first solid background behind it.
  const rgba = (text) => {
    const n = (text.match(/[\d.]+/g) || []).map(Number);
    if (text.startsWith('color(')) return [n[0] * 255, n[1] * 255, n[2] * 255, n.length > 3 ? n[3] : 1];
    return [n[0], n[1], n[2], n.length > 3 ? n[3] : 1];
  };
  const luminance = ([r, g, b]) => {
    const c = [r, g, b].map((v) => {
      const s = v / 255;
      return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
  };
  const behind = (element) => {
    const layers = [];
    for (let e = element; e; e = e.parentElement) {
      const colour = rgba(getComputedStyle(e).backgroundColor);
      if (colour[3] > 0) layers.push(colour);
      if (colour[3] >= 1) break;
    }
    let result = [10, 15, 28];
    for (const [r, g, b, a] of layers.reverse()) result = [r * a + result[0] * (1 - a), g * a + result[1] * (1 - a), b * a + result[2] * (1 - a)];
    return result;
  };
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const element = node.parentElement;
    if (!node.textContent.trim() || !shown(element)) continue;
    const style = getComputedStyle(element);
    const [r, g, b, a] = rgba(style.color);
    const back = behind(element);
    const fore = [r * a + back[0] * (1 - a), g * a + back[1] * (1 - a), b * a + back[2] * (1 - a)];
    const [hi, lo] = [luminance(fore), luminance(back)].sort((x, y) => y - x);
    const contrast = (hi + 0.05) / (lo + 0.05);
    const text = node.textContent.trim().slice(0, 24);
    if (contrast < minContrast) problems.push(`"${text}": contrast ${contrast.toFixed(2)}:1`);
    if (Number.parseFloat(style.fontSize) < minFont) problems.push(`"${text}": ${style.fontSize}`);
  }
  return problems;
}
