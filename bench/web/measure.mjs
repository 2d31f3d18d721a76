// Measures the browser controller against the real headless program (simulated devices):
//   1. in the page, touch event → WebSocket send, over 1000 touches (p50/p99);
//   2. bytes per second sent while a stick moves continuously;
//   3. send → bus (the simulated ViGEmClient's update call) for a browser player and for
//      an app player (a plain WebSocket client) in the same run, interleaved;
//   4. in each engine, a stick's touch moves → the send that carries each move (p50/p99,
//      and how many went within their own touch event, whatever the engine's timer
//      resolution): moves every 8 ms (a 120 Hz touch screen), so some share a frame.
// Usage: CORVANE_PROGRAM=build/dev/bin/corvane [xvfb-run -a] node bench/web/measure.mjs [touches] [engine…]
// (engines: chromium firefox webkit, all by default; WebKitGTK only with a display).
// Everything stays on loopback; it ends by itself.
import crypto from 'node:crypto';
import net from 'node:net';
import { Corvane, centreOf, launchBrowser, openPhone, sleep, waitFor, waitForPlayer } from '../../tests/web/harness.mjs';
import { boxOf, ENGINES, launchEngine, waitForNumber } from '../../tests/web/engines.mjs';

const touches = Number(process.argv[2] || 1000);
const engines = process.argv.length > 3 ? process.argv.slice(3) : ENGINES;
const now = () => process.hrtime.bigint(); // CLOCK_MONOTONIC, as the trace's steady_clock

function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}
const ms = (v) => `${v.toFixed(3)} ms`;

// A phone app stand-in: the WebSocket handshake and masked text frames, nothing more.
async function appPlayer(port) {
  const socket = net.connect(port, '127.0.0.1');
  socket.setNoDelay(true);
  await new Promise((resolve) => socket.once('connect', resolve));
  const key = crypto.randomBytes(16).toString('base64');
  socket.write(`GET / HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n`
    + `Sec-WebSocket-Key: ${key}\r\nSec-WebSocket-Version: 13\r\n\r\n`);
  await new Promise((resolve) => socket.once('data', resolve));
  return {
    send(text) {
      const payload = Buffer.from(text);
      const mask = crypto.randomBytes(4);
      const head = payload.length < 126 ? Buffer.from([0x81, 0x80 | payload.length])
        : Buffer.from([0x81, 0x80 | 126, payload.length >> 8, payload.length & 0xff]);
      const body = Buffer.from(payload.map((b, i) => b ^ mask[i % 4]));
      const t = now();
      socket.write(Buffer.concat([head, mask, body]));
      return t;
    },
    close() { socket.destroy(); },
  };
}

