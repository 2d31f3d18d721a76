// The secure lane and motion aim in Chromium: the page over https (the self-signed
// certificate accepted, as after the player's click through the warning) joins and plays,
// synthetic devicemotion events reach the trace as right-stick reports or mouse motion,
// and the screen is kept on by the wake lock.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { centreOf, Corvane, launchBrowser, MOUSE, openPhone, waitFor, waitForPlayer } from './harness.mjs';

let corvane;
let browser;
let phone;

before(async () => {
  corvane = await new Corvane().start();
  browser = await launchBrowser();
  const context = await browser.newContext({
    viewport: { width: 915, height: 412 }, hasTouch: true, isMobile: true, ignoreHTTPSErrors: true,
  });
  // What the page asks of the wake lock, and every message it sends.
  await context.addInitScript(() => {
    window.__wakeLocks = 0;
    if (navigator.wakeLock) {
      const request = navigator.wakeLock.request.bind(navigator.wakeLock);
      navigator.wakeLock.request = (type) => { window.__wakeLocks += 1; return request(type); };
    }
  });
  phone = await openPhone(browser, `https://127.0.0.1:${corvane.port}/`, { context });
  await waitForPlayer(phone, 1);
});

after(async () => {
  await browser?.close();
  await corvane?.close();
});

// One devicemotion event as a phone's sensor sends it (°/s), in the hands (not flat);
// then a frame, which a headless page that draws nothing has only when asked for (the
// page folds a stick's changes within a frame into one message at the next).
function turn(page, rate) {
  return page.evaluate((r) => {
    window.dispatchEvent(new DeviceMotionEvent('devicemotion', {
      rotationRate: r, interval: 16, accelerationIncludingGravity: { x: 9.6, y: 0, z: 1.5 },
    }));
    return new Promise((resolve) => requestAnimationFrame(() => resolve()));
  }, rate);
}

async function switchOn(page) {
  await page.locator('#motion-open').click();
  const toggle = page.getByRole('switch', { name: 'Motion aim' });
  assert.equal(await toggle.getAttribute('aria-checked'), 'false'); // off by default
  await toggle.click();
  await waitFor('the switch on', async () => (await toggle.getAttribute('aria-checked')) === 'true');
}

test('over https the page is a secure context, joins as player 1 and plays', async () => {
  assert.equal(await phone.page.evaluate(() => window.isSecureContext && location.protocol), 'https:');
  const a = await centreOf(phone.page.locator('[data-button="a"]'));
  await phone.fingers.down(1, a.x, a.y);
  await waitFor('A pressed', () => (corvane.lastReport()?.buttons ?? 0) & 0x1000);
  await phone.fingers.up(1);
  await waitFor('A released', () => !((corvane.lastReport()?.buttons ?? 1) & 0x1000));
  assert.deepEqual(phone.errors, []);
});

test('the wake lock keeps the screen on over https; the video is not needed', async () => {
  await waitFor('a wake lock asked for', () => phone.page.evaluate(() => window.__wakeLocks > 0));
  assert.equal(await phone.page.evaluate(() => document.getElementById('awake').paused), true);
});

test('motion aim turns the phone’s rotation into right-stick reports, and lets go', async () => {
  await switchOn(phone.page);
  // Held sideways with the top to the left (angle 90): turning right is −beta.
  assert.equal(await phone.page.evaluate(() => screen.orientation.angle), 90);
  for (let i = 0; i < 5; i++) await turn(phone.page, { alpha: 0, beta: -120, gamma: 0 });
  await waitFor('the stick pushed right', () => (corvane.lastReport()?.rx ?? 0) > 16000);
  assert.equal(corvane.lastReport().ry, 0);
  await turn(phone.page, { alpha: 0, beta: 0, gamma: -120 }); // the top towards the player: look up
  await waitFor('the stick pushed up', () => (corvane.lastReport()?.ry ?? 0) > 16000); // the report's y grows upwards
  await turn(phone.page, { alpha: 0, beta: 0, gamma: 0 });
  await waitFor('the stick centred', () => corvane.lastReport()?.rx === 0 && corvane.lastReport()?.ry === 0);

  // A hidden page sends nothing more: motion pauses with everything else.
  await phone.page.evaluate(() => {
    Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  const before = corvane.reports().length;
  await turn(phone.page, { alpha: 0, beta: -120, gamma: 0 });
  await phone.page.evaluate(() => {
    Object.defineProperty(document, 'visibilityState', { value: 'visible', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  // A marker after it: A pressed and let go; the stick stayed centred throughout.
  const a = await centreOf(phone.page.locator('[data-button="a"]'));
  await phone.fingers.down(1, a.x, a.y);
  await waitFor('the marker', () => (corvane.lastReport()?.buttons ?? 0) & 0x1000);
  await phone.fingers.up(1);
  assert.ok(corvane.reports().slice(before).every((r) => r.rx === 0));
});

test('motion aim as the mouse: the turn reaches SendInput as pointer motion', async () => {
  if (await phone.page.locator('#motion-panel').isHidden()) await phone.page.locator('#motion-open').click();
  await phone.page.getByRole('radio', { name: 'Mouse' }).check();
  const seen = corvane.mouseRecords().length;
  for (let i = 0; i < 20; i++) {
    await turn(phone.page, { alpha: 0, beta: -60, gamma: 0 });
    await phone.page.waitForTimeout(10);
  }
  await waitFor('the pointer moved right', () => corvane.mouseRecords().slice(seen)
    .filter((r) => r.flags & MOUSE.move).reduce((sum, r) => sum + r.dx, 0) > 20);
  assert.ok(corvane.mouseRecords().slice(seen).every((r) => r.dy === 0));
  // The stick stays centred while the mouse aims.
  assert.equal(corvane.lastReport().rx, 0);
  assert.deepEqual(phone.errors, []);
});
