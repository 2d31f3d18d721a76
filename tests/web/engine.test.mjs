// The controller page played in one engine (CORVANE_ENGINE: chromium, firefox or webkit)
// against the real headless program: what reaches the simulated bus and SendInput.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import WebSocket from 'ws';
import { BUTTON, Corvane, MOUSE, sleep, waitFor } from './harness.mjs';
import { boxOf, errorsOf, launchEngine, setHidden, tap, text, waitForNumber } from './engines.mjs';
import { layoutProblems } from './layout.mjs';

const engineName = process.env.CORVANE_ENGINE || 'chromium';
let corvane;
let engine;
let phone;

before(async () => {
  corvane = await new Corvane().start();
  engine = await launchEngine(engineName);
  phone = await engine.open(corvane.url, { width: 915, height: 412 });
  await phone.eval(`window.corvaneLayoutProblems = ${layoutProblems}`);
});

after(async () => {
  await phone?.close();
  await engine?.close();
  await corvane?.close();
});

const report = async (what, check, timeoutMs) => {
  try {
    return await waitFor(what, () => {
      const last = corvane.lastReport();
      return last && check(last) ? last : null;
    }, timeoutMs);
  } catch (error) {
    throw new Error(`${engineName}: ${error.message}; last report ${JSON.stringify(corvane.lastReport(), (k, v) => (typeof v === 'bigint' ? undefined : v))}`);
  }
};
const shown = (selector) => phone.eval((sel) => {
  const element = document.querySelector(sel);
  return !!element && !element.hidden && getComputedStyle(element).display !== 'none';
}, selector);

test('loads with no error and connects as player 1', async () => {
  await waitForNumber(phone, 1);
  assert.equal(await shown('#veil'), false);
  assert.deepEqual(await errorsOf(phone), []);
});

test('at every phone size nothing overlaps, targets are 44 px, clear of the edges and the safe areas, text legible', async () => {
  const sizes = [[640, 320], [740, 360], [844, 330], [844, 390], [915, 412], [932, 430]];
  // No insets (most Android phones), and an iPhone's notch and home indicator.
  const insets = [{}, { left: 47, right: 47, bottom: 21 }];
  const problems = [];
  for (const mode of ['pad', 'touchpad']) {
    await phone.eval((m) => {
      document.body.dataset.mode = m;
      document.getElementById('pad').hidden = m !== 'pad';
      document.getElementById('touchpad').hidden = m !== 'touchpad';
    }, mode);
    for (const [width, height] of sizes) {
      await phone.resize(width, height);
      for (const inset of insets) {
        const found = await phone.eval((i, limits) => {
          for (const side of ['left', 'right', 'bottom']) document.documentElement.style.setProperty(`--safe-${side}`, `${i[side] || 0}px`);
          return window.corvaneLayoutProblems(limits);
        }, inset, { minTarget: 44, edgeGuard: 20, minContrast: 4.5, minFont: 13 });
        problems.push(...found.map((p) => `${mode} ${width}×${height}${inset.left ? ' with insets' : ''}: ${p}`));
      }
    }
  }
  await phone.eval(() => {
    for (const side of ['left', 'right', 'bottom']) document.documentElement.style.removeProperty(`--safe-${side}`);
    document.body.dataset.mode = 'pad';
    document.getElementById('pad').hidden = false;
    document.getElementById('touchpad').hidden = true;
  });
  await phone.resize(915, 412);
  assert.deepEqual(problems, []);
});

test('a mouse plays too; a long press on the mode switch does nothing', async () => {
  const tab = await boxOf(phone, '#mode-touchpad');
  await phone.mouse.down(tab.x, tab.y);
  await sleep(800);
  await phone.mouse.up();
  const a = await boxOf(phone, '.face .a');
  await phone.mouse.down(a.x, a.y);
  await report('A by the mouse', (r) => r.buttons === BUTTON.a);
  await phone.mouse.up();
  await report('A let go', (r) => r.buttons === 0);
});

