// The controller page in Chromium, played with touches: what reaches the simulated bus.
import assert from 'node:assert/strict';
import { before, test } from 'node:test';
import { BUTTON, centreOf, MOUSE, onePhoneSuite, openPhone, sleep, waitFor, waitForPlayer } from './harness.mjs';

let corvane;
let phone;
const suite = onePhoneSuite();
before(async () => ({ corvane, phone } = await suite.ready));

const button = (name) => phone.page.getByRole('button', { name, exact: true });
const reportWith = async (what, check) => {
  try {
    return await waitFor(what, () => {
      const report = corvane.lastReport();
      return report && check(report) ? report : null;
    });
  } catch (error) {
    throw new Error(`${error.message}; last report ${JSON.stringify(corvane.lastReport(), (k, v) => (typeof v === 'bigint' ? undefined : v))}`);
  }
};

test('a touch on A holds A until the finger lifts', async () => {
  const a = await centreOf(button('A'));
  await phone.fingers.down(1, a.x, a.y);
  await reportWith('A held', (r) => r.buttons === BUTTON.a);
  await phone.fingers.up(1);
  await reportWith('A released', (r) => r.buttons === 0);
});

test('two fingers hold two buttons, each lets go of its own', async () => {
  const a = await centreOf(button('A'));
  const rb = await centreOf(button('RB'));
  await phone.fingers.down(1, a.x, a.y);
  await phone.fingers.down(2, rb.x, rb.y);
  await reportWith('A and RB', (r) => r.buttons === (BUTTON.a | BUTTON.rb));
  await phone.fingers.up(1);
  await reportWith('RB alone', (r) => r.buttons === BUTTON.rb);
  await phone.fingers.up(2);
  await reportWith('nothing', (r) => r.buttons === 0);
});

test('a finger sliding off a button lets go; on the D-pad it slides between directions and diagonals', async () => {
  const x = await centreOf(button('X'));
  await phone.fingers.down(1, x.x, x.y);
  await reportWith('X', (r) => r.buttons === BUTTON.x);
  await phone.fingers.move(1, x.x - 2.5 * x.box.width, x.y, 3); // off the face buttons
  await reportWith('X let go while the finger stays down', (r) => r.buttons === 0);
  await phone.fingers.up(1);

  const up = await centreOf(button('D-pad up'));
  const right = await centreOf(button('D-pad right'));
  await phone.fingers.down(3, up.x, up.y);
  await reportWith('up', (r) => r.buttons === BUTTON.du);
  await phone.fingers.move(3, right.x, up.y, 4); // the corner between up and right
  await reportWith('up-right', (r) => r.buttons === (BUTTON.du | BUTTON.dr));
  await phone.fingers.move(3, right.x, right.y, 4);
  await reportWith('right', (r) => r.buttons === BUTTON.dr);
  await phone.fingers.cancel(); // the system took the touches
  await reportWith('nothing after touchcancel', (r) => r.buttons === 0);
});

test('a stick is centred where the thumb lands: landing off the drawn centre gives nothing, and so does the screen edge', async () => {
  const base = await centreOf(phone.page.locator('[data-stick="l"] .stick-base'));
  const a = await centreOf(button('A'));
  const cases = [
    ['15 px off the drawn centre', base.x + 15, base.y],
    ['the screen\'s outer edge, where the back-swipe starts', 2, base.y],
  ];
  for (const [where, x, y] of cases) {
    await phone.fingers.down(1, x, y);
    await phone.fingers.move(1, x + 1, y); // a resting thumb
    await phone.fingers.down(2, a.x, a.y); // then A, to know the stick has been sent
    const r = await reportWith(`A, ${where}`, (rep) => rep.buttons === BUTTON.a);
    assert.deepEqual([r.lx, r.ly], [0, 0], where);
    await phone.fingers.up(2);
    await phone.fingers.up(1);
    await reportWith('nothing', (rep) => rep.buttons === 0 && rep.lx === 0);
  }
});

