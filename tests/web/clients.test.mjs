// The server's WebSocket side against an independent client: node's `ws` (which offers
// per-message compression by default; the server must decline it and still be understood).
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import WebSocket from 'ws';
import { BUTTON, Corvane, waitFor } from './harness.mjs';

let corvane;

before(async () => { corvane = await new Corvane().start(); });
after(async () => { await corvane?.close(); });

const wsUrl = () => `ws://127.0.0.1:${corvane.port}/`;

// Opens a client and collects what the server sends it.
async function connect() {
  const ws = new WebSocket(wsUrl());
  const seen = { messages: [], pongs: [], close: null };
  ws.on('message', (data, isBinary) => seen.messages.push(isBinary ? data : data.toString()));
  ws.on('pong', (data) => seen.pongs.push(data.toString()));
  ws.on('close', (code, reason) => { seen.close = { code, reason: reason.toString() }; });
  await new Promise((resolve, reject) => { ws.once('open', resolve); ws.once('error', reject); });
  return { ws, seen };
}

const padHas = (buttons) => corvane.reports().some((r) => (r.buttons & buttons) === buttons);

test('a ws client is numbered, drives the pad in whole and fragmented messages, is answered and closes cleanly', async () => {
  const { ws, seen } = await connect();
  assert.equal(ws.extensions, '', 'no extension is agreed');
  await waitFor('the player number', () => seen.messages.includes('{"type":"player","number":1}'));

  ws.send(JSON.stringify({ a: true }));
  await waitFor('A on the pad', () => padHas(BUTTON.a));

  // One message in three frames.
  const text = JSON.stringify({ b: true, lx: 0.5 });
  ws.send(text.slice(0, 3), { fin: false });
  ws.send(text.slice(3, 9), { fin: false });
  ws.send(text.slice(9), { fin: true });
  await waitFor('B from the fragments', () => padHas(BUTTON.b));

  ws.ping('are you there');
  await waitFor('the pong', () => seen.pongs.includes('are you there'));

  const removedBefore = corvane.calls('vigem_target_remove').length;
  ws.close(4000, 'bye');
  await waitFor('the close answer', () => seen.close);
  assert.equal(seen.close.code, 4000, 'the server answers with the client\'s code');
  await waitFor('the pad unplugged', () => corvane.calls('vigem_target_remove').length > removedBefore);
});

test('a ws client that breaks the protocol is closed with the code that names it; others play on', async () => {
  const other = await connect();
  await waitFor('the other numbered', () => other.seen.messages.length > 0);
  const cases = [
    // Text that is not UTF-8.
    { name: 'bad UTF-8', code: 1007, act: (ws) => ws.send(Buffer.from([0x7b, 0xff, 0x7d]), { binary: false }) },
    // Far beyond what a phone's message can be.
    { name: 'message too big', code: 1009, act: (ws) => ws.send('x'.repeat(70 * 1024)) },
  ];
  for (const c of cases) {
    const { ws, seen } = await connect();
    await waitFor(`${c.name}: numbered`, () => seen.messages.length > 0);
    c.act(ws);
    await waitFor(`${c.name}: closed`, () => seen.close, 5000);
    assert.equal(seen.close.code, c.code, c.name);
  }
  other.ws.send(JSON.stringify({ y: true }));
  await waitFor('Y from the other client', () => padHas(BUTTON.y));
  assert.equal(other.ws.readyState, WebSocket.OPEN);
  other.ws.close();
  await waitFor('the other closed', () => other.seen.close);
});