test('one finger holds A; two fingers hold two buttons, each lets go of its own; the screen is kept on', async () => {
  const a = await boxOf(phone, '.face .a');
  const rb = await boxOf(phone, '[data-button="rb"]');
  await phone.fingers.down(1, a.x, a.y);
  await report('A', (r) => r.buttons === BUTTON.a);
  await phone.fingers.up(1);
  await report('A let go', (r) => r.buttons === 0);
  await phone.fingers.down(1, a.x, a.y);
  await phone.fingers.down(2, rb.x, rb.y);
  await report('A and RB', (r) => r.buttons === (BUTTON.a | BUTTON.rb));
  await phone.fingers.up(1);
  await report('RB alone', (r) => r.buttons === BUTTON.rb);
  await phone.fingers.up(2);
  await report('nothing', (r) => r.buttons === 0);
  // No wake lock on a plain http page: the little video plays from the first touch on.
  await waitFor('the keep-awake video playing', () => phone.eval(() => {
    const video = document.getElementById('awake');
    return !video.paused && video.muted && video.currentSrc !== '';
  }));
});

test('a stick is centred where the thumb lands: full at the base radius, neutral back at the landing point', async () => {
  const base = await boxOf(phone, '[data-stick="l"] .stick-base');
  const land = { x: base.x + 25, y: base.y + 15 }; // well off the drawn centre
  await phone.fingers.down(1, land.x, land.y);
  const drawn = await boxOf(phone, '[data-stick="l"] .stick-base');
  assert.ok(Math.abs(drawn.x - land.x) < 1.5 && Math.abs(drawn.y - land.y) < 1.5, 'the base is drawn where the thumb landed');
  await phone.fingers.move(1, land.x + base.width / 2 + 2, land.y, 3); // whole pixels in some engines
  await report('full right', (r) => r.lx === 32767 && r.ly === 0);
  await phone.fingers.move(1, land.x, land.y, 3);
  await report('centred under the resting thumb', (r) => r.lx === 0 && r.ly === 0);
  await phone.fingers.move(1, land.x, land.y - base.height, 3);
  await report('full up', (r) => r.lx === 0 && r.ly === 32767);
  await phone.fingers.up(1);
  await report('neutral', (r) => r.lx === 0 && r.ly === 0);
  const rest = await boxOf(phone, '[data-stick="l"] .stick-base');
  assert.ok(Math.abs(rest.x - base.x) < 1.5 && Math.abs(rest.y - base.y) < 1.5, 'the base returns when the thumb lifts');
});

test('a thumb landing 6 px from its zone\'s edge gets the whole ring and full deflection towards that edge', async () => {
  const zone = await boxOf(phone, '[data-stick="l"]');
  const base = await boxOf(phone, '[data-stick="l"] .stick-base');
  const y = Math.round(base.y); // whole pixels, as some engines give them
  await phone.fingers.down(1, Math.round(zone.left + 6), y);
  const drawn = await boxOf(phone, '[data-stick="l"] .stick-base');
  assert.ok(drawn.left >= zone.left - 0.5, `the ring is whole: ${drawn.left} against the zone at ${zone.left}`);
  await phone.fingers.move(1, Math.round(zone.left - 4), y, 2); // into the edge guard, still on the screen
  await report('full left', (r) => r.lx === -32767 && r.ly === 0);
  await phone.fingers.up(1);
  await report('neutral', (r) => r.lx === 0);
});

