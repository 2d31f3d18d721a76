// Screenshots of the controller page at phone sizes, for looking at it:
//   CORVANE_PROGRAM=build/dev/bin/corvane node tests/web/screenshots.mjs OUT_DIR
import path from 'node:path';
import { Corvane, launchBrowser, waitForPlayer } from './harness.mjs';

const out = process.argv[2] || '.';
const sizes = [[915, 412, 'android-915x412'], [740, 360, 'android-740x360'], [844, 390, 'iphone-844x390']];
const corvane = await new Corvane().start();
const browser = await launchBrowser();
try {
  for (const [width, height, name] of sizes) {
    const context = await browser.newContext({ viewport: { width, height }, hasTouch: true, isMobile: true, deviceScaleFactor: 2 });
    const page = await context.newPage();
    await page.goto(corvane.url);
    await waitForPlayer({ page }, 1);
    await page.screenshot({ path: path.join(out, `${name}.png`) });
    await page.getByRole('tab', { name: 'Touchpad' }).click();
    await page.screenshot({ path: path.join(out, `${name}-touchpad.png`) });
    await context.close();
  }
} finally {
  await browser.close();
  await corvane.close();
}
