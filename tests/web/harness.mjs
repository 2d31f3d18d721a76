// Runs the real headless program with simulated devices and drives Debian's Chromium
// against its controller page. Only loopback addresses are used; the program's port is
// chosen by the OS (or reused, to restart it).
import { spawn } from 'node:child_process';
import dgram from 'node:dgram';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before } from 'node:test';

let chromium;
try {
  ({ chromium } = await import('playwright-core'));
} catch {
  throw new Error('playwright-core is not installed: run scripts/deps.sh test (npm ci in tests/web)');
}

const program = process.env.CORVANE_PROGRAM;
const chromiumPath = process.env.CORVANE_CHROMIUM || '/usr/bin/chromium';
if (!program) throw new Error('CORVANE_PROGRAM must name the corvane program');
// The Windows build: the program runs under Wine, through a launcher that stops it as
// Windows asks a program to end (a signal would end it at once under Wine).
const wineLauncher = process.env.CORVANE_WINE_LAUNCHER;

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export async function waitFor(what, check, timeoutMs = 8000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(25);
  }
}

// --- the program -----------------------------------------------------------------------

export class Corvane {
  // args: more options for the program (e.g. ['--ask']; then answer() types on its input).
  constructor({ args = [] } = {}) {
    this.dir = fs.mkdtempSync(path.join(os.tmpdir(), 'corvane-web-'));
    this.trace = path.join(this.dir, 'trace.jsonl');
    this.args = args;
    this.port = 0;
    this.out = '';
    this.process = null;
  }

  async start() {
    if (!this.beacon) {
      this.beacon = dgram.createSocket('udp4');
      this.beacon.on('message', () => {});
      await new Promise((resolve) => this.beacon.bind(0, '127.0.0.1', resolve));
    }
    this.out = '';
    const args = ['--headless', '--port', String(this.port),
      '--beacon-to', `127.0.0.1:${this.beacon.address().port}`, ...this.args];
    this.stopFile = path.join(this.dir, 'stop');
    fs.rmSync(this.stopFile, { force: true });
    const child = spawn(wineLauncher ? 'wine' : program, wineLauncher ? [wineLauncher, program, ...args] : args, {
      env: { ...process.env, CORVANE_SIMULATE: '1', CORVANE_SIM_TRACE: this.trace, XDG_CONFIG_HOME: this.dir,
        CORVANE_SETTINGS_DIR: this.dir, CORVANE_STOP_FILE: this.stopFile },
      stdio: [this.args.includes('--ask') ? 'pipe' : 'ignore', 'pipe', 'pipe'],
    });
    this.process = child;
    // Windows writes its line ends as CR LF: the tests match on LF.
    child.stdout.on('data', (chunk) => { this.out += String(chunk).replaceAll('\r\n', '\n'); });
    child.stderr.on('data', (chunk) => { this.out += String(chunk).replaceAll('\r\n', '\n'); });
    this.exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
    let match;
    try {
      match = await waitFor('the browser address', () => /Browser address: (http:\/\/\S+:(\d+)\/\S*)\n/.exec(this.out), 20000);
    } catch (error) {
      throw new Error(`${error.message}; the program said: ${this.out.slice(-800)}`);
    }
    this.port = Number(match[2]);
    // As printed: with --ask it carries the pairing key (#pair=…).
    this.browserAddress = match[1].replace(/^http:\/\/[^/]+\//, `http://127.0.0.1:${this.port}/`);
    await waitFor('the server to run', () => this.out.includes('Press Ctrl+C to stop.'), 10000);
    return this;
  }

  get url() { return `http://127.0.0.1:${this.port}/`; }

  // Types a line on the program's standard input (with --ask: y or n).
  answer(text) { this.process.stdin.write(`${text}\n`); }

  async stop() {
    if (!this.process) return;
    if (wineLauncher) fs.writeFileSync(this.stopFile, '');
    else this.process.kill('SIGTERM');
    // The deadline's timer is cleared once the program has exited: a pending one would keep
    // node, and so the whole test file, running for its full length.
    let deadline;
    const code = await Promise.race([this.exited,
      new Promise((resolve) => { deadline = setTimeout(() => resolve('timeout'), 15000); })]);
    clearTimeout(deadline);
    if (code === 'timeout') this.process.kill('SIGKILL');
    this.process = null;
    return code;
  }

  async close() {
    await this.stop();
    if (this.beacon) this.beacon.close();
    fs.rmSync(this.dir, { recursive: true, force: true });
  }

  calls(name) {
    let text = '';
    try { text = fs.readFileSync(this.trace, 'utf8'); } catch { return []; }
    // A line the program is still writing (under Wine a write can land in pieces) is read
    // the next time, whole.
    const whole = text.slice(0, text.lastIndexOf('\n') + 1);
    return whole.split('\n').filter(Boolean).map((line) => JSON.parse(line)).filter((c) => !name || c.call === name);
  }

  // The controller reports sent to the simulated bus, decoded.
  reports() {
    return this.calls('vigem_target_x360_update').map((c) => ({ target: c.target, tNs: BigInt(c.t_ns), ...decodeReport(c.report) }));
  }

  lastReport(target) {
    const all = this.reports().filter((r) => target === undefined || r.target === target);
    return all[all.length - 1];
  }

  // Every mouse record sent through SendInput, decoded.
  mouseRecords() {
    return this.calls('SendInput').flatMap((c) => c.records.map(decodeInput)).filter((r) => r.type === 0);
  }
}

const bytes = (hex) => Buffer.from(hex, 'hex');

export const BUTTON = { du: 0x0001, dd: 0x0002, dl: 0x0004, dr: 0x0008, start: 0x0010, back: 0x0020,
  ls: 0x0040, rs: 0x0080, lb: 0x0100, rb: 0x0200, a: 0x1000, b: 0x2000, x: 0x4000, y: 0x8000 };

export function decodeReport(hex) {
  const b = bytes(hex);
  return { buttons: b.readUInt16LE(0), lt: b[2], rt: b[3], lx: b.readInt16LE(4), ly: b.readInt16LE(6), rx: b.readInt16LE(8), ry: b.readInt16LE(10) };
}

export const MOUSE = { move: 0x0001, leftDown: 0x0002, leftUp: 0x0004, rightDown: 0x0008, rightUp: 0x0010, wheel: 0x0800 };

function decodeInput(hex) {
  const b = bytes(hex);
  return { type: b.readUInt32LE(0), dx: b.readInt32LE(8), dy: b.readInt32LE(12), data: b.readInt32LE(16), flags: b.readUInt32LE(20) };
}

// --- the browser -----------------------------------------------------------------------

// loopbackNames: host names to resolve to a loopback address, e.g. { 'evil.example': '127.0.0.1' }
// (a rebinding attacker's name).
export async function launchBrowser({ loopbackNames = {} } = {}) {
  return chromium.launch({
    executablePath: chromiumPath,
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync',
      // Loopback only: no name is looked up (but those mapped to loopback), and anything not
      // on loopback goes to a closed port.
      `--host-resolver-rules=${[...Object.entries(loopbackNames).map(([name, address]) => `MAP ${name} ${address}`),
        'MAP * ~NOTFOUND', 'EXCLUDE 127.0.0.1', 'EXCLUDE localhost'].join(' , ')}`,
      '--proxy-server=http://127.0.0.1:9',
      ...(Object.keys(loopbackNames).length ? [`--proxy-bypass-list=${Object.keys(loopbackNames).join(';')}`] : [])],
  });
}

