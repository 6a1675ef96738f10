// The editor's input over the page: every colour key and paging key (the
// cursor keys and the capitals that act alike), the keys it passes over, a
// click on each work area, the wheel; blinking on the DOS program only.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import {
  cellPixels, clickCell, expectedPixels, kBuiltIn, kDistinct, kVga, openBrowser, openPage, readLayout, readScreen,
  statusLine, waitForRow,
} from './Browser.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => { await session?.close(); });

// From the built-in 112 (0x70) of the border: the value after one key.
const kColourKeys = [
  ['ArrowUp', 96], ['ArrowDown', 128], ['ArrowLeft', 127], ['ArrowRight', 113],
  ['H', 96], ['P', 128], ['K', 127], ['M', 113],
];

test('every colour key changes the work area, the preview and the address', async () => {
  const layout = readLayout('bt260');
  const { page } = await openPage(session);
  await waitForRow(page, 25, statusLine(1, 112));
  let value = 112;
  for (const [key, after] of kColourKeys) {
    // Back to 112 first with the opposite key of the table's pair.
    await page.keyboard.press(key);
    await waitForRow(page, 25, statusLine(1, after));
    const screen = await readScreen(page);
    const [column, row] = layout.cellOf(1);
    assert.equal(screen.attribute(column, row), after, key);
    const hash = await page.evaluate(() => location.hash);
    assert.equal(hash, `#${[after, ...kBuiltIn.slice(1, 8)].join(',')}`, key);
    value = after;
    const back = { 96: 'ArrowDown', 128: 'ArrowUp', 127: 'ArrowRight', 113: 'ArrowLeft' }[value];
    await page.keyboard.press(back);
    await waitForRow(page, 25, statusLine(1, 112));
  }
  // Both nibbles wrap: sixteen steps come back to the start.
  for (let i = 0; i < 16; ++i) await page.keyboard.press('ArrowDown');
  for (let i = 0; i < 16; ++i) await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  await waitForRow(page, 25, statusLine(1, 113));
  await page.close();
});

test('paging keys step through the work areas and wrap; other keys change nothing', async () => {
  const { page } = await openPage(session);
  await waitForRow(page, 25, statusLine(1, 112));
  const steps = [
    ['PageDown', 2], ['Q', 3], ['PageUp', 2], ['I', 1], ['PageUp', 8], ['PageDown', 1],
    ['Home', 1], ['End', 1], ['Tab', 1], ['Enter', 1], ['Backspace', 1], ['Delete', 1], ['x', 1], ['F1', 1],
  ];
  for (const [key, slot] of steps) {
    await page.keyboard.press(key);
    // A key the editor passes over still rewrites the status line: wait for a frame.
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    await waitForRow(page, 25, statusLine(slot, kBuiltIn[slot - 1]));
  }
  const statement = await page.evaluate(() => globalThis.tintlab.statement);
  assert.equal(statement, `Colors ${kBuiltIn.slice(0, 8).join(' ')}`);
  await page.close();
});

for (const [name, count] of [['bt260', 8], ['xer1', 10], ['xer5', 12]]) {
  test(`${name}: a click on each work area selects it, the wheel pages`, async () => {
    const layout = readLayout(name);
    const slots = kDistinct.slice(0, count);
    const { page } = await openPage(session, `#${slots.join(',')}`);
    await waitForRow(page, 25, statusLine(1, slots[0]));
    for (let slot = layout.areas; slot >= 1; --slot) {
      const [column, row] = layout.cellOf(slot);
      await clickCell(page, column, row);
      await waitForRow(page, 25, statusLine(slot, slots[slot - 1]));
    }
    // A click on the status line is no work area.
    await clickCell(page, 40, 25);
    await page.mouse.move(300, 200);
    await page.mouse.wheel({ deltaY: 100 });
    await waitForRow(page, 25, statusLine(2, slots[1]));
    await page.mouse.wheel({ deltaY: -100 });
    await page.mouse.wheel({ deltaY: -100 });
    await waitForRow(page, 25, statusLine(layout.areas, slots[layout.areas - 1]));
    await page.close();
  });
}

test('bit 7 blinks on the DOS program and is a bright background on the OS/2 one', async () => {
  const layout = readLayout('xer5');
  const [column, row] = layout.cellOf(12);  // slot 12 holds 0xCE
  for (const dos of [true, false]) {
    const { page } = await openPage(session, `${dos ? '?dos' : ''}#${kDistinct.join(',')}`);
    await waitForRow(page, 25, statusLine(1, kDistinct[0]));
    const screen = await readScreen(page);
    // A cell of slot 12 with a glyph, so that blinking shows.
    let at = [column, row];
    for (let c = 1; c <= 80; ++c) if (layout.slotAt(c, row) === 12 && screen.byte(c, row) !== 0x20) at = [c, row];
    const seen = new Set();
    for (const phase of [false, true, false]) {
      await page.waitForFunction((p) => globalThis.tintlab.blinkShown === p, { timeout: 2000 }, dos ? phase : true);
      const { pixels, blinkShown } = await cellPixels(page, ...at);
      assert.deepEqual(pixels, expectedPixels(screen.byte(...at), 0xce, dos, blinkShown));
      seen.add(JSON.stringify(pixels));
      // The background: red without bit 7 on DOS, bright red on OS/2.
      assert.deepEqual(pixels[0], dos ? kVga[4] : kVga[12]);
    }
    assert.equal(seen.size, dos ? 2 : 1, dos ? 'the text blinks' : 'the text stands still');
    await page.close();
  }
});