const corvane = await new Corvane().start();
const browser = await launchBrowser();
try {
  const phone = await openPhone(browser, corvane.url);
  await waitForPlayer(phone, 1);
  const page = phone.page;
  await page.evaluate(() => {
    window.benchTouches = [];
    window.benchSends = [];
    const seen = (e) => window.benchTouches.push([e.timeStamp, performance.now()]);
    window.addEventListener('touchstart', seen, { capture: true });
    window.addEventListener('touchend', seen, { capture: true });
    const send = WebSocket.prototype.send;
    WebSocket.prototype.send = function measured(data) {
      window.benchSends.push([performance.now(), data.length]);
      return send.call(this, data);
    };
  });

  // 1. touch → send
  const a = await centreOf(page.getByRole('button', { name: 'A', exact: true }));
  for (let i = 0; i < touches / 2; i += 1) {
    await phone.fingers.down(1, a.x, a.y);
    await phone.fingers.up(1);
  }
  const { benchTouches, benchSends } = await page.evaluate(() => ({ benchTouches: window.benchTouches, benchSends: window.benchSends }));
  const pairs = Math.min(benchTouches.length, benchSends.length);
  const inPage = [];
  const fromEvent = [];
  for (let i = 0; i < pairs; i += 1) {
    inPage.push(benchSends[i][0] - benchTouches[i][1]);
    fromEvent.push(benchSends[i][0] - benchTouches[i][0]);
  }
  console.log(`touch handler → send in the page (${pairs} touches): p50 ${ms(percentile(inPage, 50))}, p99 ${ms(percentile(inPage, 99))}, max ${ms(Math.max(...inPage))}`);
  console.log(`event time stamp → send (includes the browser's own queueing): p50 ${ms(percentile(fromEvent, 50))}, p99 ${ms(percentile(fromEvent, 99))}`);

  // 2. bytes per second while a stick moves
  await page.evaluate(() => { window.benchSends = []; });
  const stick = await centreOf(page.getByRole('group', { name: 'Left stick' }).locator('.stick-base'));
  const radius = stick.box.width * 0.45;
  await phone.fingers.down(2, stick.x + radius, stick.y);
  const start = Date.now();
  let step = 0;
  // Moves every 4 ms, faster than any phone's touch rate: the page bounds them to 250 a second.
  while (Date.now() - start < 3000) {
    step += 1;
    const angle = step * 0.05;
    phone.cdp.send('Input.dispatchTouchEvent', { type: 'touchMove',
      touchPoints: [{ id: 2, x: stick.x + radius * Math.cos(angle), y: stick.y + radius * Math.sin(angle) }] }).catch(() => {});
    await sleep(4);
  }
  phone.fingers.points.set(2, { x: stick.x, y: stick.y });
  const seconds = (Date.now() - start) / 1000;
  await phone.fingers.up(2);
  const stickSends = await page.evaluate(() => window.benchSends);
  const payload = stickSends.reduce((total, [, length]) => total + length, 0);
  const framed = payload + stickSends.length * 8; // a client frame's head: 2 bytes, 2 of length, 4 of mask
  console.log(`stick moving for ${seconds.toFixed(1)} s (${step} touch moves): ${(stickSends.length / seconds).toFixed(1)} messages/s, `
    + `${Math.round(payload / seconds)} B/s of JSON, ${Math.round(framed / seconds)} B/s in WebSocket frames`);

  // 3. send → bus, a browser player and an app player interleaved (left out, with the
  // reason, when the app player gets no pad: the engines' figures still follow)
  try {
    const app = await appPlayer(corvane.port);
    await waitFor('the app player', () => corvane.calls('vigem_target_add').length === 2);
    const appTarget = corvane.calls('vigem_target_add')[1].target;
    const browserTarget = corvane.calls('vigem_target_add')[0].target;
    // The page's clock against ours: the closest of a few round trips.
    let offset = 0n;
    let best = Infinity;
    for (let i = 0; i < 20; i += 1) {
      const before = now();
      const pageNow = await page.evaluate(() => performance.now());
      const after = now();
      const rtt = Number(after - before);
      if (rtt < best) {
        best = rtt;
        offset = (before + after) / 2n - BigInt(Math.round(pageNow * 1e6));
      }
    }
    const rounds = 200;
    await page.evaluate(() => { window.benchSends = []; });
    const appSends = [];
    const neutral = { lx: 0, ly: 0, rx: 0, ry: 0, lt: 0, rt: 0, a: false, b: false, x: false, y: false, lb: false, rb: false, start: false, select: false, home: false, du: false, dd: false, dl: false, dr: false, ls: false, rs: false };
    for (let i = 0; i < rounds; i += 1) {
      if (i % 2 === 0) await phone.fingers.down(1, a.x, a.y);
      else await phone.fingers.up(1);
      appSends.push(app.send(JSON.stringify({ ...neutral, a: i % 2 === 0 })));
      await sleep(5);
    }
    await sleep(300);
    const pageSends = (await page.evaluate(() => window.benchSends)).map(([t]) => BigInt(Math.round(t * 1e6)) + offset);
    const reports = corvane.reports();
    const toBus = (sends, target) => {
      const arrived = reports.filter((r) => r.target === target && r.tNs >= sends[0] - 1000000n).map((r) => r.tNs);
      return sends.slice(0, arrived.length).map((t, i) => Number(arrived[i] - t) / 1e6);
    };
    const browserLatency = toBus(pageSends, browserTarget);
    const appLatency = toBus(appSends, appTarget);
    console.log(`send → bus, browser player (${browserLatency.length}): p50 ${ms(percentile(browserLatency, 50))}, p99 ${ms(percentile(browserLatency, 99))} `
      + `(page clock matched within ±${(best / 2e6).toFixed(3)} ms)`);
    console.log(`send → bus, app player (${appLatency.length}): p50 ${ms(percentile(appLatency, 50))}, p99 ${ms(percentile(appLatency, 99))}`);
    app.close();
  } catch (error) {
    console.log(`send → bus: left out (${error.message})`);
  }
} finally {
  await browser.close();
}

