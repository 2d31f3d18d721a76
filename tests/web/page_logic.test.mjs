// The page's own rules, without a browser: messages, stick/D-pad/trigger geometry, touchpad.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { dpadDirections, stickValue, triggerValue } from '../../src/web/page/controls.js';
import { TouchPad } from '../../src/web/page/touchpad.js';
import { Pairing, newKey, pairingKeyOf } from '../../src/web/page/pairing.js';
import { encodeMouse, encodeState, isWaitingMessage, neutralState, parsePlayerNumber } from '../../src/web/page/wire.js';

test('a controller message is the whole state, 21 keys in order, no type', () => {
  const state = { ...neutralState(), ly: -1, a: true, lx: -0.00001, rt: 0.123456 };
  const text = encodeState(state);
  assert.deepEqual(Object.keys(JSON.parse(text)), ['lx', 'ly', 'rx', 'ry', 'lt', 'rt', 'a', 'b', 'x', 'y', 'lb', 'rb',
    'start', 'select', 'home', 'du', 'dd', 'dl', 'dr', 'ls', 'rs']);
  assert.match(text, /^\{"lx":0,"ly":-1,"rx":0,"ry":0,"lt":0,"rt":0\.1235,"a":true,"b":false,/); // no "-0"
  assert.equal(encodeState({ ...neutralState(), lx: NaN }).startsWith('{"lx":0,'), true);
});

test('a mouse message carries the buttons and wheel only when given', () => {
  assert.equal(encodeMouse({ dx: 1.5, dy: -2 }), '{"type":"mouse","dx":1.5,"dy":-2}');
  assert.equal(encodeMouse({ ld: false, rd: true }), '{"type":"mouse","dx":0,"dy":0,"ld":false,"rd":true}');
  assert.equal(encodeMouse({ sc: -0.5 }), '{"type":"mouse","dx":0,"dy":0,"sc":-0.5}');
});

test('the player number is read as the app reads it', () => {
  const cases = [
    ['{"type":"player","number":3}', 3],
    ['{"type":"player","number":2.9}', 2],
    ['{"type":"player","number":"2"}', null],
    ['{"type":"Player","number":2}', null],
    ['{"type":"player"}', null],
    ['[1]', null],
    ['not json', null],
    [null, null],
  ];
  for (const [text, number] of cases) assert.equal(parsePlayerNumber(text), number, String(text));
  assert.equal(isWaitingMessage('{"type":"waiting"}'), true);
  for (const text of ['{"type":"player","number":1}', '"waiting"', 'null', 'x', null]) assert.equal(isWaitingMessage(text), false);
});

test('pairing: the key comes from the fragment only in its form, the device key is made once and kept', () => {
  const key = 'AbCdEfGhIjKlMnOpQrStU_';
  const cases = [[`#pair=${key}`, key], [`#x=1&pair=${key}`, key], [`#pair=${key}x`, null], ['#pair=short', null],
    [`#pair=${key.replace('_', '/')}`, null], ['', null], [undefined, null]];
  for (const [hash, expected] of cases) assert.equal(pairingKeyOf(hash), expected, String(hash));
  assert.match(newKey(), /^[A-Za-z0-9_-]{22}$/);
  assert.equal(newKey(() => new Uint8Array(16).fill(255)), '_____________________w');

  const items = new Map();
  const storage = { get: (name) => items.get(name) ?? null, set: (name, value) => items.set(name, value) };
  const replaced = [];
  const location = { hash: `#pair=${key}`, pathname: '/', search: '' };
  const history = { replaceState: (state, title, url) => replaced.push(url) };
  const first = new Pairing({ storage, location, history });
  const device = items.get('device');
  assert.match(device, /^[A-Za-z0-9_-]{22}$/);
  assert.deepEqual(JSON.parse(first.hello()), { type: 'hello', device, pair: key });
  first.settle(); // played or waited: the key is not sent again and leaves the address bar
  assert.deepEqual(JSON.parse(first.hello()), { type: 'hello', device });
  assert.deepEqual(replaced, ['/']);

  const again = new Pairing({ storage, location: { hash: '', pathname: '/', search: '' }, history });
  assert.equal(again.deviceKey, device);
  items.set('device', 'not a key');
  assert.notEqual(new Pairing({ storage, location, history }).deviceKey, 'not a key');
});

test('a stick is the finger within its circle, clamped to the unit circle, y down', () => {
  const rect = { left: 0, top: 0, width: 100, height: 100 };
  assert.deepEqual(stickValue({ x: 50, y: 50 }, rect), { x: 0, y: 0 });
  assert.deepEqual(stickValue({ x: 75, y: 50 }, rect), { x: 0.5, y: 0 });
  assert.deepEqual(stickValue({ x: 50, y: -400 }, rect), { x: 0, y: -1 }); // far past the edge: full up
  const corner = stickValue({ x: 100, y: 100 }, rect);
  assert.ok(Math.abs(Math.hypot(corner.x, corner.y) - 1) < 1e-9 && corner.x > 0.7 && corner.y > 0.7);
});

test('the D-pad gives one direction near an arm, two in a corner, none at the hub or far away', () => {
  const rect = { left: 0, top: 0, right: 90, bottom: 90, width: 90, height: 90 };
  const held = (x, y) => Object.entries(dpadDirections({ x, y }, rect)).filter(([, on]) => on).map(([k]) => k).sort().join('+');
  const cases = [[45, 5, 'du'], [45, 85, 'dd'], [5, 45, 'dl'], [85, 45, 'dr'], [85, 5, 'dr+du'], [5, 85, 'dd+dl'],
    [5, 5, 'dl+du'], [85, 85, 'dd+dr'], [45, 45, ''], [45, -10, 'du'], [45, -60, '']];
  for (const [x, y, expected] of cases) assert.equal(held(x, y), expected, `${x},${y}`);
});

test('a trigger is pulled fully at the screen-edge end, not at all at the inner end', () => {
  const rect = { left: 100, right: 300, width: 200 };
  assert.equal(triggerValue({ x: 100 }, rect, true), 1); // LT: the edge is on the left
  assert.equal(triggerValue({ x: 300 }, rect, true), 0);
  assert.equal(triggerValue({ x: 300 }, rect, false), 1); // RT: the edge is on the right
  assert.equal(triggerValue({ x: 200 }, rect, false), 0.5);
});

test('touchpad: the first finger moves, a second finger scrolls and the first then sends nothing', () => {
  const sent = [];
  const pad = new TouchPad({ send: (d) => sent.push(d), sensitivity: () => 2 });
  pad.down(7, { x: 0, y: 0 });
  pad.move(7, { x: 3, y: -1 });
  pad.down(4, { x: 50, y: 50 });
  pad.move(7, { x: 10, y: 10 }); // the pointer finger while two are down: nothing
  pad.move(4, { x: 50, y: 10 }); // up by 40: one notch away from the user
  pad.up(7); // the remaining finger takes over the pointer
  pad.move(4, { x: 51, y: 10 });
  pad.move(9, { x: 1, y: 1 }); // a finger it never saw go down
  assert.deepEqual(sent, [{ dx: 6, dy: -2 }, { dx: 0, dy: 0, sc: 1 }, { dx: 2, dy: 0 }]);
});
