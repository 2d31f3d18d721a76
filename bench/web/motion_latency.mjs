// Measures motion aim in Chromium against the real headless program (simulated devices),
// over the secure lane (the certificate accepted as after the player's click-through):
//   in the page, devicemotion event → the WebSocket send that carries its stick push
//   (p50/p99 over N readings that each change the push), and the same with the mouse.
// Usage: CORVANE_PROGRAM=build/dev/bin/corvane node bench/web/motion_latency.mjs [readings]
// Everything stays on loopback; it ends by itself.
import { Corvane, launchBrowser, openPhone, waitForPlayer } from '../../tests/web/harness.mjs';

const readings = Number(process.argv[2] || 500);

function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

const corvane = await new Corvane().start();
const browser = await launchBrowser();
try {
  const context = await browser.newContext({
    viewport: { width: 915, height: 412 }, hasTouch: true, isMobile: true, ignoreHTTPSErrors: true,
  });
  await context.addInitScript(() => {
    const send = WebSocket.prototype.send;
    window.__sent = [];
    WebSocket.prototype.send = function (text) {
      window.__sent.push(performance.now());
      return send.call(this, text);
    };
  });
  const phone = await openPhone(browser, `https://127.0.0.1:${corvane.port}/`, { context });
  await waitForPlayer(phone, 1);
  await phone.page.locator('#motion-open').click();
  await phone.page.getByRole('switch', { name: 'Motion aim' }).click();
  for (const target of ['stick', 'mouse']) {
    if (target === 'mouse') await phone.page.getByRole('radio', { name: 'Mouse' }).check();
    const times = await phone.page.evaluate(async (n) => {
      const out = [];
      for (let i = 0; i < n; i++) {
        // Each reading a different turn rate, in the hands: each changes what is sent.
        const rate = { alpha: 0, beta: -(30 + (i % 40) * 4), gamma: 0 };
        // A frame between readings, as a phone's sensor comes at about 60 Hz.
        await new Promise((resolve) => requestAnimationFrame(resolve));
        await new Promise((resolve) => setTimeout(resolve, 16));
        const before = window.__sent.length;
        const start = performance.now();
        window.dispatchEvent(new DeviceMotionEvent('devicemotion', {
          rotationRate: rate, interval: 16, accelerationIncludingGravity: { x: 9.6, y: 0, z: 1.5 },
        }));
        if (window.__sent.length > before) out.push(window.__sent[before] - start);
      }
      return out;
    }, readings);
    console.log(`${target}: devicemotion → send p50 ${percentile(times, 50).toFixed(3)} ms, `
      + `p99 ${percentile(times, 99).toFixed(3)} ms (${times.length} of ${readings} readings sent at once)`);
  }
} finally {
  await browser.close();
  await corvane.close();
}
