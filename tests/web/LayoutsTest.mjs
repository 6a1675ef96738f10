// The three layouts in both programs, read back from the page cell by cell
// against tests/fixtures/layouts: each cell's character and attribute, and
// the pixels of a few cells against the font and the VGA palette.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import {
  cellPixels, expectedPixels, kDistinct, openBrowser, openPage, readLayout, readScreen, statusLine, waitForRow,
} from './Browser.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => { await session?.close(); });

const kLayouts = [{ name: 'bt260', count: 8 }, { name: 'xer1', count: 10 }, { name: 'xer5', count: 12 }];

for (const dos of [false, true]) {
  describe(dos ? 'tintlab-dos' : 'tintlab-os2', () => {
    for (const { name, count } of kLayouts) {
      test(`${name}: the picture, its colours and its pixels`, async () => {
        const layout = readLayout(name);
        const slots = kDistinct.slice(0, count);
        const { page, errors } = await openPage(session, `${dos ? '?dos' : ''}#${slots.join(',')}`);
        await waitForRow(page, 25, statusLine(1, slots[0]));
        const screen = await readScreen(page);
        assert.deepEqual(Array.from({ length: 24 }, (_, i) => screen.row(i + 1)), layout.rows);
        const wrong = [];
        for (let row = 1; row <= 24; ++row) {
          for (let column = 1; column <= 80; ++column) {
            const want = slots[layout.slotAt(column, row) - 1];
            if (screen.attribute(column, row) !== want) wrong.push(`(${column},${row}) ${screen.attribute(column, row)} not ${want}`);
          }
        }
        assert.deepEqual(wrong.slice(0, 8), []);
        // A frame corner (its ninth column drawn), a letter, the status line,
        // and a cell of every slot.
        const samples = [[1, 2], [3, 3], [20, 25]];
        for (let slot = 1; slot <= count; ++slot) samples.push(layout.cellOf(slot));
        for (const [column, row] of samples) {
          const { pixels, blinkShown } = await cellPixels(page, column, row);
          const want = expectedPixels(screen.byte(column, row), screen.attribute(column, row), dos, blinkShown);
          assert.deepEqual(pixels, want, `the pixels of cell (${column},${row})`);
        }
        assert.deepEqual(errors, []);
        await page.close();
      });
    }
  });
}
