// The page's own rules, without a browser: messages, stick/D-pad/trigger geometry, touchpad,
// finger routing, when stick motion is sent, keeping the screen on and what trouble says.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import { KeepAwake } from '../../src/web/page/awake.js';
import { dpadDirections, STICK_DEAD, stickValue, triggerValue } from '../../src/web/page/controls.js';
import { FAIR_BELOW_MS, GOOD_BELOW_MS, linkBand, linkOf } from '../../src/web/page/link.js';
import { FingerRouter, MOUSE_ID, TAP_MAX_MS, tapHolder, TOUCH_MOUSE_QUIET_MS } from '../../src/web/page/fingers.js';
import { Routing } from '../../src/web/page/routing.js';
import { geometryWatch } from '../../src/web/page/screen.js';
import { MAX_MESSAGES_PER_SECOND, Outbox, RateBound } from '../../src/web/page/sender.js';
import { pageStorage, Settings } from '../../src/web/page/settings.js';
import { describe, HINT_AFTER_MS, StatusWatch } from '../../src/web/page/status.js';
import { DEFAULT_SENSITIVITY, DRAG_AFTER_TAP_MS, TAP_MS, TAP_SLOP_PX, TouchPad } from '../../src/web/page/touchpad.js';
import { curveOf, defaultFeel, faceHeld, feelFrom, stickCentre, stickDeflection } from '../../src/web/page/feel.js';
import { decodeLayout, encodeLayout, layoutCodeOf, layoutFaults, MAX_CODE_LENGTH, PRESETS, RESERVED, overlaps, UNIT_KEYS } from '../../src/web/page/layouts.js';
import { fitBox, SNAP_GAP_PX } from '../../src/web/page/editor.js';
import {
  CHAIN_LENGTH, Pairing, RENEW_LEFT, chainLink, chainOf, idOf, newKey, nonceOf, pairingKeyOf, proofsFor,
} from '../../src/web/page/pairing.js';
import { hex, hmacSha256, sha256 } from '../../src/web/page/sha256.js';
import { PULSE_PERIOD_MS, rumbleFrom, rumbleStrength, vibrationPattern } from '../../src/web/page/rumble.js';
import { AXES, BUTTONS, encodeMouse, encodeState, neutralState, parseMessage, parsePlayerNumber } from '../../src/web/page/wire.js';

test('a controller message is the whole state, 21 keys in order, no type', () => {
  const state = { ...neutralState(), ly: -1, a: true, lx: -0.00001, rt: 0.123456 };
  const text = encodeState(state);
  // The order itself is checked against the program's (PageAgreement in web_pages_test.cpp).
  assert.deepEqual(Object.keys(JSON.parse(text)), [...AXES, ...BUTTONS]);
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
});

const bytesOfHex = (text) => Uint8Array.from(text.match(/../g), (pair) => parseInt(pair, 16));

test('pairing: the key comes from the fragment only in its form, the chain is made once, kept and moves on', () => {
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
  let fill = 0;
  const random = (bytes) => bytes.fill(fill++);
  const first = new Pairing({ storage, location, history, random });
  const nonce = 'Zm9vYmFyYmF6cXV4cXV1eA';
  const hello = JSON.parse(first.hello(nonce));
  assert.deepEqual(Object.keys(hello), ['type', 'id', 'anchor', 'link', 'proof', 'pair']);
  const { seed } = JSON.parse(items.get('chain'));
  assert.ok(!JSON.stringify(hello).includes(seed) && !JSON.stringify(hello).includes(key), 'no secret in the clear');
  assert.equal(hello.id, idOf(hello.anchor));
  assert.equal(hex(chainLink(bytesOfHex(seed), CHAIN_LENGTH)), hello.anchor);
  assert.equal(hex(sha256(bytesOfHex(hello.link))), hello.anchor, 'the first link: just below the anchor');
  first.settle(); // played or waited: the key is not sent again and leaves the address bar
  const second = JSON.parse(first.hello(nonce));
  assert.deepEqual(Object.keys(second), ['type', 'id', 'anchor', 'link', 'proof']);
  assert.equal(hex(sha256(bytesOfHex(second.link))), hello.link, 'each connection the link below the last');
  assert.deepEqual(replaced, ['/']);

  // Kept: a new page goes on from where the last one stopped.
  const again = new Pairing({ storage, location: { hash: '', pathname: '/', search: '' }, history, random });
  const third = JSON.parse(again.hello(nonce));
  assert.equal(third.id, hello.id);
  assert.equal(hex(sha256(bytesOfHex(third.link))), second.link);

  // Running low: a new chain's anchor goes with a link of the old one, until it is taken.
  again.state.used = CHAIN_LENGTH - RENEW_LEFT;
  const renewing = JSON.parse(again.hello(nonce));
  assert.match(renewing.next, /^[0-9a-f]{64}$/);
  assert.equal(hex(chainLink(bytesOfHex(renewing.link), CHAIN_LENGTH - RENEW_LEFT + 1)), hello.anchor, 'a link of the old chain');
  assert.equal(JSON.parse(again.hello(nonce)).next, renewing.next, 'not heard: offered again');
  again.taken();
  const moved = JSON.parse(again.hello(nonce));
  assert.equal(moved.id, hello.id, 'the same phone to the PC');
  assert.equal(moved.anchor, renewing.next);
  assert.equal(moved.next, undefined);
  assert.equal(hex(sha256(bytesOfHex(moved.link))), moved.anchor);
  // Told to wait, it goes by its chain's own id.
  again.waiting();
  assert.equal(JSON.parse(again.hello(nonce)).id, idOf(moved.anchor));
  // Spent to the end without a new chain taken: a new phone.
  again.state = { ...again.state, used: CHAIN_LENGTH, next: null };
  assert.notEqual(JSON.parse(again.hello(nonce)).anchor, moved.anchor);

  // Garbage kept is replaced.
  items.set('chain', '{"id":"x"}');
  assert.match(new Pairing({ storage, location, history, random }).state.seed, /^[0-9a-f]{64}$/);
});

