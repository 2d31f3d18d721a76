// Screenshots of the controller page at phone sizes, for looking at it:
//   CORVANE_PROGRAM=build/dev/bin/corvane node tests/web/screenshots.mjs OUT_DIR
import path from 'node:path';
import { Corvane, Fingers, centreOf, launchBrowser, waitForPlayer } from './harness.mjs';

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
    await page.locator('#link').waitFor({ state: 'visible', timeout: 10000 }); // after the first ping
    await page.screenshot({ path: path.join(out, `${name}.png`) });
    // In play: A held, the left stick up-right, RT half pulled, the D-pad left.
    const fingers = new Fingers(await context.newCDPSession(page));
    const a = await centreOf(page.getByRole('button', { name: 'A', exact: true }));
    const stick = await centreOf(page.locator('[data-stick="l"] .stick-base'));
    const rt = await centreOf(page.getByRole('slider', { name: 'RT' }));
    const left = await centreOf(page.getByRole('button', { name: 'D-pad left' }));
    await fingers.down(1, a.x, a.y);
    await fingers.down(2, stick.x, stick.y);
    await fingers.move(2, stick.x + stick.box.width * 0.3, stick.y - stick.box.height * 0.3, 3);
    await fingers.down(3, rt.x, rt.y);
    await fingers.down(4, left.x, left.y);
    await page.screenshot({ path: path.join(out, `${name}-playing.png`) });
    await fingers.cancel();
    await page.getByRole('tab', { name: 'Touchpad' }).click();
    await page.screenshot({ path: path.join(out, `${name}-touchpad.png`) });
    await context.close();
  }
} finally {
  await browser.close();
  await corvane.close();
}
