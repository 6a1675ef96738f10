// The web page's figures, measured in headless Chromium: the bytes a first
// visit transfers (each file gzip-compressed, as a server would send it),
// the time from navigation to the first frame painted, and from a key's
// event to the frame painted after it (median and worst). Measurements,
// not checks: printed beside their targets.
//   node tests/web/Bench.mjs [--loads N] [--keys N]
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

import { kFolder, openBrowser, openPage, statusLine, waitForRow } from './Browser.mjs';

const option = (name, fallback) => {
  const at = process.argv.indexOf(name);
  return at > 0 ? Number(process.argv[at + 1]) : fallback;
};
const loads = option('--loads', 20);
const keys = option('--keys', 200);

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const worst = (values) => Math.max(...values);
const ms = (value) => `${value.toFixed(1)} ms`;

const session = await openBrowser();
try {
  for (const program of ['tintlab-os2', 'tintlab-dos']) {
    const path = program === 'tintlab-dos' ? '?dos' : '';
    const { page, requests } = await openPage(session, path);
    await page.close();
    let total = 0;
    const files = [];
    for (const url of requests) {
      const name = new URL(url).pathname.slice(1) || 'index.html';
      const size = gzipSync(readFileSync(join(kFolder, name)), { level: 9 }).length;
      files.push(`${name} ${(size / 1024).toFixed(1)}`);
      total += size;
    }
    console.log(`${program}: transfer, gzip-compressed: ${(total / 1024).toFixed(1)} KB in all (target 200 KB): ${files.join(', ')}`);

    const firstFrame = [];
    for (let i = 0; i < loads; ++i) {
      const context = await session.browser.createBrowserContext();
      const fresh = await context.newPage();
      await fresh.goto(session.address + path);
      await fresh.waitForFunction(() => globalThis.tintlab && globalThis.tintlab.firstFrameAt !== null);
      firstFrame.push(await fresh.evaluate(() => globalThis.tintlab.firstFrameAt));
      await context.close();
    }
    console.log(`${program}: navigation to the first frame painted, ${loads} fresh loads: median ${ms(median(firstFrame))}, worst ${ms(worst(firstFrame))} (target 300 ms)`);

    const { page: editor } = await openPage(session, path);
    await waitForRow(editor, 25, statusLine(1, 112));
    for (let i = 0; i < keys; ++i) {
      await editor.keyboard.press(i % 2 ? 'ArrowLeft' : 'ArrowRight');
      await editor.waitForFunction((n) => globalThis.tintlab.keyToFrame.length > n, { polling: 'raf' }, i);
    }
    const { keyToDraw, keyToFrame } = await editor.evaluate(() => ({ keyToDraw: globalThis.tintlab.keyToDraw, keyToFrame: globalThis.tintlab.keyToFrame }));
    console.log(`${program}: a key to its frame drawn, ${keyToDraw.length} keys: median ${ms(median(keyToDraw))}, worst ${ms(worst(keyToDraw))}`);
    console.log(`${program}: a key to the animation frame that paints it: median ${ms(median(keyToFrame))}, worst ${ms(worst(keyToFrame))} (target one frame, 16 ms)`);
    await editor.close();
  }
} finally {
  await session.close();
}
