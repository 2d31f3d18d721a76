// Several browser players, a full server and a restarted one.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { Corvane, launchBrowser, openPhone, statusText, waitFor, waitForPlayer } from './harness.mjs';

let corvane;
let browser;

before(async () => {
  corvane = await new Corvane().start();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await corvane?.close();
});

test('a fifth page says the server is full, then joins when a player leaves', async () => {
  const phones = [];
  for (let n = 1; n <= 4; n += 1) {
    const phone = await openPhone(browser, corvane.url);
    await waitForPlayer(phone, n);
    phones.push(phone);
  }
  const fifth = await openPhone(browser, corvane.url);
  await waitFor('the full server said', async () => (await statusText(fifth.page)) === 'Corvane is full — 4 players');
  assert.equal(await fifth.page.locator('#player-number').textContent(), '–');

  await phones[1].context.close(); // player 2 leaves
  await waitForPlayer(fifth, 2, 15000);
  for (const phone of [phones[0], phones[2], phones[3], fifth]) await phone.context.close();
});

test('after the server restarts, the page comes back and is numbered again', async () => {
  const phone = await openPhone(browser, corvane.url);
  await waitForPlayer(phone, 1);
  const added = corvane.calls('vigem_target_add').length;

  assert.equal(await corvane.stop(), 0);
  await waitFor('the loss shown', async () => (await statusText(phone.page)) === 'Lost connection — retrying…');
  assert.equal(await phone.page.locator('#player-number').textContent(), '–');
  assert.equal(await phone.page.locator('#veil-hint').textContent(), '');
  // Ten seconds without success: what to check.
  await waitFor('the hint', async () => /Corvane is still running/.test(await phone.page.locator('#veil-hint').textContent()), 15000);

  await corvane.start(); // the same port
  await waitForPlayer(phone, 1, 15000);
  assert.equal(corvane.calls('vigem_target_add').length, added + 1);
  assert.deepEqual(phone.errors, []);
  await phone.context.close();
});

test('the page shows its own link as the server measures it, in its band\'s colour', async () => {
  const phone = await openPhone(browser, corvane.url);
  await waitForPlayer(phone, 1);
  const link = phone.page.locator('#link');
  // The server pings every 2 s and tells the page the round trip after each answer.
  await waitFor('the link shown', async () => /^\d+ ms$/.test((await link.textContent()) ?? ''), 10000);
  const { band, colour } = await link.evaluate((element) => ({
    band: element.dataset.band,
    colour: getComputedStyle(element).color,
  }));
  const colours = { good: 'rgb(34, 197, 94)', fair: 'rgb(245, 158, 11)', poor: 'rgb(239, 68, 68)' };
  assert.equal(colour, colours[band], band);
  assert.equal(await phone.page.locator('#status-text').textContent(), 'Connected');
  // A screen reader hears the changes of state, not the figure every 2 s; and the pad
  // wears the player's colour.
  assert.deepEqual(await phone.page.evaluate(() => [
    Boolean(document.getElementById('link').closest('[aria-live]')),
    document.getElementById('status-text').getAttribute('aria-live'),
    getComputedStyle(document.body, '::before').borderTopColor,
  ]), [false, 'polite', 'rgb(34, 197, 94)']);
  assert.deepEqual(phone.errors, []);
  await phone.context.close();
});