// FIPS 180-2 appendix B and RFC 4231's test cases.
test('the page\'s SHA-256 and HMAC-SHA-256 give the standards\' test vectors', () => {
  const sha = [
    ['', 'e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855'],
    ['abc', 'ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad'],
    ['abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq', '248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1'],
    ['a'.repeat(1000000), 'cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0'],
    ['a'.repeat(55), '9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318'], // padding fits one block
    ['a'.repeat(56), 'b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a'], // needs a second
  ];
  for (const [text, digest] of sha) assert.equal(hex(sha256(text)), digest, `${text.length} bytes`);
  const bytes = (n, value) => new Uint8Array(n).fill(value);
  const hmac = [
    [bytes(20, 0x0b), 'Hi There', 'b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7'],
    ['Jefe', 'what do ya want for nothing?', '5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843'],
    [bytes(20, 0xaa), bytes(50, 0xdd), '773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe'],
    [bytes(131, 0xaa), 'Test Using Larger Than Block-Size Key - Hash Key First',
      '60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54'],
    [bytes(131, 0xaa), 'This is a test using a larger than block-size key and a larger than block-size data. The key needs to be hashed before being used by the HMAC algorithm.',
      '9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2'],
  ];
  for (const [key, message, mac] of hmac) assert.equal(hex(hmacSha256(key, message)), mac);
});

// The same worked example as the server's (PhoneProof in helpers_test.cpp).
test('the page\'s answer to a nonce is the one the server checks', () => {
  const nonce = 'Zm9vYmFyYmF6cXV4cXV1eA';
  assert.equal(nonceOf({ type: 'challenge', nonce }), nonce);
  for (const bad of [{ type: 'challenge', nonce: 'short' }, { type: 'challenge', nonce: 7 }, { type: 'waiting' }, null]) {
    assert.equal(nonceOf(bad), null, JSON.stringify(bad));
  }
  // A page that had a device key before the chains starts its first chain from it (the
  // secret the PC kept for it) and moves on to a random one at once.
  const items = new Map([['device', 'AbCdEfGhIjKlMnOpQrStU_']]);
  const storage = { get: (name) => items.get(name) ?? null, set: (name, value) => items.set(name, value) };
  const location = { hash: '#pair=4kX0v9Qm2bYtLr8sWzH1cA', pathname: '/', search: '' };
  const pairing = new Pairing({ storage, location, history: { replaceState() {} }, random: (bytes) => bytes.fill(7) });
  assert.equal(pairing.state.seed, 'd26efe724d7f8d0b9aaec60573fad5c0703afcacdbcb04eb3f4ad9c262042a98');
  const hello = JSON.parse(pairing.hello(nonce));
  assert.deepEqual(hello, {
    type: 'hello',
    id: '17d549f6c4bbe326a8e2cfc7e2ddffe2cac6f0fd6f484f9eb8624aca406651f5',
    anchor: 'aed032ab2cc368380bf2bbf59b01c01a0125591eb45a2b68d17ee424ad94b095',
    link: '484b976809069df47816a2ab7a0a7114eee63fdfd787af8b8c39a89f42fed1fc',
    proof: 'd5c6d55469d157028311de7cb569cd65c5350813afbed7ee77e7b9bf63fcd02a',
    next: chainOf(new Uint8Array(32).fill(7)).anchor,
    pair: 'a0124acb336481a86586e8a7693d0e752dd8b34ab6e08cf049e7609eac10b417',
  });
  // Worked out with Python's hashlib: the chain of 32 bytes 0, 1, … 31.
  const counted = chainOf(Uint8Array.from({ length: 32 }, (_, i) => i));
  assert.equal(counted.seed, '000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f');
  assert.equal(counted.anchor, 'fbd3136db367d4cb21dc522f7e8a28ccce1bec79ee01d51fcd31af5d31c08754');
  // The marks it keeps are links of the chain: an answer from a mark is the one from the seed.
  assert.equal(counted.marks.length, CHAIN_LENGTH / 256);
  assert.equal(counted.marks[3], hex(chainLink(bytesOfHex(counted.seed), 3 * 256)));
  const state = { id: '0'.repeat(64), ...counted, used: 1000, next: null };
  const { marks, ...unmarked } = state;
  assert.deepEqual(proofsFor({ state, nonce }), proofsFor({ state: unmarked, nonce }));
  assert.equal(idOf('fbd3136db367d4cb21dc522f7e8a28ccce1bec79ee01d51fcd31af5d31c08754'),
    '091b9ec75bfc97be5af7ff900cc304204516931074b8b93e87b5e52be4458ce3');
  assert.equal(JSON.parse(pairing.hello(nonce)).link, '93042849fb7ad41ba45be246251054cbc64bc91042f189f95e5744e975cde56e');
});

test('a rumble message gives its motors clamped to 0–1; without both as numbers it gives nothing', () => {
  const cases = [
    ['{"type":"rumble","large":1,"small":0.25}', { large: 1, small: 0.25 }],
    ['{"type":"rumble","large":0,"small":0}', { large: 0, small: 0 }],
    ['{"type":"rumble","large":7,"small":-1}', { large: 1, small: 0 }],
    ['{"type":"rumble","large":0.5}', null],
    ['{"type":"rumble","large":"1","small":0}', null],
  ];
  for (const [text, rumble] of cases) assert.deepEqual(rumbleFrom(parseMessage(text)), rumble, text);
});

test('the phone\'s one motor pulses with the stronger motor: its share of each period follows the strength', () => {
  assert.equal(rumbleStrength({ large: 0.2, small: 0.7 }), 0.7);
  assert.equal(rumbleStrength(null), 0);
  assert.deepEqual(vibrationPattern(0), []);
  assert.deepEqual(vibrationPattern(1), [2000]); // one long pulse
  const half = vibrationPattern(0.5);
  assert.deepEqual(half.slice(0, 4), [25, 25, 25, 25]);
  assert.equal(half.reduce((a, b) => a + b, 0), 2000);
  const faint = vibrationPattern(0.01); // still felt: the shortest pulse
  assert.deepEqual(faint.slice(0, 2), [8, PULSE_PERIOD_MS - 8]);
  assert.deepEqual(vibrationPattern(0.8).slice(0, 2), [40, 10]);
  assert.deepEqual(vibrationPattern(0.9), [2000]); // pauses too short to feel: one long pulse
});

