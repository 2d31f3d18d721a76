// The page's own rules, without a browser: messages, stick/D-pad/trigger geometry, touchpad.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { dpadDirections, stickValue, triggerValue } from '../../src/web/page/controls.js';
import { TouchPad } from '../../src/web/page/touchpad.js';
import { PULSE_PERIOD_MS, rumbleStrength, vibrationPattern } from '../../src/web/page/rumble.js';
import { encodeMouse, encodeState, neutralState, parsePlayerNumber, parseRumble } from '../../src/web/page/wire.js';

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
});

test('a rumble message is read with its motors clamped; anything else is not one', () => {
  const cases = [
    ['{"type":"rumble","large":1,"small":0.25}', { large: 1, small: 0.25 }],
    ['{"type":"rumble","large":0,"small":0}', { large: 0, small: 0 }],
    ['{"type":"rumble","large":7,"small":-1}', { large: 1, small: 0 }],
    ['{"type":"rumble","large":0.5}', null],
    ['{"type":"rumble","large":"1","small":0}', null],
    ['{"type":"player","number":1}', null],
    ['nope', null],
  ];
  for (const [text, rumble] of cases) assert.deepEqual(parseRumble(text), rumble, text);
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
