// Motion aim without a browser: rates to stick and mouse values, the dead band, the rest
// bias, invert, both ways of holding the phone sideways, and when it acts.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  DEAD_BAND, MOUSE_PIXELS_PER_DEGREE, MotionAim, MotionSettings, RestBias, screenRates, STICK_FULL_RATE, STICK_LIFT,
  stickFromRates, mouseFromRates, motionUnavailable, withMotion,
} from '../../src/web/page/motion.js';
import { neutralState } from '../../src/web/page/wire.js';

const near = (actual, expected, what) => {
  for (const key of Object.keys(expected)) {
    assert.ok(Math.abs(actual[key] - expected[key]) < 1e-9, `${what}: ${key} ${actual[key]} ≠ ${expected[key]}`);
  }
};

test('a turn of the phone held sideways, either way round, is the same aim', () => {
  // Turning right about the screen's upward axis and tilting the top edge towards the
  // player, in device terms for each way round (top of the phone left: angle 90).
  const cases = [
    ['top left, turn right', { alpha: 5, beta: -30, gamma: 0 }, 90, { yaw: 30, pitch: 0 }],
    ['top right, turn right', { alpha: 5, beta: 30, gamma: 0 }, 270, { yaw: 30, pitch: 0 }],
    ['top left, look up', { alpha: 0, beta: 0, gamma: -20 }, 90, { yaw: 0, pitch: 20 }],
    ['top right, look up', { alpha: 0, beta: 0, gamma: 20 }, 270, { yaw: 0, pitch: 20 }],
    ['-90 is 270', { alpha: 0, beta: 30, gamma: 20 }, -90, { yaw: 30, pitch: 20 }],
    ['upright', { alpha: 0, beta: 10, gamma: -30 }, 0, { yaw: 30, pitch: 10 }],
    ['missing axes are still', { alpha: null, beta: undefined, gamma: 'x' }, 90, { yaw: 0, pitch: 0 }],
  ];
  for (const [what, rate, angle, expected] of cases) near(screenRates(rate, angle), expected, what);
});

test('rates become a right-stick push past the dead band, lifted past games’ own dead zone', () => {
  const full = STICK_FULL_RATE;
  const lift = (m) => STICK_LIFT + (1 - STICK_LIFT) * m;
  const cases = [
    ['still', { yaw: 0, pitch: 0 }, {}, { x: 0, y: 0 }],
    ['tremor inside the dead band', { yaw: DEAD_BAND * 0.9, pitch: -DEAD_BAND * 0.5 }, {}, { x: 0, y: 0 }],
    ['turn right', { yaw: DEAD_BAND + full / 2, pitch: 0 }, {}, { x: lift(0.5), y: 0 }],
    ['turn left', { yaw: -(DEAD_BAND + full / 4), pitch: 0 }, {}, { x: -lift(0.25), y: 0 }],
    ['look up pushes the stick up (y negative)', { yaw: 0, pitch: DEAD_BAND + full / 2 }, {}, { x: 0, y: -lift(0.5) }],
    ['inverted', { yaw: 0, pitch: DEAD_BAND + full / 2 }, { invertY: true }, { x: 0, y: lift(0.5) }],
    ['sensitivity 2 doubles', { yaw: DEAD_BAND + full / 4, pitch: 0 }, { sensitivity: 2 }, { x: lift(0.5), y: 0 }],
    ['a fast turn is a full push, no more', { yaw: 10 * full, pitch: 0 }, {}, { x: 1, y: 0 }],
    ['diagonal stays in the circle', { yaw: 10 * full, pitch: 10 * full }, {}, { x: Math.SQRT1_2, y: -Math.SQRT1_2 }],
    ['sensitivity out of range is clamped to 4', { yaw: DEAD_BAND + full / 8, pitch: 0 }, { sensitivity: 99 }, { x: lift(0.5), y: 0 }],
  ];
  for (const [what, turn, options, expected] of cases) near(stickFromRates(turn, options), expected, what);
});

test('rates become mouse pixels by the time they lasted', () => {
  const px = MOUSE_PIXELS_PER_DEGREE;
  const cases = [
    ['still', { yaw: 0, pitch: 0 }, 0.016, {}, { dx: 0, dy: 0 }],
    ['dead band', { yaw: DEAD_BAND, pitch: -DEAD_BAND }, 0.016, {}, { dx: 0, dy: 0 }],
    ['10°/s right for a second', { yaw: DEAD_BAND + 10, pitch: 0 }, 1, {}, { dx: 10 * px, dy: 0 }],
    ['looking up moves the pointer up', { yaw: 0, pitch: DEAD_BAND + 10 }, 0.5, {}, { dx: 0, dy: -5 * px }],
    ['inverted, half as fast', { yaw: 0, pitch: DEAD_BAND + 10 }, 0.5, { invertY: true, sensitivity: 0.5 }, { dx: 0, dy: 2.5 * px }],
  ];
  for (const [what, turn, seconds, options, expected] of cases) near(mouseFromRates(turn, seconds, options), expected, what);
});