test('a stick is centred where the thumb landed, with a small dead zone and full deflection at the base radius', () => {
  const origin = { x: 300, y: 200 };
  const radius = 60;
  const at = (dx, dy) => stickValue({ x: origin.x + dx, y: origin.y + dy }, origin, radius);
  assert.deepEqual(at(0, 0), { x: 0, y: 0 }); // landing gives nothing, wherever it lands
  assert.deepEqual(at(radius * STICK_DEAD * 0.9, 0), { x: 0, y: 0 }); // a trembling thumb
  const justOut = at(radius * STICK_DEAD + 1, 0);
  assert.ok(justOut.x > 0 && justOut.x < 0.03, `just past the dead zone: ${justOut.x}`); // no jump at its rim
  assert.deepEqual(at(radius, 0), { x: 1, y: 0 });
  assert.deepEqual(at(0, -3 * radius), { x: 0, y: -1 }); // far past the base: full up, y grows down
  const half = at(-radius * (STICK_DEAD + (1 - STICK_DEAD) / 2), 0);
  assert.ok(Math.abs(half.x + 0.5) < 1e-9, `half way out is half deflection: ${half.x}`);
  const corner = at(radius, radius);
  assert.ok(Math.abs(Math.hypot(corner.x, corner.y) - 1) < 1e-9 && corner.x > 0.7 && corner.y > 0.7);
});

test('the D-pad gives one direction near an arm, two in a corner, none at the hub or far away', () => {
  const rect = { left: 0, top: 0, right: 90, bottom: 90, width: 90, height: 90 };
  const held = (x, y) => Object.entries(dpadDirections({ x, y }, rect)).filter(([, on]) => on).map(([k]) => k).sort().join('+');
  const cases = [[45, 5, 'du'], [45, 85, 'dd'], [5, 45, 'dl'], [85, 45, 'dr'], [85, 5, 'dr+du'], [5, 85, 'dd+dl'],
    [5, 5, 'dl+du'], [85, 85, 'dd+dr'], [45, 45, ''], [45, -10, 'du'], [45, -60, '']];
  for (const [x, y, expected] of cases) assert.equal(held(x, y), expected, `${x},${y}`);
});

test('a trigger pulls fully wherever a finger lands on it; sliding towards the middle eases it off', () => {
  const rect = { left: 100, right: 300, width: 200 };
  const cases = [
    // [trigger, landed at x, now at x, value]
    ['lt', 110, 110, 1], ['lt', 200, 200, 1], ['lt', 290, 290, 1], // a tap pulls fully anywhere
    ['lt', 200, 204, 1], // a wobble within the slack
    ['lt', 100, 203, 0.5], // LT's middle is to the right: half way across (past the slack) eases it half off
    ['lt', 100, 400, 0], ['lt', 200, 150, 1], // out past its end; outwards stays full
    ['rt', 300, 197, 0.5], ['rt', 300, 0, 0], ['rt', 250, 270, 1],
  ];
  for (const [key, from, to, value] of cases) {
    const got = triggerValue({ x: to }, { x: from }, rect, key === 'lt');
    assert.ok(Math.abs(got - value) < 1e-9, `${key} ${from}→${to}: ${got}, not ${value}`);
  }
});

test('stick feel: the dead zone, the curves and the sensitivity (a table)', () => {
  const origin = { x: 0, y: 0 };
  const travel = 100;
  const cases = [
    // [dead zone, curve, thumb's travel in px, deflection]
    [0.08, 'linear', 0, 0], [0.08, 'linear', 8, 0], [0.08, 'linear', 54, 0.5], [0.08, 'linear', 100, 1], [0.08, 'linear', 250, 1],
    [0, 'linear', 30, 0.3], [0.3, 'linear', 30, 0], [0.3, 'linear', 65, 0.5], [0.3, 'linear', 100, 1],
    [0, 'smooth', 50, 0.25], [0, 'smooth', 100, 1], [0, 'precise', 50, 0.125], [0, 'precise', 100, 1],
    [0.2, 'smooth', 60, 0.25], [0.2, 'precise', 20.001, 0],
  ];
  for (const [dead, curve, dx, want] of cases) {
    const got = stickDeflection({ x: dx, y: 0 }, origin, travel, { dead, curve });
    assert.ok(Math.abs(got.x - want) < 1e-3 && got.y === 0, `${dead} ${curve} ${dx}: ${got.x}, not ${want}`);
  }
  // Just past the rim of any dead zone there is no jump, whatever the curve.
  for (const curve of ['linear', 'smooth', 'precise']) {
    for (const dead of [0, 0.15, 0.3]) assert.ok(stickDeflection({ x: dead * travel + 0.5, y: 0 }, origin, travel, { dead, curve }).x < 0.01);
    assert.equal(curveOf(curve, 1), 1);
  }
  // Diagonals stay inside the unit circle; y grows downwards.
  const corner = stickDeflection({ x: -300, y: 300 }, origin, travel, { dead: 0.1, curve: 'smooth' });
  assert.ok(Math.abs(Math.hypot(corner.x, corner.y) - 1) < 1e-9 && corner.x < 0 && corner.y > 0);
  // Read back: out of range or unknown falls back, field by field.
  assert.deepEqual(feelFrom({ sensitivity: 1.5, dead: 0.31, curve: 'wild', fixed: true }), { ...defaultFeel(), sensitivity: 1.5, fixed: true });
  assert.deepEqual(feelFrom('nonsense'), defaultFeel());
});

test('a floating stick is centred where the thumb lands, pulled inside so its ring stays whole', () => {
  const zone = { left: 24, top: 100, right: 400, bottom: 400 };
  const reach = 60;
  const cases = [
    [[200, 250], [200, 250]], // room all round: where it landed
    [[30, 250], [84, 250]], // 6 px from the zone's edge: pulled in by the rest of the ring
    [[390, 110], [340, 160]], // a corner
  ];
  for (const [[x, y], [cx, cy]] of cases) assert.deepEqual(stickCentre({ x, y }, zone, reach), { x: cx, y: cy }, `${x},${y}`);
  assert.deepEqual(stickCentre({ x: 10, y: 10 }, { left: 0, top: 0, right: 100, bottom: 100 }, 60), { x: 50, y: 50 }); // a zone too small: its middle
  // From a landing 6 px from the edge, the thumb reaches full deflection towards that edge
  // before it leaves the screen.
  const centre = stickCentre({ x: 30, y: 250 }, zone, reach);
  assert.equal(stickDeflection({ x: 24, y: 250 }, centre, reach).x, -1);
});