test('sliding from A to B holds A until B is held, and never nothing on the way', async () => {
  const a = await boxOf(phone, '.face .a');
  const b = await boxOf(phone, '.face .b');
  const from = corvane.reports().length;
  await phone.fingers.down(1, a.x, a.y);
  await report('A', (r) => r.buttons === BUTTON.a);
  await phone.fingers.move(1, b.x, b.y, 12);
  await report('B', (r) => r.buttons === BUTTON.b);
  await phone.fingers.up(1);
  await report('let go', (r) => r.buttons === 0);
  const seen = corvane.reports().slice(from).map((r) => r.buttons & (BUTTON.a | BUTTON.b));
  const held = seen.slice(seen.indexOf(BUTTON.a), seen.lastIndexOf(BUTTON.b) + 1);
  assert.ok(held.includes(BUTTON.a | BUTTON.b), `A and B together on the way: ${seen.join(' ')}`);
  assert.ok(held.every((v) => v !== 0), `never nothing: ${seen.join(' ')}`);
  assert.ok(held.indexOf(BUTTON.b) > held.lastIndexOf(BUTTON.a), `A held until B is: ${seen.join(' ')}`);
  // The cluster's middle holds too: no dead centre.
  const face = await boxOf(phone, '.face');
  await phone.fingers.down(2, face.x, face.y);
  await report('the middle holds', (r) => r.buttons !== 0);
  await phone.fingers.up(2);
  await report('nothing', (r) => r.buttons === 0);
});

test('the touchpad moves the pointer; the tabs switch by a tap', async () => {
  const tab = await boxOf(phone, '#mode-touchpad');
  await tap(phone, 1, tab.x, tab.y);
  await waitFor('touchpad mode', () => shown('#surface'));
  const surface = await boxOf(phone, '#surface');
  const seen = corvane.mouseRecords().length;
  await phone.fingers.down(1, surface.x, surface.y);
  await phone.fingers.move(1, surface.x + 40, surface.y, 4);
  await phone.fingers.up(1);
  await waitFor('60 px right', () => corvane.mouseRecords().slice(seen)
    .filter((r) => r.flags & MOUSE.move).reduce((sum, r) => sum + r.dx, 0) === 60);
  // A tap is a left click, a two-finger tap a right click.
  const clicks = () => corvane.mouseRecords().slice(seen).filter((r) => r.flags & (MOUSE.leftDown | MOUSE.leftUp | MOUSE.rightDown | MOUSE.rightUp))
    .map((r) => (r.flags & MOUSE.leftDown ? 'L↓' : r.flags & MOUSE.leftUp ? 'L↑' : r.flags & MOUSE.rightDown ? 'R↓' : 'R↑'));
  assert.deepEqual(clicks(), []);
  await tap(phone, 1, surface.x, surface.y);
  await waitFor('a left click', () => clicks().join(' ') === 'L↓ L↑');
  await sleep(400); // not a tap-and-drag
  await phone.fingers.down(1, surface.x, surface.y);
  await phone.fingers.down(2, surface.x + 50, surface.y);
  await phone.fingers.up(1);
  await phone.fingers.up(2);
  await waitFor('a right click', () => clicks().join(' ') === 'L↓ L↑ R↓ R↑');
  const back = await boxOf(phone, '#mode-pad');
  await tap(phone, 2, back.x, back.y);
  await waitFor('controller mode', () => shown('#pad'));
});

test('the page hidden lets go of everything and stays connected', async () => {
  const lb = await boxOf(phone, '[data-button="lb"]');
  await phone.fingers.down(1, lb.x, lb.y);
  await report('LB', (r) => r.buttons === BUTTON.lb);
  await setHidden(phone, true);
  await report('neutral', (r) => r.buttons === 0);
  await phone.fingers.cancel();
  await setHidden(phone, false);
  assert.equal(corvane.calls('vigem_target_remove').length, 0);
});

test('turning the phone lets go and centres; upright, the pad takes no touch', async () => {
  const a = await boxOf(phone, '.face .a');
  const base = await boxOf(phone, '[data-stick="l"] .stick-base');
  await phone.fingers.down(1, a.x, a.y);
  await phone.fingers.down(2, base.x, base.y);
  await phone.fingers.move(2, base.x + base.width, base.y, 2);
  await report('A and the stick', (r) => r.buttons === BUTTON.a && r.lx === 32767);
  await phone.resize(412, 915);
  await report('neutral', (r) => r.buttons === 0 && r.lx === 0);
  assert.equal(await shown('.turn'), true);
  // The fingers still down move on the new screen: nothing comes back.
  await phone.fingers.move(2, base.x + base.width + 1, base.y);
  await phone.fingers.cancel();
  await tap(phone, 3, 200, 600); // upright: covered
  await phone.resize(915, 412);
  const b = await boxOf(phone, '.face .b');
  await phone.fingers.down(4, b.x, b.y);
  await report('B alone', (r) => r.buttons === BUTTON.b);
  assert.equal(corvane.lastReport().lx, 0);
  await phone.fingers.up(4);
  await report('nothing', (r) => r.buttons === 0);
});

