// The touchpad mode in Chromium: what reaches the simulated SendInput.
import assert from 'node:assert/strict';
import { before, test } from 'node:test';
import { centreOf, MOUSE, onePhoneSuite, waitFor, waitForPlayer } from './harness.mjs';

let corvane;
let phone;
const suite = onePhoneSuite();
before(async () => {
  ({ corvane, phone } = await suite.ready);
  await phone.page.getByRole('tab', { name: 'Touchpad' }).click();
});

const sum = (records, key) => records.reduce((total, r) => total + r[key], 0);
const since = (count) => corvane.mouseRecords().slice(count);

test('one finger moves the pointer by its travel times the sensitivity; a second finger scrolls', async () => {
  const surface = await centreOf(phone.page.locator('#surface'));
  let seen = corvane.mouseRecords().length;
  await phone.fingers.down(1, surface.x, surface.y);
  await phone.fingers.move(1, surface.x + 40, surface.y - 40, 4); // 10 px a move: whole pixels
  await waitFor('40 × 1.5 right, 40 × 1.5 up', () => {
    const moves = since(seen).filter((r) => r.flags & MOUSE.move);
    return sum(moves, 'dx') === 60 && sum(moves, 'dy') === -60;
  });

  seen = corvane.mouseRecords().length;
  await phone.fingers.down(2, surface.x + 100, surface.y);
  await phone.fingers.move(1, surface.x + 60, surface.y, 2); // the pointer finger rests while two are down
  await phone.fingers.move(2, surface.x + 100, surface.y - 80, 4);
  await waitFor('two notches up', () => sum(since(seen).filter((r) => r.flags & MOUSE.wheel), 'data') === 240);
  assert.equal(since(seen).filter((r) => r.flags & MOUSE.move).length, 0);
  await phone.fingers.up(2);
  await phone.fingers.up(1);
});

test('the mouse buttons can be held, and a hidden page lets go of them', async () => {
  const left = await centreOf(phone.page.getByRole('button', { name: 'Left mouse button' }));
  const seen = corvane.mouseRecords().length;
  await phone.fingers.down(1, left.x, left.y);
  await waitFor('left button down', () => since(seen).some((r) => r.flags & MOUSE.leftDown));
  await phone.page.evaluate(() => {
    Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await waitFor('left button up', () => since(seen).some((r) => r.flags & MOUSE.leftUp));
  await phone.fingers.cancel();
  assert.equal(corvane.calls('vigem_target_remove').length, 0);
  assert.deepEqual(phone.errors, []);
});

test('the sensitivity is adjustable and remembered', async () => {
  await phone.page.evaluate(() => {
    Object.defineProperty(document, 'visibilityState', { value: 'visible', configurable: true });
  });
  await phone.page.locator('#sensitivity').fill('3');
  await phone.page.reload();
  await waitForPlayer(phone, 1);
  assert.equal(await phone.page.locator('#sensitivity-value').textContent(), '3.0×');
  const surface = await centreOf(phone.page.locator('#surface'));
  const seen = corvane.mouseRecords().length;
  await phone.fingers.down(1, surface.x, surface.y);
  await phone.fingers.move(1, surface.x + 10, surface.y, 2);
  await waitFor('10 × 3 right', () => sum(since(seen).filter((r) => r.flags & MOUSE.move), 'dx') === 30);
  await phone.fingers.up(1);
});