test('a stick\'s first move goes out within its touch event, not a frame later', async () => {
  const base = await centreOf(phone.page.locator('[data-stick="r"] .stick-base'));
  await phone.fingers.down(1, base.x, base.y);
  // Counted after the page's own handler, in the same dispatch of the same event.
  await phone.page.evaluate(() => {
    window.sentInMove = [];
    const send = WebSocket.prototype.send;
    let sent = 0;
    WebSocket.prototype.send = function counted(data) { sent += 1; return send.call(this, data); };
    window.addEventListener('touchmove', () => window.sentInMove.push(sent), { once: true });
  });
  await phone.cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ id: 1, x: base.x + base.box.width, y: base.y }] });
  phone.fingers.points.set(1, { x: base.x + base.box.width, y: base.y });
  await waitFor('the move seen', () => phone.page.evaluate(() => window.sentInMove.length === 1));
  assert.deepEqual(await phone.page.evaluate(() => window.sentInMove), [1]);
  await reportWith('full right', (r) => r.rx === 32767);
  await phone.fingers.up(1);
  await reportWith('centred', (r) => r.rx === 0);
});

test('a tap on a trigger pulls it fully wherever it lands; sliding towards the middle eases it off', async () => {
  const rt = phone.page.getByRole('slider', { name: 'RT', exact: true });
  const box = (await centreOf(rt)).box;
  const y = box.y + box.height / 2;
  for (const [where, x] of [['centre', box.x + box.width / 2], ['label', box.x + box.width - 24], ['inner quarter', box.x + box.width / 8]]) {
    await phone.fingers.down(1, x, y);
    await reportWith(`full pull at the ${where}`, (r) => r.rt === 255);
    await phone.fingers.up(1);
    await reportWith('released', (r) => r.rt === 0);
  }
  // Analog: land, then slide half the trigger's width towards the middle of the screen.
  const right = await centreOf(phone.page.locator('[data-stick="r"] .stick-base'));
  await phone.fingers.down(1, box.x + box.width - 10, y);
  await phone.fingers.down(2, right.x, right.y);
  await phone.fingers.move(2, right.x, right.y + right.box.height, 3);
  await phone.fingers.move(1, box.x + box.width / 2 - 13, y, 3);
  await reportWith('half a pull and the right stick down', (r) => r.rt > 110 && r.rt < 145 && r.ry === -32767 && r.lx === 0);
  await phone.fingers.up(1);
  await phone.fingers.up(2);
  await reportWith('all let go', (r) => r.rt === 0 && r.ry === 0);
});

test('the mode switch needs a deliberate tap: a long press does nothing', async () => {
  const tab = await centreOf(phone.page.getByRole('tab', { name: 'Touchpad' }));
  await phone.fingers.down(1, tab.x, tab.y);
  await sleep(800);
  await phone.fingers.up(1);
  const a = await centreOf(button('A')); // still the pad: A plays
  await phone.fingers.down(2, a.x, a.y);
  await reportWith('A after the long press', (r) => r.buttons === BUTTON.a);
  await phone.fingers.up(2);
  assert.equal(await phone.page.locator('#pad').isVisible(), true);
  await phone.fingers.down(3, tab.x, tab.y);
  await phone.fingers.up(3);
  await waitFor('the touchpad', () => phone.page.locator('#surface').isVisible());
  const back = await centreOf(phone.page.getByRole('tab', { name: 'Controller' }));
  await phone.fingers.down(4, back.x, back.y);
  await phone.fingers.up(4);
  await waitFor('the pad again', () => phone.page.locator('#pad').isVisible());
});