test('the face cluster: the nearest button, the two nearest between them, nothing only off the cluster', () => {
  // The diamond as the page draws it in a 150 px cluster: centres 48 px from the middle, radius 27.
  const rect = { left: 0, top: 0, right: 150, bottom: 150, width: 150, height: 150 };
  const buttons = [['y', 75, 27], ['x', 27, 75], ['b', 123, 75], ['a', 75, 123]].map(([key, x, y]) => ({ key, x, y, r: 27 }));
  const held = (x, y) => faceHeld({ x, y }, buttons, rect).sort().join('+');
  const cases = [
    [75, 123, 'a'], [75, 140, 'a'], [123, 75, 'b'], [99, 99, 'a+b'], [51, 51, 'x+y'], [100, 97, 'a+b'],
    [85, 118, 'a'], [140, 140, 'a+b'], [75, 10, 'y'], [-10, 75, 'x'], [-30, 75, ''], [75, 180, ''],
  ];
  for (const [x, y, want] of cases) assert.equal(held(x, y), want, `${x},${y}`);
  // Sliding from A to B: never nothing, and A stays held until B is.
  const path = [];
  for (let t = 0; t <= 1; t += 0.05) path.push(held(75 + 48 * t, 123 - 48 * t));
  assert.ok(path.every((p) => p !== ''), path.join(' '));
  const firstB = path.findIndex((p) => p.includes('b'));
  assert.ok(path.slice(0, firstB + 1).every((p) => p.includes('a')), path.join(' '));
  assert.equal(path.at(-1), 'b');
});

test('touchpad taps: one finger clicks, two fingers right-click, tap and hold drags; slides, long presses and scrolls do not click', () => {
  let clock = 0;
  const sent = [];
  const pad = new TouchPad({ send: (d) => sent.push(d), sensitivity: () => 1, now: () => clock });
  const clicks = () => sent.filter((d) => d.ld !== undefined || d.rd !== undefined)
    .map((d) => (d.ld !== undefined ? `L${d.ld ? '↓' : '↑'}` : `R${d.rd ? '↓' : '↑'}`)).join(' ');
  const run = (steps) => {
    sent.length = 0;
    clock += 10000; // long after any earlier tap
    for (const [what, id, x, y] of steps) {
      if (what === 'wait') clock += id;
      else if (what === 'down') pad.down(id, { x, y });
      else if (what === 'move') pad.move(id, { x, y });
      else if (what === 'cancel') pad.up(id, true);
      else pad.up(id);
    }
    return clicks();
  };
  const cases = [
    ['a tap', [['down', 1, 10, 10], ['wait', 80], ['move', 1, 14, 13], ['up', 1]], 'L↓ L↑'],
    ['a slide', [['down', 1, 10, 10], ['move', 1, 10 + TAP_SLOP_PX + 1, 10], ['move', 1, 12, 10], ['up', 1]], ''],
    ['a long press', [['down', 1, 10, 10], ['wait', TAP_MS + 1], ['up', 1]], ''],
    ['a cancelled touch', [['down', 1, 10, 10], ['cancel', 1]], ''],
    ['two fingers tap', [['down', 1, 10, 10], ['down', 2, 60, 10], ['wait', 90], ['up', 1], ['up', 2]], 'R↓ R↑'],
    ['two fingers scroll', [['down', 1, 10, 10], ['down', 2, 60, 10], ['move', 2, 60, 16], ['up', 2], ['up', 1]], ''],
    ['tap, then hold and move: a drag', [['down', 1, 10, 10], ['up', 1], ['wait', DRAG_AFTER_TAP_MS - 50],
      ['down', 2, 10, 10], ['move', 2, 50, 40], ['wait', 900], ['move', 2, 90, 40], ['up', 2]], 'L↓ L↑ L↓ L↑'],
    ['a double tap: a double click', [['down', 1, 10, 10], ['up', 1], ['wait', 100], ['down', 2, 10, 10], ['up', 2]], 'L↓ L↑ L↓ L↑'],
    ['two taps apart: two clicks, no drag', [['down', 1, 10, 10], ['up', 1], ['wait', DRAG_AFTER_TAP_MS + 1],
      ['down', 2, 10, 10], ['move', 2, 80, 10], ['up', 2]], 'L↓ L↑'],
  ];
  for (const [name, steps, want] of cases) assert.equal(run(steps), want, name);
  // While dragging, the pointer moves with the button held; letting go of everything
  // releases the button.
  run([['down', 1, 10, 10], ['up', 1], ['down', 2, 10, 10], ['move', 2, 30, 10]]);
  assert.deepEqual(sent.slice(-2), [{ dx: 0, dy: 0, ld: true }, { dx: 20, dy: 0 }]);
  pad.releaseAll();
  assert.deepEqual(sent.at(-1), { dx: 0, dy: 0, ld: false });
});

test('presets and layout codes: each preset is sound and clear of the top middle; a code round-trips; a bad one says why', () => {
  assert.deepEqual(Object.values(PRESETS).map((p) => p.name), ['Standard', 'Racing', 'Fighting', 'Twin-stick', 'Retro']);
  for (const [id, { layout }] of Object.entries(PRESETS)) {
    if (layout === null) continue;
    assert.deepEqual(Object.keys(layout.units).sort(), [...UNIT_KEYS].sort(), `${id} names every control`);
    assert.deepEqual(layoutFaults(layout), [], id);
    for (const [key, b] of Object.entries(layout.units)) if (!b.hidden) assert.ok(!overlaps(b, RESERVED), `${id} ${key} in the top middle`);
    const code = encodeLayout(layout);
    assert.ok(code.length <= MAX_CODE_LENGTH && /^[A-Za-z0-9_-]+$/.test(code), code);
    const back = decodeLayout(code);
    assert.equal(encodeLayout(back), code, id);
    for (const key of UNIT_KEYS) {
      const [a, b] = [layout.units[key], back.units[key]];
      assert.equal(Boolean(a.hidden), Boolean(b.hidden), `${id} ${key}`);
      if (!a.hidden) for (const f of ['x', 'y', 'w', 'h']) assert.ok(Math.abs(a[f] - b[f]) <= 0.5 / 250 + 1e-9, `${id} ${key}.${f}`);
    }
  }
  assert.equal(decodeLayout(encodeLayout(null)), null);
  assert.equal(layoutCodeOf('#pair=abc&layout=AQE'), 'AQE');
  const good = encodeLayout(PRESETS.retro.layout);
  const covering = { face: 'abxy', units: Object.fromEntries(UNIT_KEYS.map((k) => [k, { hidden: true }])) };
  covering.units.a = undefined;
  covering.units.dpad = { x: 0, y: 0, w: 0.5, h: 0.5 };
  covering.units.face = { x: 0.4, y: 0.4, w: 0.5, h: 0.5 };
  const cases = [
    ['', /isn’t a layout code/], ['not a code!', /isn’t a layout code/], ['A'.repeat(MAX_CODE_LENGTH + 1), /isn’t a layout code/],
    [`Ag${good.slice(2)}`, /another version/], [good.slice(0, -3), /damaged/], [`${good}AAAA`, /damaged/],
    [encodeLayout(covering), /on each other/],
  ];
  for (const [code, why] of cases) {
    const got = decodeLayout(code);
    assert.ok(got instanceof Error && why.test(got.message), `${code}: ${got && got.message}`);
  }
});

