// Takes the README's picture of the page from headless Chromium: the
// OS/2 program with the README's shared XE-R5 colours, the canvas at twice
// its size and the page's controls below it.
//   node tests/web/Screenshot.mjs docs/web-share-xer5.png
import { openBrowser, openPage, statusLine, waitForRow } from './Browser.mjs';

const output = process.argv[2];
if (!output) {
  console.error('usage: node tests/web/Screenshot.mjs FILE.png');
  process.exit(2);
}
const colours = [31, 27, 26, 30, 23, 29, 63, 79, 30, 25, 26, 27];
const session = await openBrowser();
try {
  const { page } = await openPage(session, `#${colours.join(',')}`);
  await page.setViewport({ width: 1500, height: 1000 });
  await waitForRow(page, 25, statusLine(1, colours[0]));
  await page.evaluate(() => document.activeElement.blur());
  const screen = await (await page.$('#screen')).boundingBox();
  const controls = await (await page.$('#controls')).boundingBox();
  const top = screen.y - 8;
  await page.screenshot({
    path: output, clip: { x: screen.x - 8, y: top, width: screen.width + 16, height: controls.y + controls.height + 8 - top },
  });
} finally {
  await session.close();
}