// In full screen a touchstart may not be cancelable, and then the browser follows each tap
// with its mouse echo (mousedown, mouseup, click at the same spot): sent here as the
// browser sends it, right after the touch.
test('in full screen each tap is one press: the mouse echo of a touch never counts', async () => {
  const full = await openPhone(suite.browser, corvane.url, { fullscreen: true });
  try {
    await waitForPlayer(full, 2);
    const target = corvane.calls('vigem_target_add').at(-1).target;
    const a = await centreOf(full.page.getByRole('button', { name: 'A', exact: true }));
    const presses = () => corvane.reports().filter((r) => r.target === target)
      .reduce((n, r, i, all) => n + (r.buttons & BUTTON.a && !(i > 0 && all[i - 1].buttons & BUTTON.a) ? 1 : 0), 0);
    const tapWithEcho = async (fingers, id, x, y) => {
      await fingers.down(id, x, y);
      await fingers.up(id);
      for (const type of ['mousePressed', 'mouseReleased']) {
        await full.cdp.send('Input.dispatchMouseEvent', { type, x, y, button: 'left', buttons: type === 'mousePressed' ? 1 : 0, clickCount: 1 });
      }
    };
    for (let i = 0; i < 3; i += 1) await tapWithEcho(full.fingers, 1, a.x, a.y);
    await waitFor('full screen', () => full.page.evaluate(() => document.fullscreenElement !== null));
    // The marker: B, pressed after the taps and their echoes.
    const b = await centreOf(full.page.getByRole('button', { name: 'B', exact: true }));
    await full.fingers.down(2, b.x, b.y);
    await waitFor('B', () => corvane.lastReport(target)?.buttons === BUTTON.b);
    assert.equal(presses(), 3);
    await full.fingers.up(2);

    const tab = await centreOf(full.page.getByRole('tab', { name: 'Touchpad' }));
    await full.fingers.down(5, tab.x, tab.y);
    await full.fingers.up(5);
    await waitFor('the touchpad', () => full.page.locator('#surface').isVisible());
    const left = await centreOf(full.page.getByRole('button', { name: 'Left mouse button' }));
    const seen = corvane.mouseRecords().length;
    for (let i = 0; i < 2; i += 1) await tapWithEcho(full.fingers, 3, left.x, left.y);
    const right = await centreOf(full.page.getByRole('button', { name: 'Right mouse button' }));
    await full.fingers.down(4, right.x, right.y);
    await full.fingers.up(4);
    await waitFor('the right click', () => corvane.mouseRecords().slice(seen).some((r) => r.flags & MOUSE.rightUp));
    assert.equal(corvane.mouseRecords().slice(seen).filter((r) => r.flags & MOUSE.leftDown).length, 2);
    assert.deepEqual(full.errors, []);
  } finally {
    const removed = corvane.calls('vigem_target_remove').length;
    await full.context.close();
    await waitFor('its pad removed', () => corvane.calls('vigem_target_remove').length > removed);
  }
});

test('the page hidden while a button is held sends the neutral state and stays connected', async () => {
  const removed = corvane.calls('vigem_target_remove').length;
  const lb = await centreOf(button('LB'));
  const start = await centreOf(button('Start'));
  await phone.fingers.down(1, lb.x, lb.y);
  await phone.fingers.down(2, start.x, start.y);
  await reportWith('LB and Start', (r) => r.buttons === (BUTTON.lb | BUTTON.start));
  await phone.page.evaluate(() => {
    Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await reportWith('neutral', (r) => r.buttons === 0);
  assert.equal(corvane.calls('vigem_target_remove').length, removed);
  await phone.fingers.cancel();
  assert.deepEqual(phone.errors, []);
});

test('a stray back-swipe does not leave the page: it lets go and stays connected', async () => {
  const a = await centreOf(button('A'));
  await phone.fingers.down(1, a.x, a.y); // a touch (its end) arms the guard
  await phone.fingers.up(1);
  await phone.fingers.down(1, a.x, a.y);
  await reportWith('A', (r) => r.buttons === BUTTON.a);
  await phone.page.evaluate(() => history.back());
  await reportWith('let go', (r) => r.buttons === 0);
  await phone.fingers.cancel();
  const b = await centreOf(button('B')); // still here, still playing
  await phone.fingers.down(2, b.x, b.y);
  await reportWith('B', (r) => r.buttons === BUTTON.b);
  await phone.fingers.up(2);
  assert.equal(await phone.page.evaluate(() => document.body.dataset.phase), 'connected');
});

test('every control has its accessible name', async () => {
  for (const name of ['A', 'B', 'X', 'Y', 'LB', 'RB', 'Back', 'Start', 'Guide', 'D-pad up', 'D-pad down',
    'D-pad left', 'D-pad right', 'Left stick click', 'Right stick click']) {
    assert.equal(await button(name).count(), 1, name);
  }
  for (const name of ['LT', 'RT']) assert.equal(await phone.page.getByRole('slider', { name, exact: true }).count(), 1, name);
  for (const name of ['Left stick', 'Right stick']) assert.equal(await phone.page.getByRole('group', { name, exact: true }).count(), 1, name);
});
