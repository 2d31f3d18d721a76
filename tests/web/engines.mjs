// One way to drive the controller page in each of the three engines Debian ships:
//   chromium  Debian's Chromium through playwright-core (CDP): real touch events;
//   firefox   Firefox ESR through puppeteer-core over WebDriver BiDi: W3C touch actions,
//             which Firefox turns into real touch events;
//   webkit    WebKitGTK's MiniBrowser through WebKitWebDriver and selenium-webdriver: its
//             touch actions arrive as mouse events, so fingers are TouchEvents dispatched
//             in the page, and the mouse is the driver's real mouse.
// Every engine gives the same phone: eval, box, fingers, mouse, resize, errors, close.
// Nothing here downloads a browser or a driver.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import { Fingers, launchBrowser, sleep, waitFor } from './harness.mjs';

export const ENGINES = ['chromium', 'firefox', 'webkit'];

const firefoxPath = process.env.CORVANE_FIREFOX || '/usr/bin/firefox-esr';
const webkitDriverPath = process.env.CORVANE_WEBKIT_DRIVER || '/usr/bin/WebKitWebDriver';
const miniBrowserPath = process.env.CORVANE_MINIBROWSER || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

// The page's own record of what went wrong in it: uncaught errors, rejected promises and
// content-security refusals (the engines agree on these events, not on console access).
function watchErrors() {
  if (window.corvaneErrors) return;
  window.corvaneErrors = [];
  window.addEventListener('error', (e) => window.corvaneErrors.push(`error: ${e.message}`));
  window.addEventListener('unhandledrejection', (e) => window.corvaneErrors.push(`rejection: ${e.reason}`));
  document.addEventListener('securitypolicyviolation', (e) => window.corvaneErrors.push(`CSP: ${e.violatedDirective} ${e.blockedURI}`));
}

// What a phone on the LAN has: plain http, so no wake lock; and, unless asked for, no full
// screen (it would resize the page under the test's fingers).
function phoneSetup(options) {
  if (!options.wakeLock) {
    try { Object.defineProperty(Navigator.prototype, 'wakeLock', { get: () => undefined, configurable: true }); } catch { /* absent */ }
  }
  if (!options.fullscreen) Element.prototype.requestFullscreen = undefined;
}

const script = (fn, ...args) => (typeof fn === "string" ? fn : `(${fn})(...${JSON.stringify(args)})`);

// --- Chromium and Firefox: the same page API (playwright-core's and puppeteer-core's) ---

// The page's errors as the browser reports them; listened to before the page loads.
function browserErrorsOf(page) {
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
  return errors;
}

function pagePhone(page, { fingers, resize, errors, close }) {
  return {
    page,
    eval: (fn, ...args) => page.evaluate(script(fn, ...args)),
    fingers,
    mouse: {
      down: async (x, y) => { await page.mouse.move(x, y); await page.mouse.down(); },
      move: (x, y) => page.mouse.move(x, y),
      up: () => page.mouse.up(),
    },
    resize,
    goto: (to) => page.goto(to),
    screenshot: (file) => page.screenshot({ path: file }),
    browserErrors: () => errors,
    close,
  };
}

// --- Chromium --------------------------------------------------------------------------

async function chromium() {
  const browser = await launchBrowser();
  return {
    name: 'chromium',
    async open(url, { width = 915, height = 412, fullscreen = false, wakeLock = false } = {}) {
      const context = await browser.newContext({ viewport: { width, height }, hasTouch: true, isMobile: true });
      const page = await context.newPage();
      await page.addInitScript(phoneSetup, { fullscreen, wakeLock });
      await page.addInitScript(watchErrors);
      const errors = browserErrorsOf(page);
      await page.goto(url);
      return pagePhone(page, {
        fingers: new Fingers(await context.newCDPSession(page)),
        resize: (w, h) => page.setViewportSize({ width: w, height: h }),
        errors,
        close: () => context.close(),
      });
    },
    close: () => browser.close(),
  };
}

// --- Firefox ---------------------------------------------------------------------------

