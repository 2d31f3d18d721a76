// A game's rumble on the controller page in Chromium: the edge glows with its strength,
// and the phone vibrates in pulses that follow it, once touched and while Game rumble is on.
// The server's rumble messages are put into the page's real connection to the program.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { Corvane, centreOf, launchBrowser, openPhone, waitFor, waitForPlayer } from './harness.mjs';

let corvane;
let browser;
let phone;
let server; // the page's side of its connection: what we send reaches the page as the server's
const sent = []; // what the page sent to the program

before(async () => {
  corvane = await new Corvane().start();
  browser = await launchBrowser();
  const context = await browser.newContext({ viewport: { width: 915, height: 412 }, hasTouch: true, isMobile: true });
  // Every vibrate() call is kept; the page sees a browser that can vibrate. A page
  // driven by the test runner counts as touched from the start: here it has not been.
  await context.addInitScript(() => {
    window.vibrations = [];
    Object.defineProperty(Navigator.prototype, 'userActivation', {
      configurable: true,
      get: () => ({ hasBeenActive: false, isActive: false }),
    });
    Object.defineProperty(Navigator.prototype, 'vibrate', {
      configurable: true,
      value(pattern) { window.vibrations.push(pattern); return true; },
    });
  });
  await context.routeWebSocket(/.*/, (ws) => {
    const program = ws.connectToServer();
    ws.onMessage((message) => { sent.push(message); program.send(message); });
    program.onMessage((message) => ws.send(message));
    server = ws;
  });
  phone = await openPhone(browser, corvane.url, { context });
  await waitForPlayer(phone, 1);
});

after(async () => {
  await browser?.close();
  await corvane?.close();
});

const glow = () => phone.page.evaluate(() => ({
  strength: getComputedStyle(document.body).getPropertyValue('--rumble').trim(),
  on: document.body.classList.contains('rumbling'),
  opacity: Number(getComputedStyle(document.body, '::after').opacity),
}));
const vibrations = () => phone.page.evaluate(() => window.vibrations);
const rumble = (large, small) => server.send(JSON.stringify({ type: 'rumble', large, small }));

test('the edge glows at once, the phone vibrates only after the first touch', async () => {
  rumble(0.5, 0.1);
  await waitFor('the glow', async () => (await glow()).strength === '0.500');
  assert.equal((await glow()).on, true);
  assert.deepEqual(await vibrations(), []); // set together with the glow: the page was not touched yet
  await waitFor('the glow to show', async () => (await glow()).opacity > 0.5);

  const spot = await centreOf(phone.page.locator('#player'));
  await phone.fingers.down(1, spot.x, spot.y);
  await phone.fingers.up(1);
  const pattern = await waitFor('a vibration', async () => (await vibrations()).at(-1));
  assert.deepEqual(pattern.slice(0, 4), [25, 25, 25, 25]); // half of each 50 ms period
});

test('the pulses follow the strength; the Game rumble switch stops them, the glow stays; the press buzz is its own switch', async () => {
  const toggle = async (name) => {
    await phone.page.locator('#menu-open').click();
    await phone.page.getByRole('switch', { name, exact: true }).click();
    await phone.page.locator('#menu-close').click();
  };
  rumble(0, 1);
  await waitFor('full strength', async () => JSON.stringify((await vibrations()).at(-1)) === '[2000]');
  await toggle('Buzz on press'); // the press buzz off: the game still rumbles
  await toggle('Game rumble');
  await waitFor('the vibration to stop', async () => (await vibrations()).at(-1) === 0);
  assert.equal((await glow()).strength, '1.000');
  const calls = (await vibrations()).length;
  rumble(0.3, 0); // no vibration while switched off: the glow is set in the same step
  await waitFor('the glow', async () => (await glow()).strength === '0.300');
  assert.equal((await vibrations()).length, calls);
  await toggle('Game rumble');
  await waitFor('vibrating again', async () => (await vibrations()).at(-1)?.[0] === 15);
  assert.deepEqual(await phone.page.evaluate(() => [localStorage.getItem('corvane.vibration'), localStorage.getItem('corvane.rumble')]), ['off', 'on']);
  await toggle('Buzz on press');
});

test('a stop stops both; so does losing the connection', async () => {
  rumble(0, 0);
  await waitFor('the stop', async () => (await vibrations()).at(-1) === 0 && !(await glow()).on);
  assert.equal((await glow()).strength, '0.000');

  rumble(1, 1);
  await waitFor('rumbling', async () => (await glow()).on);
  server.close(); // the program goes away from the page's point of view
  await waitFor('the stop on the lost connection', async () => !(await glow()).on);
  assert.equal((await vibrations()).at(-1), 0);
  assert.ok(sent.length > 0);
});
