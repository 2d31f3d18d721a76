// Who may play, in a real browser: a page of another site gets no connection, a rebound
// host name gets no page, and with --ask a phone waits for the owner unless it came from
// the browser QR code.
import assert from 'node:assert/strict';
import http from 'node:http';
import { after, before, test } from 'node:test';
import { BUTTON, Corvane, centreOf, launchBrowser, openPhone, statusText, waitFor, waitForPlayer } from './harness.mjs';

let browser;
before(async () => {
  // evil.example resolves to this machine, as a rebinding attacker's name would; the
  // other site is served from 127.0.0.2.
  browser = await launchBrowser({ loopbackNames: { 'evil.example': '127.0.0.1', '127.0.0.2': '127.0.0.2' } });
});
after(async () => { await browser?.close(); });

const pressA = async (phone, corvane) => {
  const a = await centreOf(phone.page.getByRole('button', { name: 'A', exact: true }));
  await phone.fingers.down(1, a.x, a.y);
  await waitFor('A on the pad', () => corvane.lastReport()?.buttons === BUTTON.a);
  await phone.fingers.up(1);
};

test('a page of another site cannot play, nor a rebound name; Corvane\'s own page still plays', async () => {
  const corvane = await new Corvane().start();
  // Another site, on another loopback address: its script tries to move the mouse.
  const site = http.createServer((request, response) => {
    response.writeHead(200, { 'Content-Type': 'text/html' });
    response.end(`<!doctype html><script>
      window.outcome = 'pending';
      const ws = new WebSocket('ws://127.0.0.1:${corvane.port}/');
      ws.onopen = () => {
        window.outcome = 'open';
        for (let i = 0; i < 10; i += 1) ws.send(JSON.stringify({ type: 'mouse', dx: 50, dy: 0 }));
      };
      ws.onclose = (event) => { if (window.outcome === 'pending') window.outcome = 'refused ' + event.code; };
    </script>`);
  });
  await new Promise((resolve) => site.listen(0, '127.0.0.2', resolve));
  try {
    const context = await browser.newContext();
    const evil = await context.newPage();
    await evil.goto(`http://127.0.0.2:${site.address().port}/`);
    const outcome = await waitFor('the other site\'s socket to settle',
      async () => { const o = await evil.evaluate(() => window.outcome); return o === 'pending' ? null : o; });
    assert.equal(outcome, 'refused 1006');

    // The rebinding attacker's name: the page itself is refused (an empty 400, which
    // Chromium reports as a failed navigation).
    const responded = evil.waitForResponse((response) => response.url().startsWith('http://evil.example:'));
    await evil.goto(`http://evil.example:${corvane.port}/`).catch(() => {});
    assert.equal((await responded).status(), 400);
    await context.close();

    const phone = await openPhone(browser, corvane.url);
    await waitForPlayer(phone, 1);
    await pressA(phone, corvane);
    assert.deepEqual(corvane.mouseRecords(), [], 'nothing moved the mouse');
    await phone.context.close();
  } finally {
    site.close();
    await corvane.close();
  }
});

test('with --ask the QR address plays at once, a typed address waits for y or n', async () => {
  const corvane = await new Corvane({ args: ['--ask'] }).start();
  try {
    assert.match(corvane.browserAddress, /\/#pair=[A-Za-z0-9_-]{22}$/);
    const scanned = await openPhone(browser, corvane.browserAddress);
    await waitForPlayer(scanned, 1);
    await waitFor('the key gone from the address bar', () => !scanned.page.url().includes('#pair='));
    assert.ok(!corvane.out.includes('wants to join'));
    await pressA(scanned, corvane);

    const typed = await openPhone(browser, corvane.url);
    await waitFor('the page to wait', async () => (await statusText(typed.page)) === 'Waiting for the PC to allow this phone…');
    await waitFor('the question', () => corvane.out.includes('The phone at 127.0.0.1 (in a browser) wants to join. Allow it? [y/n]'));
    corvane.answer('y');
    await waitForPlayer(typed, 2);

    const other = await openPhone(browser, corvane.url);
    await waitFor('the second question', () => corvane.out.split('wants to join').length === 3);
    corvane.answer('n');
    const countdown = /^The PC said no\. You can ask again in (\d+) s\.$/;
    await waitFor('the page to say no, and for how long', async () => countdown.test(await statusText(other.page)));
    // A tap does not ask while the No holds; a fresh device key from the same address is
    // turned away without a question either.
    await other.page.mouse.click(100, 100);
    await other.page.evaluate(() => localStorage.clear());
    await other.page.reload();
    await waitFor('the fresh key turned away', async () => countdown.test(await statusText(other.page)));
    assert.equal(corvane.out.split('wants to join').length, 3, 'no third question');

    // Allowed phones come back by themselves: the scanned one reloads without its key.
    await scanned.page.reload();
    await waitFor('the scanned phone back', async () => (await statusText(scanned.page)) === 'Connected'
      && (await scanned.page.locator('#player-number').textContent()) !== '–');
    for (const phone of [scanned, typed, other]) {
      assert.deepEqual(phone.errors, []);
      await phone.context.close();
    }
  } finally {
    await corvane.close();
  }
});