async function firefox() {
  let puppeteer;
  try {
    ({ default: puppeteer } = await import('puppeteer-core'));
  } catch {
    throw new Error('puppeteer-core is not installed: run scripts/deps.sh test (npm ci in tests/web)');
  }
  const browser = await puppeteer.launch({
    browser: 'firefox',
    executablePath: firefoxPath,
    headless: true,
    protocol: 'webDriverBiDi',
    extraPrefsFirefox: {
      // Touch events on a desktop build, as on a phone.
      'dom.w3c_touch_events.enabled': 1,
      // Loopback only: nothing that reaches out on its own, and anything that tries goes to
      // a closed loopback port (a proxy resolves names itself, so no name is looked up).
      'network.captive-portal-service.enabled': false,
      'network.connectivity-service.enabled': false,
      'network.dns.disablePrefetch': true,
      'network.trr.mode': 5,
      'network.proxy.type': 1,
      'network.proxy.http': '127.0.0.1',
      'network.proxy.http_port': 9,
      'network.proxy.ssl': '127.0.0.1',
      'network.proxy.ssl_port': 9,
      'network.proxy.share_proxy_settings': true,
      'app.normandy.enabled': false,
      'messaging-system.rsexperimentloader.enabled': false,
      'browser.region.network.url': '',
    },
  });
  return {
    name: 'firefox',
    async open(url, { width = 915, height = 412, fullscreen = false, wakeLock = false } = {}) {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      await page.setViewport({ width, height, hasTouch: true });
      await page.evaluateOnNewDocument(phoneSetup, { fullscreen, wakeLock });
      await page.evaluateOnNewDocument(watchErrors);
      const errors = browserErrorsOf(page);
      await page.goto(url);
      const handles = new Map();
      const fingers = {
        async down(id, x, y) {
          const handle = await page.touchscreen.touchStart(x, y);
          handle.corvaneAt = { x, y };
          handles.set(id, handle);
        },
        async move(id, x, y, steps = 1) {
          const handle = handles.get(id);
          const from = handle.corvaneAt;
          for (let i = 1; i <= steps; i += 1) {
            await handle.move(from.x + ((x - from.x) * i) / steps, from.y + ((y - from.y) * i) / steps);
          }
          handle.corvaneAt = { x, y };
        },
        async up(id) {
          const handle = handles.get(id);
          handles.delete(id);
          await handle.end();
        },
        // WebDriver has no touchcancel: every finger lifts.
        async cancel() { for (const id of [...handles.keys()]) await fingers.up(id); },
      };
      return pagePhone(page, {
        fingers,
        resize: (w, h) => page.setViewport({ width: w, height: h, hasTouch: true }),
        errors,
        close: () => context.close(),
      });
    },
    close: () => browser.close(),
  };
}

// --- WebKitGTK -------------------------------------------------------------------------

async function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on('error', reject);
  });
}

// Touches as WebKit's own touch code makes them (its Touch constructor is not exposed).
function dispatchTouches(type, changedIds, points) {
  const state = window.corvaneTouches || (window.corvaneTouches = new Map());
  const make = (id, p) => document.createTouch(window, p.target, id, p.x, p.y, p.x, p.y);
  for (const [id, p] of Object.entries(points)) {
    const known = state.get(Number(id));
    state.set(Number(id), { x: p.x, y: p.y, target: known ? known.target : (document.elementFromPoint(p.x, p.y) || document.body) });
  }
  const changed = changedIds.map((id) => make(id, state.get(id)));
  if (type === 'touchend' || type === 'touchcancel') for (const id of changedIds) state.delete(id);
  const down = [...state.entries()].map(([id, p]) => make(id, p));
  const touches = document.createTouchList(...down);
  const changedList = document.createTouchList(...changed);
  const targets = new Set(changedIds.map((id, i) => changed[i].target));
  for (const target of targets) {
    target.dispatchEvent(new TouchEvent(type, {
      touches,
      targetTouches: document.createTouchList(...down.filter((t) => t.target === target)),
      changedTouches: changedList,
      bubbles: true,
      cancelable: true,
      composed: true,
    }));
  }
}