// The settings panel's entries are ordinary buttons: clicked as a keyboard or screen
// reader would, the same in every engine.
const clickIn = (selector, name) => phone.eval((sel, n) => {
  const button = [...document.querySelectorAll(sel)].find((e) => e.textContent.trim() === n || e.getAttribute('aria-label') === n);
  if (!button) throw new Error(`no ${n}`);
  button.click();
}, selector, name);
const inMenu = async (name) => {
  await clickIn('#menu-open', 'Settings');
  await clickIn('#menu button', name);
};
const closeMenu = () => clickIn('#menu-close', 'Done');

test('each preset loads at every phone size without overlap, every target 44 px and clear of the edges', async () => {
  const sizes = [[640, 320], [740, 360], [844, 330], [844, 390], [915, 412], [932, 430]];
  const problems = [];
  for (const preset of ['Racing', 'Fighting', 'Twin-stick', 'Retro']) {
    await inMenu(preset);
    await closeMenu();
    for (const [width, height] of sizes) {
      await phone.resize(width, height);
      for (const inset of [{}, { left: 47, right: 47, bottom: 21 }]) {
        const found = await phone.eval((i, limits) => {
          for (const side of ['left', 'right', 'bottom']) document.documentElement.style.setProperty(`--safe-${side}`, `${i[side] || 0}px`);
          return window.corvaneLayoutProblems(limits);
        }, inset, { minTarget: 44, edgeGuard: 20, minContrast: 4.5, minFont: 13 });
        problems.push(...found.map((p) => `${preset} ${width}×${height}${inset.left ? ' with insets' : ''}: ${p}`));
      }
    }
  }
  await phone.eval(() => { for (const side of ['left', 'right', 'bottom']) document.documentElement.style.removeProperty(`--safe-${side}`); });
  await phone.resize(915, 412);
  // A preset plays: Retro's A sits where it is drawn.
  const a = await boxOf(phone, '.face .a');
  await phone.fingers.down(1, a.x, a.y);
  await report('A in Retro', (r) => r.buttons === BUTTON.a);
  await phone.fingers.up(1);
  await report('nothing', (r) => r.buttons === 0);
  await inMenu('Standard');
  await closeMenu();
  assert.deepEqual(problems, []);
});