// 4. stick touch move → send, in each engine
async function stickLatency(name) {
  const engine = await launchEngine(name);
  try {
    const phone = await engine.open(corvane.url);
    await waitForNumber(phone, 1);
    await phone.eval(() => {
      window.benchMoves = [];
      window.benchSends = [];
      // Whether a move's message went within the move's own dispatch: sends counted before
      // the page's handlers (capture on the window) and after them (bubbling back up to it).
      window.benchInEvent = 0;
      let before = 0;
      window.addEventListener('touchmove', (e) => {
        window.benchMoves.push([performance.now(), e.timeStamp]);
        before = window.benchSends.length;
      }, { capture: true });
      window.addEventListener('touchmove', () => { if (window.benchSends.length > before) window.benchInEvent += 1; });
      const send = WebSocket.prototype.send;
      WebSocket.prototype.send = function measured(data) {
        window.benchSends.push(performance.now());
        return send.call(this, data);
      };
    });
    const stick = await boxOf(phone, '[data-stick="l"] .stick-base');
    const radius = stick.width * 0.4;
    await phone.fingers.down(1, stick.x, stick.y);
    const moves = Math.max(50, Math.round(touches / 2));
    let last = performance.now();
    for (let i = 1; i <= moves; i += 1) {
      const angle = i * 0.2;
      await phone.fingers.move(1, Math.round(stick.x + radius * Math.cos(angle)), Math.round(stick.y + radius * Math.sin(angle)));
      const wait = 8 - (performance.now() - last);
      if (wait > 0) await sleep(wait);
      last = performance.now();
    }
    await sleep(100);
    await phone.fingers.up(1);
    const { benchMoves, benchSends, benchInEvent } = await phone.eval(() => ({ benchMoves: window.benchMoves, benchSends: window.benchSends, benchInEvent: window.benchInEvent }));
    // Each move goes out with the first send at or after it.
    const latency = [];
    let s = 0;
    for (const [at] of benchMoves) {
      while (s < benchSends.length && benchSends[s] < at) s += 1;
      if (s < benchSends.length) latency.push(benchSends[s] - at);
    }
    const atOnce = latency.filter((v) => v < 1).length;
    console.log(`${name}: stick touch move → send (${latency.length} moves, ${benchSends.length} sends): p50 ${ms(percentile(latency, 50))}, `
      + `p99 ${ms(percentile(latency, 99))}, ${Math.round((100 * atOnce) / latency.length)} % within 1 ms, `
      + `${benchInEvent} of ${benchMoves.length} sent within their own touch event`);
    await phone.close();
  } finally {
    await engine.close();
  }
}

try {
  for (const name of engines) {
    if (name === 'webkit' && !process.env.DISPLAY) {
      console.log('webkit: left out (no display: run under xvfb-run -a)');
      continue;
    }
    await stickLatency(name);
  }
} finally {
  await corvane.close();
}