async function webkit() {
  let selenium;
  let input;
  try {
    selenium = await import('selenium-webdriver');
    input = await import('selenium-webdriver/lib/input.js');
  } catch {
    throw new Error('selenium-webdriver is not installed: run scripts/deps.sh test (npm ci in tests/web)');
  }
  if (!process.env.DISPLAY) throw new Error('WebKitGTK needs a display: run under xvfb-run');
  const port = await freePort();
  // Anything but loopback goes to a closed loopback port.
  const offline = { http_proxy: 'http://127.0.0.1:9', https_proxy: 'http://127.0.0.1:9', no_proxy: '127.0.0.1,localhost' };
  const driverProcess = spawn(webkitDriverPath, [`--port=${port}`, '--host=127.0.0.1'], {
    stdio: 'ignore',
    env: { ...process.env, ...offline },
  });
  const driverExited = new Promise((resolve) => driverProcess.on('exit', resolve));
  await waitFor('WebKitWebDriver', () => new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1', () => { socket.destroy(); resolve(true); });
    socket.on('error', () => resolve(false));
  }), 10000);
  let driver = null;
  const quit = async () => {
    if (driver) await driver.quit().catch(() => {});
    driver = null;
  };
  return {
    name: 'webkit',
    // One window a session: the phone is the session.
    async open(url, { width = 915, height = 412, fullscreen = false, wakeLock = false } = {}) {
      await quit();
      driver = await new selenium.Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities({
        browserName: 'MiniBrowser',
        'webkitgtk:browserOptions': { binary: miniBrowserPath, args: ['--automation'] },
      }).build();
      const d = driver;
      const run = (fn, ...args) => d.executeScript(`return ${script(fn, ...args)}`);
      const setup = async () => {
        await run(phoneSetup, { fullscreen, wakeLock });
        await run(watchErrors);
      };
      const resize = async (w, h) => {
        // The window's frame is not the page: grow the window by the difference (as near
        // as the window allows).
        await d.manage().window().setRect({ width: w, height: h });
        for (let i = 0; i < 5; i += 1) {
          const [iw, ih] = await run(() => [window.innerWidth, window.innerHeight]);
          if (iw === w && ih === h) return;
          const rect = await d.manage().window().getRect();
          await d.manage().window().setRect({
            width: Math.max(100, Math.round(rect.width + (w - iw))),
            height: Math.max(100, Math.round(rect.height + (h - ih))),
          });
          await sleep(50);
        }
        // MiniBrowser's toolbar keeps its window at least 447 px wide: upright is then 447 wide.
      };
      await resize(width, height);
      // The page's own script runs at load: set up first, then load it once more.
      await d.get('about:blank');
      await d.get(url);
      await setup();
      const points = new Map();
      const touchAt = (type, ids) => run(dispatchTouches, type, ids, Object.fromEntries(points));
      const fingers = {
        async down(id, x, y) { points.set(id, { x, y }); await touchAt('touchstart', [id]); },
        async move(id, x, y, steps = 1) {
          const from = points.get(id);
          for (let i = 1; i <= steps; i += 1) {
            points.set(id, { x: from.x + ((x - from.x) * i) / steps, y: from.y + ((y - from.y) * i) / steps });
            await touchAt('touchmove', [id]);
          }
        },
        async up(id) { await touchAt('touchend', [id]); points.delete(id); },
        async cancel() {
          const ids = [...points.keys()];
          if (ids.length) await touchAt('touchcancel', ids);
          points.clear();
        },
      };
      const mouse = {
        async down(x, y) {
          await d.actions().move({ x: Math.round(x), y: Math.round(y), origin: input.Origin.VIEWPORT }).press().perform();
        },
        move: (x, y) => d.actions().move({ x: Math.round(x), y: Math.round(y), origin: input.Origin.VIEWPORT }).perform(),
        up: () => d.actions().release().perform(),
      };
      return {
        driver: d,
        eval: run,
        fingers,
        mouse,
        resize,
        async goto(to) { await d.get(to); if (to.startsWith('http')) await setup(); },
        async screenshot(file) { fs.writeFileSync(file, Buffer.from(await d.takeScreenshot(), 'base64')); },
        browserErrors: () => [],
        close: quit,
      };
    },
    async close() {
      await quit();
      driverProcess.kill('SIGTERM');
      await driverExited;
    },
  };
}

export async function launchEngine(name) {
  switch (name) {
    case 'chromium': return chromium();
    case 'firefox': return firefox();
    case 'webkit': return webkit();
    default: throw new Error(`unknown engine ${name}: one of ${ENGINES.join(', ')}`);
  }
}

// --- what every test asks of a phone --------------------------------------------------

// The box of the first element matching a CSS selector, with its centre.
export async function boxOf(phone, selector) {
  const box = await phone.eval((sel) => {
    const element = document.querySelector(sel);
    if (!element) return null;
    const r = element.getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2, left: r.left, top: r.top, width: r.width, height: r.height };
  }, selector);
  if (!box || !box.width) throw new Error(`${selector} is not shown`);
  return box;
}

export const text = (phone, selector) => phone.eval((sel) => document.querySelector(sel)?.textContent ?? null, selector);

export async function waitForNumber(phone, number, timeoutMs = 12000) {
  await waitFor(`player ${number}`, async () => (await text(phone, '#status-text')) === 'Connected'
    && (await text(phone, '#player-number')) === String(number), timeoutMs);
}

// Everything the page and the browser reported as going wrong.
export async function errorsOf(phone) {
  const inPage = await phone.eval(() => window.corvaneErrors || []);
  return [...phone.browserErrors(), ...inPage];
}

export function setHidden(phone, hidden) {
  return phone.eval((h) => {
    Object.defineProperty(document, 'visibilityState', { value: h ? 'hidden' : 'visible', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

// A tap: down, then up a moment later, as a thumb does.
export async function tap(phone, id, x, y) {
  await phone.fingers.down(id, x, y);
  await phone.fingers.up(id);
}
