// The page under the end-to-end suites' screen view (tests/e2e/BrowserView.cpp):
// one headless Chromium for the whole test binary, a page for each run,
// driven by one command a line on standard input, each answered by one line
// on standard output. Texts travel in hex, so that any byte can.
//   open DOS HEXARG...   -> ok ID DOWNLOADS     the program with those arguments
//   screen ID            -> EXIT HEXCELLS       EXIT "-" while it runs; byte, attribute a cell
//   press ID KEY         -> ok                  a key by its DOM name (ArrowUp, Enter...)
//   type ID HEXTEXT      -> ok                  text as typed, CR as Enter
//   close ID             -> ok
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';

import { openBrowser, openPage } from './Browser.mjs';

const session = await openBrowser();
const pages = new Map();
let next = 0;
const text = (hex) => Buffer.from(hex, 'hex').toString('utf8');

async function run(words) {
  const [op, id, ...rest] = words;
  if (op === 'open') {
    const dos = id === '1';
    const args = rest.map(text);
    const downloads = mkdtempSync(join(tmpdir(), 'tintlab-view-'));
    const fragment = args.length ? `#${args.map(encodeURIComponent).join(',')}` : '';
    const { page } = await openPage(session, `${dos ? '?dos' : ''}${fragment}`);
    const cdp = await page.createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
    pages.set(String(++next), page);
    return `ok ${next} ${downloads}`;
  }
  const page = pages.get(id);
  if (!page) return 'error no such page';
  if (op === 'screen') {
    const { exit, cells } = await page.evaluate(() => ({
      exit: globalThis.tintlab.exitStatus, cells: Array.from(globalThis.tintlab.cells),
    }));
    return `${exit === null ? '-' : exit} ${Buffer.from(cells).toString('hex')}`;
  }
  if (op === 'press') {
    await page.keyboard.press(rest[0]);
    return 'ok';
  }
  if (op === 'type') {
    for (const ch of text(rest[0])) {
      if (ch === '\r' || ch === '\n') await page.keyboard.press('Enter');
      else await page.keyboard.type(ch);
    }
    return 'ok';
  }
  if (op === 'close') {
    pages.delete(id);
    await page.close();
    return 'ok';
  }
  return `error unknown command ${op}`;
}

const lines = createInterface({ input: process.stdin });
for await (const line of lines) {
  let answer;
  try {
    answer = await run(line.trim().split(' ').filter((w) => w !== ''));
  } catch (error) {
    answer = `error ${String(error).replace(/\s+/g, ' ')}`;
  }
  process.stdout.write(`${answer}\n`);
}
await session.close();
