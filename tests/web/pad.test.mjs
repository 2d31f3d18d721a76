// The controller page in Chromium, played with touches: what reaches the simulated bus.
import assert from 'node:assert/strict';
import { before, test } from 'node:test';
import { BUTTON, centreOf, onePhoneSuite, waitFor } from './harness.mjs';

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

test('a stick pushed past its edge gives full deflection and centres when let go', async () => {
  const stick = phone.page.getByRole('group', { name: 'Left stick', exact: true });
  const base = await centreOf(stick.locator('.stick-base'));
  await phone.fingers.down(1, base.x, base.y);
  await phone.fingers.move(1, base.x + base.box.width * 2, base.y, 5);
  await reportWith('full right', (r) => r.lx === 32767 && r.ly === 0);
  await phone.fingers.move(1, base.x, base.y - base.box.height * 2, 5);
  await reportWith('full up', (r) => r.lx === 0 && r.ly === 32767); // the report's Y grows upwards
  await phone.fingers.up(1);
  await reportWith('centred', (r) => r.lx === 0 && r.ly === 0 && r.buttons === 0);
});

test('the triggers are analog and the right stick is its own', async () => {
  const rt = phone.page.getByRole('slider', { name: 'RT', exact: true });
  const box = (await centreOf(rt)).box;
  const right = await centreOf(phone.page.getByRole('group', { name: 'Right stick', exact: true }).locator('.stick-base'));
  await phone.fingers.down(1, box.x + box.width / 2, box.y + box.height / 2);
  await reportWith('half a pull', (r) => r.rt > 100 && r.rt < 155);
  await phone.fingers.down(2, right.x, right.y);
  await phone.fingers.move(2, right.x, right.y + right.box.height, 3);
  await phone.fingers.move(1, box.x + box.width - 2, box.y + box.height / 2, 3);
  await reportWith('full pull and the right stick down', (r) => r.rt === 255 && r.ry === -32767 && r.lx === 0);
  await phone.fingers.up(1);
  await phone.fingers.up(2);
  await reportWith('all let go', (r) => r.rt === 0 && r.ry === 0);
});

test('the page hidden while a button is held sends the neutral state and stays connected', async () => {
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
  assert.equal(corvane.calls('vigem_target_remove').length, 0);
  await phone.fingers.cancel();
  assert.deepEqual(phone.errors, []);
});

test('every control has its accessible name', async () => {
  for (const name of ['A', 'B', 'X', 'Y', 'LB', 'RB', 'Back', 'Start', 'Guide', 'D-pad up', 'D-pad down',
    'D-pad left', 'D-pad right', 'Left stick click', 'Right stick click']) {
    assert.equal(await button(name).count(), 1, name);
  }
  for (const name of ['LT', 'RT']) assert.equal(await phone.page.getByRole('slider', { name, exact: true }).count(), 1, name);
  for (const name of ['Left stick', 'Right stick']) assert.equal(await phone.page.getByRole('group', { name, exact: true }).count(), 1, name);
});