test('the layout editor: move with snapping, resize by the handle and by a pinch, hide, undo, cancel, save; a reload and a link give the same layout', async () => {
  const near = (got, want, what) => assert.ok(Math.abs(got - want) <= 1.5, `${what}: ${got}, not ${want}`);
  const shape = () => phone.eval(() => Object.fromEntries(['[data-dpad]', '.face', '[data-button="ls"]'].map((sel) => {
    const e = document.querySelector(sel);
    const r = e.getBoundingClientRect();
    return [sel, { left: r.left, top: r.top, width: r.width, hidden: e.hidden || r.width === 0 }];
  })));
  const standard = await shape();

  // Cancel leaves it as it was.
  await inMenu('Edit layout');
  const d0 = await boxOf(phone, '[data-dpad]');
  await phone.fingers.down(1, d0.x, d0.y);
  await phone.fingers.move(1, d0.x + 30, d0.y, 3);
  await phone.fingers.up(1);
  await clickIn('#editor button', 'Cancel');
  assert.deepEqual(await shape(), standard);

  await inMenu('Edit layout');
  // Move the D-pad towards the right stick, stopping 4 px short of the gap beside it: it snaps.
  const dpad = await boxOf(phone, '[data-dpad]');
  const stick = await boxOf(phone, '[data-stick="r"] .stick-base');
  const dx = Math.round(stick.left - 8 - dpad.width - dpad.left - 4);
  await phone.fingers.down(1, dpad.x, dpad.y);
  await phone.fingers.move(1, dpad.x + dx, dpad.y, 6);
  await phone.fingers.up(1);
  const moved = await boxOf(phone, '[data-dpad]');
  near(moved.left + moved.width, stick.left - 8, 'snapped beside the right stick');
  near(moved.top, dpad.top, 'the same height');
  // Another control is never covered: dragged onto the right stick, the D-pad stops short.
  await phone.fingers.down(1, moved.x, moved.y);
  await phone.fingers.move(1, moved.x + 80, moved.y, 4);
  await phone.fingers.up(1);
  near((await boxOf(phone, '[data-dpad]')).left, moved.left, 'stopped at the right stick');
  // The corner handle shrinks it (it is the selected control).
  const handle = await boxOf(phone, '#edit-handle');
  await phone.fingers.down(1, handle.x, handle.y);
  await phone.fingers.move(1, handle.x - 14, handle.y - 14, 3);
  await phone.fingers.up(1);
  const resized = await boxOf(phone, '[data-dpad]');
  assert.ok(resized.width < moved.width - 6 && resized.width >= 134 - 0.5, `resized to ${resized.width}`);
  // A pinch shrinks the face buttons, no smaller than their least size.
  const face = await boxOf(phone, '.face');
  await phone.fingers.down(1, face.x - 40, face.y);
  await phone.fingers.down(2, face.x + 40, face.y);
  await phone.fingers.move(1, face.x - 20, face.y, 3);
  await phone.fingers.move(2, face.x + 20, face.y, 3);
  await phone.fingers.up(1);
  await phone.fingers.up(2);
  near((await boxOf(phone, '.face')).width, 124, 'the face buttons at their least size');
  // Hide LS; Undo shows it again; hidden again for the save.
  const ls = await boxOf(phone, '[data-button="ls"]');
  await tap(phone, 1, ls.x, ls.y);
  await clickIn('#editor button', 'Hide');
  assert.equal(await phone.eval(() => document.querySelector('[data-button="ls"]').classList.contains('ghost')), true);
  await clickIn('#editor button', 'Undo');
  assert.equal(await phone.eval(() => document.querySelector('[data-button="ls"]').classList.contains('ghost')), false);
  await tap(phone, 1, ls.x, ls.y);
  await clickIn('#editor button', 'Hide');
  await clickIn('#editor button', 'Save');
  const saved = await shape();
  assert.equal(saved['[data-button="ls"]'].hidden, true);
  near(saved['[data-dpad]'].width, resized.width, 'the D-pad kept');
  assert.deepEqual(await phone.eval(() => window.corvaneLayoutProblems({ minTarget: 44, edgeGuard: 20, minContrast: 4.5, minFont: 13 })), []);
  // The saved layout plays: the D-pad where it now is.
  const up = await boxOf(phone, '.dpad .up');
  await phone.fingers.down(1, up.x, up.y);
  await report('up on the moved D-pad', (r) => r.buttons === BUTTON.du);
  await phone.fingers.up(1);
  await report('nothing', (r) => r.buttons === 0);

  // The link to copy to another phone.
  await clickIn('#menu-open', 'Settings');
  const link = await phone.eval(() => document.getElementById('layout-link').value);
  assert.match(link, /#layout=[A-Za-z0-9_-]{20,120}$/);
  await closeMenu();

  const same = async (what) => {
    const now = await shape();
    for (const sel of Object.keys(saved)) {
      assert.equal(now[sel].hidden, saved[sel].hidden, `${what}: ${sel} hidden`);
      if (!saved[sel].hidden) for (const k of ['left', 'top', 'width']) near(now[sel][k], saved[sel][k], `${what}: ${sel} ${k}`);
    }
  };
  await phone.goto('about:blank');
  await phone.goto(corvane.url);
  await waitForNumber(phone, 1, 15000);
  await phone.eval(`window.corvaneLayoutProblems = ${layoutProblems}`);
  await same('after a reload');

  // Back to the standard layout, then the link: its layout is used and kept.
  await inMenu('Standard');
  await closeMenu();
  assert.deepEqual(await shape(), standard);
  await phone.goto('about:blank');
  await phone.goto(link);
  await waitForNumber(phone, 1, 15000);
  await phone.eval(`window.corvaneLayoutProblems = ${layoutProblems}`);
  await same('from the link');
  assert.equal(await phone.eval(() => location.hash), '');
  await inMenu('Standard');
  await closeMenu();
});

async function appPlayer() {
  const ws = new WebSocket(`ws://127.0.0.1:${corvane.port}/`);
  const numbered = new Promise((resolve, reject) => {
    ws.on('message', (data) => resolve(JSON.parse(String(data)).number));
    ws.on('error', reject);
  });
  return { ws, number: await numbered };
}

test('a full Corvane covers the pad, says so (upright too), and the page joins by itself when a player leaves', async () => {
  await phone.goto('about:blank');
  await waitFor('the page gone', () => corvane.calls('vigem_target_remove').length >= 1);
  const apps = [];
  for (let i = 0; i < 4; i += 1) apps.push(await appPlayer());
  await phone.goto(corvane.url);
  await waitFor('the full server said', async () => (await text(phone, '#veil-title')) === 'Corvane is full — 4 players'
    && (await shown('#veil')));
  assert.match(await text(phone, '#veil-next'), /join by yourself/);
  await phone.resize(412, 915); // held upright, the phone still says what is wrong
  await waitFor('full, upright', async () => (await shown('.turn')) && (await text(phone, '#turn-status')) === 'Corvane is full — 4 players');
  await phone.resize(915, 412);
  apps[1].ws.close();
  await waitForNumber(phone, apps[1].number, 15000);
  assert.equal(await shown('#veil'), false);
  for (const app of apps) app.ws.close();
});

test('after a restart the page says it lost Corvane, then comes back by itself', async () => {
  const added = corvane.calls('vigem_target_add').length;
  assert.equal(await corvane.stop(), 0);
  await waitFor('the loss shown', async () => (await text(phone, '#veil-title')) === 'Lost connection' && (await shown('#veil')));
  await corvane.start(); // the same port
  await waitForNumber(phone, 1, 15000);
  assert.ok(corvane.calls('vigem_target_add').length > added);
  assert.deepEqual(await errorsOf(phone), []);
});

test('with --ask the QR address proves its key in this engine and plays; a stranger waits, and a No counts down', async () => {
  const asking = await new Corvane({ args: ['--ask'] }).start();
  try {
    await phone.goto(asking.browserAddress);
    await waitForNumber(phone, 1);
    await waitFor('the key gone from the address bar', async () => !(await phone.eval(() => location.hash)).includes('pair='));
    assert.ok(!asking.out.includes('wants to join'), 'the proof of the pairing key let it in');
    // A new device key and the typed address: a stranger, asked about.
    await phone.eval(() => localStorage.clear());
    await phone.goto(asking.url);
    await waitFor('the question', () => asking.out.includes('(in a browser) wants to join. Allow it? [y/n]'));
    await waitFor('the page to wait', async () => (await text(phone, '#status-text')) === 'Waiting for the PC to allow this phone…');
    asking.answer('n');
    const countdown = /^The PC said no\. You can ask again in (\d+) s\.$/;
    const seconds = async () => Number((countdown.exec(await text(phone, '#status-text')) || [])[1] || 0);
    await waitFor('the No', async () => (await seconds()) >= 58);
    const first = await seconds();
    await waitFor('the countdown to tick', async () => { const now = await seconds(); return now > 0 && now < first; });
    assert.match(await text(phone, '#veil-next'), countdown);
    assert.deepEqual(await errorsOf(phone), []);
  } finally {
    await asking.close();
  }
});