test('the rest bias is measured while the phone lies still and taken off', () => {
  const bias = new RestBias({ samples: 10, still: 2 });
  const drift = { alpha: 0.7, beta: -2.4, gamma: 3.1 };
  const flat = { x: 0.1, y: -0.2, z: -9.8 }; // face down on the table
  // The same steady readings in the hands (sideways) are a slow turn, not drift.
  for (let i = 0; i < 20; i++) bias.feed(drift, { x: 9.6, y: 0, z: 1.5 });
  assert.equal(bias.measured, false);
  near(bias.feed(drift, null), drift, 'no gravity, no measurement');
  let out;
  for (let i = 0; i < 10; i++) out = bias.feed({ alpha: drift.alpha, beta: drift.beta + (i % 2) * 0.5, gamma: drift.gamma }, flat);
  assert.ok(bias.measured);
  near(bias.bias, { alpha: 0.7, beta: -2.15, gamma: 3.1 }, 'bias');
  near(out, { alpha: 0, beta: 0.25, gamma: 0 }, 'last reading');
  // A moving phone does not change it.
  for (let i = 0; i < 10; i++) bias.feed({ alpha: 0, beta: i * 20, gamma: 0 }, flat);
  near(bias.bias, { alpha: 0.7, beta: -2.15, gamma: 3.1 }, 'after a turn');
  near(bias.feed({ alpha: 0.7, beta: 97.85, gamma: 3.1 }), { alpha: 0, beta: 100, gamma: 0 }, 'turn corrected');
});

function memoryStore() {
  const map = new Map();
  return { get: (k) => (map.has(k) ? map.get(k) : null), set: (k, v) => map.set(k, v) };
}

test('motion acts as chosen: always, with a thumb on the right stick, or with LT held; and pauses', () => {
  let time = 0;
  const gate = { rightStick: false, lt: 0 };
  const pushes = [];
  const moves = [];
  const settings = new MotionSettings(memoryStore());
  assert.equal(settings.on, false); // off by default
  assert.equal(settings.target, 'stick');
  assert.equal(settings.when, 'always');
  settings.on = true;
  const aim = new MotionAim({
    settings, angle: () => 90, gate: () => gate, now: () => time,
    onStick: (p) => pushes.push(p), onMouse: (m) => moves.push(m),
  });
  const turnRight = (t) => aim.handle({ rotationRate: { alpha: 0, beta: -(DEAD_BAND + STICK_FULL_RATE / 2), gamma: 0 }, timeStamp: t });
  turnRight(0);
  assert.ok(aim.push.x > 0.5 && aim.push.y === 0);

  settings.when = 'rightStick';
  turnRight(16);
  assert.deepEqual(aim.push, { x: 0, y: 0 });
  gate.rightStick = true;
  turnRight(32);
  assert.ok(aim.push.x > 0.5);

  settings.when = 'lt';
  turnRight(48);
  assert.deepEqual(aim.push, { x: 0, y: 0 });
  gate.lt = 0.4;
  turnRight(64);
  assert.ok(aim.push.x > 0.5);

  // Turned round: nothing for a moment, then it acts again.
  time = 100;
  aim.pause(600);
  turnRight(120);
  assert.deepEqual(aim.push, { x: 0, y: 0 });
  time = 701;
  turnRight(720);
  assert.ok(aim.push.x > 0.5);
  // Hidden or offline: held until told otherwise.
  aim.hold(true);
  turnRight(740);
  assert.deepEqual(aim.push, { x: 0, y: 0 });
  aim.hold(false);

  // The mouse gets whole pixels; the parts add up over readings.
  settings.when = 'always';
  settings.target = 'mouse';
  aim.stop();
  const slow = { alpha: 0, beta: -(DEAD_BAND + 1), gamma: 0 }; // 1°/s: 12 px a second
  for (let t = 1000; t <= 2000; t += 10) aim.handle({ rotationRate: slow, timeStamp: t });
  const total = moves.reduce((sum, m) => sum + m.dx, 0);
  assert.equal(total, MOUSE_PIXELS_PER_DEGREE);
  assert.ok(moves.every((m) => Number.isInteger(m.dx) && m.dy === 0));
  assert.deepEqual(aim.push, { x: 0, y: 0 });
});

test('the switch is kept off at every visit; the other choices are kept', () => {
  const store = memoryStore();
  const first = new MotionSettings(store);
  first.on = true;
  first.target = 'mouse';
  first.when = 'lt';
  first.sensitivity = 2.5;
  first.invertY = true;
  first.save();
  const next = new MotionSettings(store);
  assert.deepEqual({ on: next.on, target: next.target, when: next.when, sensitivity: next.sensitivity, invertY: next.invertY },
    { on: false, target: 'mouse', when: 'lt', sensitivity: 2.5, invertY: true });
  store.set('motion', '{"target":"feet","when":"never","sensitivity":"x"}');
  const odd = new MotionSettings(store);
  assert.deepEqual([odd.target, odd.when, odd.sensitivity], ['stick', 'always', 1]);
  store.set('motion', 'not json');
  assert.equal(new MotionSettings(store).target, 'stick');
});

test('the stick push adds to the thumb’s, inside the circle', () => {
  const state = { ...neutralState(), rx: 0.6, ry: 0 };
  assert.equal(withMotion(state, { x: 0, y: 0 }), state);
  near(withMotion(state, { x: 0.2, y: 0 }), { rx: 0.8, ry: 0 }, 'adds');
  near(withMotion(state, { x: 1, y: 0 }), { rx: 1, ry: 0 }, 'clamped');
});

test('where motion cannot come, the switch says why and how', () => {
  assert.match(motionUnavailable({ secure: false, hasEvent: true, host: '192.168.1.20:7777' }),
    /open https:\/\/192\.168\.1\.20:7777\/ instead/);
  assert.match(motionUnavailable({ secure: true, hasEvent: false, host: 'x' }), /no motion sensors/);
  assert.equal(motionUnavailable({ secure: true, hasEvent: true, host: 'x' }), null);
});