test('the editor keeps a control inside the field, off the others and at least its least size, and snaps it', () => {
  const field = { width: 600, height: 300 };
  const others = [{ x: 300, y: 100, w: 100, h: 100 }];
  const fit = (box, more = {}) => fitBox(box, { ...field, others, min: 44, square: false, ...more });
  const cases = [
    ['free', { x: 100, y: 150, w: 60, h: 50 }, { x: 100, y: 150, w: 60, h: 50 }],
    ['off the left edge: kept inside', { x: -40, y: 150, w: 60, h: 50 }, { x: 0, y: 150, w: 60, h: 50 }],
    ['5 px from the field edge: snapped to it', { x: 100, y: 245, w: 60, h: 50 }, { x: 100, y: 250, w: 60, h: 50 }],
    ['near the other one: snapped beside it with the gap', { x: 236, y: 204, w: 60, h: 50 }, { x: 300 - SNAP_GAP_PX - 60, y: 200 + SNAP_GAP_PX, w: 60, h: 50 }],
    ['too small: its least size', { x: 100, y: 30, w: 10, h: 10 }, { x: 100, y: 30, w: 44, h: 44 }],
    ['on the other one', { x: 320, y: 120, w: 60, h: 50 }, null],
  ];
  for (const [name, box, want] of cases) assert.deepEqual(fit(box), want, name);
  assert.deepEqual(fit({ x: 10, y: 0, w: 80, h: 120 }, { square: true, min: 48 }), { x: 10, y: 0, w: 80, h: 80 });
  // Resizing: the far corner snaps to the other's edge.
  assert.deepEqual(fit({ x: 200, y: 110, w: 93, h: 60 }, { resizing: true }), { x: 200, y: 110, w: 92, h: 60 });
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

test('the link message is read, and banded as the window bands a player\'s link', () => {
  const cases = [
    ['{"type":"link","ms":12}', 12],
    ['{"type":"link","ms":0}', 0],
    ['{"type":"link","ms":-3}', null],
    ['{"type":"link","ms":"12"}', null],
    ['{"type":"player","number":1}', null],
    ['not json', null],
  ];
  for (const [text, ms] of cases) assert.equal(linkOf(parseMessage(text)), ms, text);
  assert.deepEqual([1, 29, 30, 99, 100, 900].map(linkBand), ['good', 'good', 'fair', 'fair', 'poor', 'poor']);
  // The same limits as the window's (src/server/player_link.h).
  const header = readFileSync(new URL('../../src/server/player_link.h', import.meta.url), 'utf8');
  assert.equal(Number(header.match(/goodBelowMs = (\d+)/)[1]), GOOD_BELOW_MS);
  assert.equal(Number(header.match(/fairBelowMs = (\d+)/)[1]), FAIR_BELOW_MS);
});

test('a server message with a type is handed on; anything else is not', () => {
  assert.deepEqual(parseMessage('{"type":"link","ms":12}'), { type: 'link', ms: 12 });
  for (const text of ['{"ms":1}', '{"type":3}', '[{"type":"x"}]', 'null', 'nope', null]) assert.equal(parseMessage(text), null, String(text));
});

// --- finger routing ---------------------------------------------------------------------

function routerWith({ blocked = () => false } = {}) {
  const log = [];
  let clock = 1000;
  const router = new FingerRouter({
    claim: (id, point, target) => (target === 'nothing' ? null : {
      move: (p) => log.push(`move ${id} ${p.x}`),
      up: ({ cancelled }) => log.push(`${cancelled ? 'cancel' : 'up'} ${id}`),
      landed: log.push(`down ${id} ${target}`),
    }),
    takes: (target) => target !== 'slider',
    blocked,
    now: () => clock,
  });
  return { router, log, tick: (ms) => { clock += ms; } };
}

const touch = (id, x = 0, target = 'a') => ({ identifier: id, clientX: x, clientY: 0, target });
function touchEvent(type, changed, down, { cancelable = true } = {}) {
  const event = { type, changedTouches: changed, touches: down, cancelable, target: changed[0] && changed[0].target, prevented: false };
  event.preventDefault = () => { event.prevented = true; };
  return event;
}
function mouseEvent(x = 0, target = 'a', extra = {}) {
  const event = { button: 0, clientX: x, clientY: 0, target, cancelable: true, ...extra };
  event.preventDefault = () => {};
  return event;
}

test('each finger goes to what it landed on, until it lifts; a finger the browser forgot lets go', () => {
  const { router, log } = routerWith();
  const one = touch(1, 10);
  const two = touch(2, 20, 'b');
  const start = touchEvent('touchstart', [one], [one]);
  router.touchStart(start);
  assert.equal(start.prevented, true);
  router.touchStart(touchEvent('touchstart', [two], [one, two]));
  router.touchMove(touchEvent('touchmove', [touch(2, 25, 'b')], [one, two]));
  router.touchStart(touchEvent('touchstart', [touch(3, 0, 'nothing')], [one, two])); // nothing there: not followed
  router.touchMove(touchEvent('touchmove', [touch(3, 5, 'nothing')], [one, two]));
  // Finger 2 lifts; the same event no longer lists finger 1 either (its end was lost).
  router.touchEnd(touchEvent('touchend', [two], []));
  assert.deepEqual(log, ['down 1 a', 'down 2 b', 'move 2 25', 'up 2', 'cancel 1']);
  assert.equal(router.size, 0);

  const slider = touchEvent('touchstart', [touch(4, 0, 'slider')], [touch(4, 0, 'slider')]);
  router.touchStart(slider);
  assert.equal(slider.prevented, false, 'the browser keeps what the page does not take');
  router.touchEnd(touchEvent('touchcancel', [], []));
});

test('nothing lands while the controls are covered, and letting go cancels every finger', () => {
  let covered = true;
  const { router, log } = routerWith({ blocked: () => covered });
  router.touchStart(touchEvent('touchstart', [touch(1)], [touch(1)]));
  assert.equal(router.size, 0);
  covered = false;
  router.touchStart(touchEvent('touchstart', [touch(2)], [touch(1), touch(2)]));
  router.releaseAll();
  router.touchMove(touchEvent('touchmove', [touch(2, 9)], [touch(1), touch(2)]));
  router.touchEnd(touchEvent('touchend', [touch(2)], [touch(1)]));
  assert.deepEqual(log, ['down 2 a', 'cancel 2']);
});

test('the browser\'s mouse echo of a touch never counts, even when the touch could not be cancelled', () => {
  const { router, log, tick } = routerWith();
  // A tap whose touchstart is not cancelable: the browser follows it with mouse events.
  router.touchStart(touchEvent('touchstart', [touch(1)], [touch(1)], { cancelable: false }));
  router.touchEnd(touchEvent('touchend', [touch(1)], [], { cancelable: false }));
  router.mouseDown(mouseEvent());
  router.mouseUp(mouseEvent());
  tick(TOUCH_MOUSE_QUIET_MS - 1);
  router.mouseDown(mouseEvent());
  router.mouseUp(mouseEvent());
  // Marked as coming from touch (Chromium says so), however late.
  tick(10 * TOUCH_MOUSE_QUIET_MS);
  router.mouseDown(mouseEvent(0, 'a', { sourceCapabilities: { firesTouchEvents: true } }));
  router.mouseUp(mouseEvent());
  assert.deepEqual(log, ['down 1 a', 'up 1']);
  // A real mouse, long after the last touch, plays.
  router.mouseDown(mouseEvent(3));
  router.mouseMove(mouseEvent(8));
  router.mouseUp(mouseEvent(8));
  assert.deepEqual(log.slice(2), [`down ${MOUSE_ID} a`, `move ${MOUSE_ID} 8`, `up ${MOUSE_ID}`]);
  // While a finger is down, no mouse counts.
  router.touchStart(touchEvent('touchstart', [touch(5)], [touch(5)]));
  tick(10 * TOUCH_MOUSE_QUIET_MS);
  router.mouseDown(mouseEvent());
  assert.equal(router.has(MOUSE_ID), false);
});

test('a deliberate tap counts; a long press, a slide or a cancelled touch does not', () => {
  let clock = 0;
  const cases = [
    ['quick tap', 120, 3, {}, 1],
    ['long press', TAP_MAX_MS + 300, 0, {}, 0],
    ['slide', 120, 40, {}, 0],
    ['cancelled', 80, 0, { cancelled: true }, 0],
  ];
  for (const [name, ms, dx, how, taps] of cases) {
    let tapped = 0;
    const holder = tapHolder({ x: 50, y: 50 }, () => clock, () => { tapped += 1; });
    clock += ms;
    holder.move({ x: 50 + dx, y: 50 });
    holder.up(how);
    assert.equal(tapped, taps, name);
  }
});

// --- the page's fingers ---------------------------------------------------------------

// The page with stand-ins for its elements (a target is the name of what it lands on) and
// for the pad (A is held while a finger is on it); what goes to the PC is in `sent`.
function pageWith({ online = () => true } = {}) {
  const sent = [];
  let clock = 0;
  const element = (name, left, right) => ({
    contains: (target) => target === name,
    getBoundingClientRect: () => ({ left, right, top: 0, bottom: 100 }),
  });
  const mouseButtons = { left: element('left', 0, 50), right: element('right', 50, 100) };
  const shown = { mode: 'pad', mouse: { left: false, right: false } };
  const outbox = new Outbox({
    send: (text) => online() && sent.push(JSON.parse(text)) > 0,
    showMouse: (which, held) => { shown.mouse[which] = held; },
    timing: { now: () => clock, setTimer: () => 1, clearTimer: () => {} },
  });
  const padFingers = new Set();
  const padState = () => ({ ...neutralState(), a: padFingers.size > 0 });
  const pad = {
    claim(id, point, target) {
      if (target !== 'A') return null;
      padFingers.add(id);
      outbox.padChanged(padState(), { buttons: true });
      return { move() {}, up: () => { padFingers.delete(id); outbox.padChanged(padState(), { buttons: true }); } };
    },
    releaseAll() { padFingers.clear(); },
  };
  const routing = new Routing({
    pad,
    touchpad: new TouchPad({ send: (delta) => outbox.send(encodeMouse(delta)), sensitivity: () => 2 }),
    outbox,
    tabs: { pad: element('tab-pad'), touchpad: element('tab-touchpad') },
    mouseButtons,
    surface: element('surface'),
    showMode: (mode) => { shown.mode = mode; },
    blocked: () => !online(),
    now: () => clock,
  });
  const fingers = routing.fingers;
  const down = (id, target, x = 10) => fingers.touchStart(touchEvent('touchstart', [touch(id, x, target)], [touch(id, x, target)]));
  const move = (id, x) => fingers.touchMove(touchEvent('touchmove', [touch(id, x)], [touch(id, x)]));
  const up = (id) => fingers.touchEnd(touchEvent('touchend', [touch(id)], []));
  const tap = (id, target) => { down(id, target); clock += 100; up(id); };
  return { routing, outbox, sent, shown, down, move, up, tap, tick: (ms) => { clock += ms; } };
}
const mouseSent = (message) => message.type === 'mouse';

test('fingers go to the pad in the controller mode, to the mouse buttons and the surface in the touchpad mode', () => {
  const page = pageWith();
  page.down(1, 'A');
  page.down(2, 'surface'); // nothing of the touchpad's while the pad shows
  page.up(1);
  page.up(2);
  assert.deepEqual(page.sent.map((m) => m.a), [true, false]);

  page.tap(3, 'tab-touchpad');
  assert.equal(page.shown.mode, 'touchpad');
  page.sent.length = 0;
  page.down(4, 'A'); // the pad is hidden
  page.down(5, 'surface', 10);
  page.move(5, 25);
  page.up(5);
  // Two fingers on the left button: held until the last lets go, by lifting or sliding off.
  page.down(6, 'left', 10);
  page.down(7, 'left', 20);
  assert.equal(page.shown.mouse.left, true);
  page.up(6);
  page.move(7, 30); // still on it
  page.move(7, 70); // slid off onto the right button: let go, and the right one is not pressed
  page.up(7);
  assert.deepEqual(page.sent, [
    { type: 'mouse', dx: 30, dy: 0 },
    { type: 'mouse', dx: 0, dy: 0, ld: true },
    { type: 'mouse', dx: 0, dy: 0, ld: false },
  ]);
  assert.deepEqual(page.shown.mouse, { left: false, right: false });
});

test('switching modes takes a deliberate tap, and lets go of everything held', () => {
  const page = pageWith();
  page.down(1, 'tab-touchpad');
  page.tick(TAP_MAX_MS + 100); // a long press
  page.up(1);
  assert.equal(page.shown.mode, 'pad');
  page.tap(2, 'tab-pad'); // the mode shown already: nothing happens
  assert.deepEqual(page.sent, []);

  page.down(3, 'A');
  page.tap(4, 'tab-touchpad');
  assert.equal(page.routing.mode, 'touchpad');
  assert.equal(page.routing.holding, false);
  // A's finger lets go, then the neutral state and both mouse buttons up go out whatever went before.
  assert.deepEqual(page.sent.map((m) => (mouseSent(m) ? m : m.a)), [true, false, false, { type: 'mouse', dx: 0, dy: 0, ld: false, rd: false }]);
  page.up(3); // its end comes after the switch: nothing more
  assert.equal(page.sent.length, 4);

  page.sent.length = 0;
  page.down(5, 'right');
  page.down(6, 'surface');
  page.routing.letGo(); // the page hid, turned or lost its connection
  page.move(6, 40);
  assert.deepEqual(page.sent.filter(mouseSent), [
    { type: 'mouse', dx: 0, dy: 0, rd: true },
    { type: 'mouse', dx: 0, dy: 0, rd: false },
    { type: 'mouse', dx: 0, dy: 0, ld: false, rd: false },
  ]);
  assert.deepEqual(page.shown.mouse, { left: false, right: false });
});

test('the outbox sends a state once, tries again what could not go, and a new connection gets what is held', () => {
  let online = false;
  const page = pageWith({ online: () => online });
  page.outbox.padChanged({ ...neutralState(), b: true }, { buttons: true }); // offline: nothing went
  online = true;
  page.outbox.padChanged({ ...neutralState(), b: true }, { buttons: true });
  page.outbox.padChanged({ ...neutralState(), b: true }, { buttons: true }); // the same again
  page.outbox.holdMouse('right', 1, true);
  page.outbox.resend(); // reconnected
  assert.deepEqual(page.sent.map((m) => (mouseSent(m) ? `mouse ${m.ld} ${m.rd}` : `b ${m.b}`)),
    ['b true', 'mouse undefined true', 'b true', 'mouse false true']);
});

test('settings are read back as kept; a speed out of range, or no storage at all, gives the defaults', () => {
  const items = new Map();
  const storage = pageStorage({ getItem: (k) => items.get(k) ?? null, setItem: (k, v) => items.set(k, v) });
  const first = new Settings(storage);
  assert.deepEqual([first.vibration, first.sensitivity, first.mode], [true, DEFAULT_SENSITIVITY, null]);
  first.vibration = false;
  first.setSensitivity('3.2');
  first.mode = 'touchpad';
  first.rumble = false;
  first.setFeel('r', { sensitivity: 1.5, dead: 0.2, curve: 'precise', fixed: true });
  first.layout = 'AQE';
  assert.deepEqual([...items.keys()].sort(), ['corvane.layout', 'corvane.mode', 'corvane.rumble', 'corvane.sensitivity', 'corvane.stick.r', 'corvane.vibration']);
  const again = new Settings(storage);
  assert.deepEqual([again.vibration, again.sensitivity, again.mode], [false, 3.2, 'touchpad']);
  // The press buzz and the game's rumble are two switches; each stick has its own feel.
  assert.deepEqual([again.buzz, again.rumble, again.layout], [false, false, 'AQE']);
  assert.deepEqual([again.feel('l'), again.feel('r')], [defaultFeel(), { sensitivity: 1.5, dead: 0.2, curve: 'precise', fixed: true }]);
  items.set('corvane.stick.l', '{not json');
  assert.deepEqual(new Settings(storage).feel('l'), defaultFeel());
  again.setSensitivity('');
  assert.equal(again.sensitivity, DEFAULT_SENSITIVITY);
  for (const kept of ['0.05', '11', 'fast']) {
    items.set('corvane.sensitivity', kept);
    assert.equal(new Settings(storage).sensitivity, DEFAULT_SENSITIVITY, kept);
  }

  const fails = () => { throw new Error('SecurityError'); };
  const none = new Settings(pageStorage({ getItem: fails, setItem: fails })); // a private window
  none.vibration = false;
  assert.deepEqual([none.vibration, none.sensitivity, none.mode], [false, DEFAULT_SENSITIVITY, null]);
});

test('the controls moved when the window changed size, and whenever the phone is upright', () => {
  let size = '800x400';
  let upright = false;
  const moved = geometryWatch(() => size, () => upright);
  assert.equal(moved(), false);
  size = '400x800';
  assert.equal(moved(), true);
  assert.equal(moved(), false);
  upright = true;
  assert.equal(moved(), true);
});

test('the style sheet types each colour once, as a variable of its palette', () => {
  const css = readFileSync(new URL('../../src/web/page/style.css', import.meta.url), 'utf8').replace(/\/\*[\s\S]*?\*\//g, '');
  const palette = css.match(/:root\s*\{[^}]*\}/)[0];
  const literal = /#[0-9a-f]{3,8}\b|\brgba?\(\s*\d/gi;
  assert.deepEqual(css.replace(palette, '').match(literal), null);
  const values = palette.match(/#[0-9a-f]{3,8}\b|\d+, \d+, \d+/gi).map((v) => v.toLowerCase());
  assert.deepEqual(values.filter((v, i) => values.indexOf(v) !== i), [], 'a colour named twice');
});

// --- sending --------------------------------------------------------------------------

test('stick motion goes out in its own event; only faster than 250 a second does the latest wait for its turn', () => {
  let clock = 0;
  const timers = [];
  const sent = [];
  let value = 0;
  const bound = new RateBound(() => { sent.push(value); bound.sent(); }, {
    now: () => clock,
    setTimer: (fn, ms) => timers.push({ fn, at: clock + ms }) && timers.length,
    clearTimer: () => { timers.length = 0; },
  });
  const gap = 1000 / MAX_MESSAGES_PER_SECOND;
  // A 240 Hz touch screen: every move at once.
  for (let i = 1; i <= 5; i += 1) { value = i; bound.change(); clock += 1000 / 240; }
  assert.deepEqual(sent, [1, 2, 3, 4, 5]);
  assert.equal(timers.length, 0);
  // Faster than the bound: the first goes, the rest fold into one when the gap has passed.
  value = 6; bound.change();
  clock += 1; value = 7; bound.change();
  clock += 1; value = 8; bound.change();
  assert.deepEqual(sent.slice(5), [6]);
  assert.equal(timers.length, 1);
  assert.equal(timers[0].at, clock - 2 + gap);
  clock = timers[0].at;
  timers.shift().fn();
  assert.deepEqual(sent.slice(5), [6, 8]);
  // A button sent the whole state meanwhile: nothing more waits.
  clock += 1; value = 9; bound.change();
  bound.sent();
  assert.equal(timers.length, 0);
});

// --- keeping the screen on ------------------------------------------------------------

function fakeVideo() {
  return {
    paused: true, muted: false, plays: 0,
    play() { this.plays += 1; this.paused = false; return Promise.resolve(); },
    pause() { this.paused = true; },
  };
}

test('without a wake lock a muted video plays while connected, from the first touch on', () => {
  const video = fakeVideo();
  let visible = true;
  const awake = new KeepAwake({ video, wakeLock: undefined, visible: () => visible });
  awake.want(true);
  assert.equal(video.paused, true, 'a video may only start from a touch');
  awake.touch();
  assert.deepEqual([video.paused, video.muted], [false, true]);
  awake.touch();
  assert.equal(video.plays, 1);
  visible = false;
  awake.want(true);
  assert.equal(video.paused, true, 'hidden: stopped');
  visible = true;
  awake.want(true);
  assert.equal(video.paused, false);
  awake.want(false); // lost the connection
  assert.equal(video.paused, true);
});

test('with a wake lock the lock is held while connected; a refused lock falls back to the video', async () => {
  const video = fakeVideo();
  const requests = [];
  const lock = { released: 0, release() { this.released += 1; return Promise.resolve(); }, addEventListener() {} };
  const awake = new KeepAwake({ video, wakeLock: { request: (what) => { requests.push(what); return Promise.resolve(lock); } } });
  awake.want(true);
  await Promise.resolve();
  await Promise.resolve();
  awake.touch();
  assert.deepEqual(requests, ['screen']);
  assert.equal(video.paused, true, 'no video where the lock works');
  awake.want(false);
  assert.equal(lock.released, 1);

  const refused = new KeepAwake({ video, wakeLock: { request: () => Promise.reject(new Error('NotAllowedError')) } });
  refused.touch();
  refused.want(true);
  await new Promise((resolve) => setTimeout(resolve, 0));
  assert.equal(video.paused, false);
});

// --- trouble --------------------------------------------------------------------------

test('trouble covers the pad with what is wrong and what happens next, and a hint after a while', () => {
  const lost = describe({ phase: 'lost', maxPlayers: 4 }, 0);
  assert.deepEqual([lost.covers, lost.status, lost.title, lost.hint], [true, 'Lost connection — retrying…', 'Lost connection', '']);
  assert.match(lost.next, /every 3 seconds/);
  assert.match(describe({ phase: 'lost', maxPlayers: 4 }, HINT_AFTER_MS).hint, /Corvane is still running.*same Wi-Fi/);
  const full = describe({ phase: 'full', maxPlayers: 4 }, HINT_AFTER_MS + 1);
  assert.equal(full.title, 'Corvane is full — 4 players');
  assert.match(full.next, /join by yourself/);
  assert.notEqual(full.hint, '');
  assert.match(describe({ phase: 'connecting' }, HINT_AFTER_MS).hint, /same Wi-Fi/);
  const waiting = describe({ phase: 'waiting' }, 0);
  assert.deepEqual([waiting.covers, waiting.title, waiting.hint], [true, 'Waiting for the PC to allow this phone…', '']);
  assert.match(describe({ phase: 'waiting' }, HINT_AFTER_MS).hint, /QR code/);
  assert.deepEqual([describe({ phase: 'denied' }, 0).covers, describe({ phase: 'denied' }, 0).next], [true, 'Tap anywhere to ask again.']);
  // Denied: the PC does not ask again for a while, and the page counts down to it.
  const counting = describe({ phase: 'denied', askAgainAt: 40000 }, 0, 200);
  assert.deepEqual([counting.status, counting.next, counting.countdown], ['The PC said no. You can ask again in 40 s.', 'The PC said no. You can ask again in 40 s.', true]);
  assert.equal(describe({ phase: 'denied', askAgainAt: 40000 }, 0, 39001).status, 'The PC said no. You can ask again in 1 s.');
  assert.equal(describe({ phase: 'denied', askAgainAt: 40000 }, 0, 40000).status, 'The PC didn’t allow this phone — tap to ask again');
  assert.equal(describe({ phase: 'taken' }, 0).title, 'This phone already plays on the PC');
  const playing = describe({ phase: 'connected' }, HINT_AFTER_MS * 5);
  assert.deepEqual([playing.covers, playing.status, playing.hint], [false, 'Connected', '']);
});

test('a covered page gets its hint when due, counted from when the trouble began', () => {
  let clock = 0;
  const timers = [];
  const shown = [];
  const watch = new StatusWatch({
    show: (view) => shown.push(`${view.phase}${view.hint ? ' +hint' : ''}`),
    now: () => clock,
    setTimer: (fn, ms) => timers.push({ fn, at: clock + ms }),
    clearTimer: () => {},
  });
  watch.update({ phase: 'connecting' });
  clock = 4000;
  watch.update({ phase: 'lost' }); // still the same trouble
  const due = timers.at(-1);
  assert.ok(due.at > HINT_AFTER_MS && due.at < HINT_AFTER_MS + 1000, String(due.at));
  clock = due.at;
  due.fn();
  watch.update({ phase: 'connected' });
  watch.update({ phase: 'lost' }); // a new trouble: no hint yet
  assert.deepEqual(shown, ['connecting', 'lost', 'lost +hint', 'connected', 'lost']);
});
