// Screenshots of the controller page at phone sizes in each engine, for looking at it:
//   CORVANE_PROGRAM=build/dev/bin/corvane node tests/web/screenshots.mjs OUT_DIR [engine…]
// (WebKitGTK needs a display: run it under xvfb-run.) For each size: the page at rest,
// in play (A held, the left stick pushed up-right from where the thumb landed, RT pulled,
// the D-pad left) and the touchpad; then, at the last size, the page that lost Corvane,
// sideways and upright.
import path from 'node:path';
import { Corvane, sleep, waitFor } from './harness.mjs';
import { boxOf, ENGINES, launchEngine, text, waitForNumber } from './engines.mjs';

const out = process.argv[2] || '.';
const engines = process.argv.length > 3 ? process.argv.slice(3) : ENGINES;
const sizes = [[640, 320], [740, 360], [844, 390], [915, 412], [932, 430]];
const corvane = await new Corvane().start();
try {
  for (const name of engines) {
    const engine = await launchEngine(name);
    try {
      const phone = await engine.open(corvane.url, { width: sizes[0][0], height: sizes[0][1] });
      await waitForNumber(phone, 1);
      for (const [width, height] of sizes) {
        await phone.resize(width, height);
        const file = (what) => path.join(out, `${name}-${width}x${height}${what}.png`);
        await phone.screenshot(file(''));
        const a = await boxOf(phone, '.face .a');
        const stick = await boxOf(phone, '[data-stick="l"] .stick-base');
        const rt = await boxOf(phone, '[data-trigger="rt"]');
        const left = await boxOf(phone, '.dpad .left');
        await phone.fingers.down(1, a.x, a.y);
        await phone.fingers.down(2, stick.x + 12, stick.y + 10);
        await phone.fingers.move(2, stick.x + 12 + stick.width * 0.25, stick.y + 10 - stick.height * 0.25, 3);
        await phone.fingers.down(3, rt.x, rt.y);
        await phone.fingers.move(3, rt.x - rt.width * 0.3, rt.y, 2);
        await phone.fingers.down(4, left.x, left.y);
        await phone.screenshot(file('-playing'));
        await phone.fingers.cancel();
        const tab = await boxOf(phone, '#mode-touchpad');
        await phone.fingers.down(5, tab.x, tab.y);
        await phone.fingers.up(5);
        await phone.screenshot(file('-touchpad'));
        const back = await boxOf(phone, '#mode-pad');
        await phone.fingers.down(6, back.x, back.y);
        await phone.fingers.up(6);
      }
      await corvane.stop();
      await waitFor('the loss shown', async () => (await text(phone, '#veil-title')) === 'Lost connection');
      const [width, height] = sizes.at(-1);
      await sleep(400); // its fade-in
      await phone.screenshot(path.join(out, `${name}-${width}x${height}-lost.png`));
      await phone.resize(height, width);
      await phone.screenshot(path.join(out, `${name}-${height}x${width}-lost-upright.png`));
      await phone.close();
      await corvane.start();
    } finally {
      await engine.close();
    }
  }
} finally {
  await corvane.close();
}