// A phone-sized page with touch, in a context of its own (its own storage).
export async function openPhone(browser, url, { width = 915, height = 412, context, fullscreen = false } = {}) {
  const ctx = context || await browser.newContext({ viewport: { width, height }, hasTouch: true, isMobile: true });
  const page = await ctx.newPage();
  // Full screen would resize the page under the test's fingers (unless that is the test).
  if (!fullscreen) await page.addInitScript(() => { Element.prototype.requestFullscreen = undefined; });
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  await page.goto(url);
  const cdp = await ctx.newCDPSession(page);
  return { page, context: ctx, cdp, errors, fingers: new Fingers(cdp) };
}

export async function statusText(page) {
  return page.locator('#status-text').textContent();
}

export async function waitForPlayer(phone, number, timeoutMs = 10000) {
  await waitFor(`player ${number}`, async () => (await statusText(phone.page)) === 'Connected'
    && (await phone.page.locator('#player-number').textContent()) === String(number), timeoutMs);
}

// Touch points as a phone's screen reports them: every event lists all fingers down.
export class Fingers {
  constructor(cdp) {
    this.cdp = cdp;
    this.points = new Map();
  }

  _list() { return [...this.points.entries()].map(([id, p]) => ({ id, x: p.x, y: p.y, radiusX: 4, radiusY: 4, force: 1 })); }

  // Chrome hands touch moves to the page with the next animation frame; a headless page
  // that draws nothing has no frames unless asked for one.
  async _frame() {
    await this.cdp.send('Runtime.evaluate', { expression: 'new Promise((r) => requestAnimationFrame(() => r(0)))', awaitPromise: true });
  }

  async down(id, x, y) {
    this.points.set(id, { x, y });
    await this.cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: this._list() });
  }

  async move(id, x, y, steps = 1) {
    const from = this.points.get(id);
    for (let i = 1; i <= steps; i += 1) {
      this.points.set(id, { x: from.x + ((x - from.x) * i) / steps, y: from.y + ((y - from.y) * i) / steps });
      await this.cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: this._list() });
      await this._frame();
    }
  }

  // This protocol's end lifts the points it lists.
  async up(id) {
    const point = this._list().find((p) => p.id === id);
    this.points.delete(id);
    await this.cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [point] });
    await this._frame();
  }

  async cancel() {
    this.points.clear();
    await this.cdp.send('Input.dispatchTouchEvent', { type: 'touchCancel', touchPoints: [] });
  }
}

export async function centreOf(locator) {
  const box = await locator.boundingBox();
  if (!box) throw new Error('element not shown');
  return { x: box.x + box.width / 2, y: box.y + box.height / 2, box };
}

// For a whole test file: the program, Chromium and one phone on the controller page,
// joined as player 1, all closed after the file's tests. Await `ready` in the file's own
// before() to use them.
export function onePhoneSuite() {
  const suite = { corvane: undefined, browser: undefined, phone: undefined };
  let settle;
  suite.ready = new Promise((resolve, reject) => { settle = { resolve, reject }; });
  suite.ready.catch(() => {}); // reported by the hook below and by whoever awaits it
  before(async () => {
    try {
      suite.corvane = await new Corvane().start();
      suite.browser = await launchBrowser();
      suite.phone = await openPhone(suite.browser, suite.corvane.url);
      await waitForPlayer(suite.phone, 1);
      settle.resolve(suite);
    } catch (error) {
      settle.reject(error);
      throw error;
    }
  });
  after(async () => {
    await suite.browser?.close();
    await suite.corvane?.close();
  });
  return suite;
}
