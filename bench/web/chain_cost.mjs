// What the page's hash chain costs (src/web/page/pairing.js): making a chain (L SHA-256
// runs, once per new seed) and the answer to a nonce at its dearest (the first link:
// L - 1 runs) and at the middle of the chain, in node and in headless Chromium.
// Usage: CORVANE_PROGRAM=build/dev/bin/corvane node bench/web/chain_cost.mjs [rounds]
// (the program is not run: the test harness that launches Chromium asks for it).
// The page's files are served from a loopback port the system picks; it ends by itself.
import { readFileSync } from 'node:fs';
import http from 'node:http';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchBrowser } from '../../tests/web/harness.mjs';

const rounds = Number(process.argv[2] || 20);
const pageDir = join(dirname(fileURLToPath(import.meta.url)), '../../src/web/page');

// Runs in node and in the page alike.
async function measure(moduleUrl, rounds) {
  const { CHAIN_LENGTH, chainOf, proofsFor } = await import(moduleUrl);
  const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
  const seed = (i) => new Uint8Array(32).fill(i);
  const make = [];
  const first = [];
  const middle = [];
  for (let i = 0; i < rounds; i += 1) {
    let t = performance.now();
    const chain = chainOf(seed(i));
    make.push(performance.now() - t);
    const state = { id: '0'.repeat(64), ...chain, used: 0, next: null };
    t = performance.now();
    proofsFor({ state, nonce: 'Zm9vYmFyYmF6cXV4cXV1eA' });
    first.push(performance.now() - t);
    t = performance.now();
    proofsFor({ state: { ...state, used: CHAIN_LENGTH / 2 }, nonce: 'Zm9vYmFyYmF6cXV4cXV1eA' });
    middle.push(performance.now() - t);
  }
  return { L: CHAIN_LENGTH, make: median(make), first: median(first), middle: median(middle) };
}

const show = (where, r) => console.log(`${where}: L = ${r.L}; new chain ${r.make.toFixed(2)} ms, `
  + `first answer ${r.first.toFixed(2)} ms, answer at L/2 ${r.middle.toFixed(2)} ms (medians of ${rounds})`);

show('node', await measure(new URL('../../src/web/page/pairing.js', import.meta.url).href, rounds));

const server = http.createServer((request, reply) => {
  const name = request.url === '/' ? null : request.url.slice(1);
  if (!name || !/^[a-z0-9_]+\.js$/.test(name)) {
    reply.writeHead(200, { 'Content-Type': 'text/html' }).end('<!doctype html><title>chain</title>');
    return;
  }
  reply.writeHead(200, { 'Content-Type': 'text/javascript' }).end(readFileSync(join(pageDir, name)));
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const browser = await launchBrowser();
try {
  const page = await browser.newPage();
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  const source = `(${measure})`;
  show('chromium', await page.evaluate(([text, n]) => eval(text)('/pairing.js', n), [source, rounds]));
} finally {
  await browser.close();
  server.close();
}
