// Whole runs in the page: Esc and the statement, a save that the browser
// downloads (its bytes checked), the start again; a configuration file
// picked or dropped (good, unreadable, without a Colors line); addresses
// that the argument code refuses or answers with the usage; the share link
// there and back; and not one request that leaves the page's origin.
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import {
  kBuiltIn, kComment, kDistinct, kHeading, kQuestion, kRoot, openBrowser, openPage, statusLine,
  waitForExit, waitForRow, waitForText,
} from './Browser.mjs';

let session;
let downloads;
const requests = [];
before(async () => {
  session = await openBrowser();
  downloads = mkdtempSync(join(tmpdir(), 'tintlab-downloads-'));
  const browserSession = await session.browser.target().createCDPSession();
  await browserSession.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
});
after(async () => {
  await session?.close();
  rmSync(downloads, { recursive: true, force: true });
});

async function open(path) {
  const opened = await openPage(session, path);
  requests.push(opened.requests);
  return opened;
}

async function downloaded(name) {
  const file = join(downloads, name);
  const deadline = Date.now() + 5000;
  while (!existsSync(file)) {
    if (Date.now() > deadline) throw new Error(`no download ${name}; the folder holds ${readdirSync(downloads)}`);
    await new Promise((done) => setTimeout(done, 20));
  }
  return readFileSync(file);
}

const fixture = (name) => join(kRoot, 'tests', 'fixtures', 'config', name);

test('Esc, the statement, a save downloaded under the last part of the name, start again', async () => {
  for (const dos of [false, true]) {
    const { page, errors } = await open(dos ? '?dos' : '');
    await waitForRow(page, 25, statusLine(1, 112));
    await page.keyboard.press('ArrowRight');
    await waitForRow(page, 25, statusLine(1, 113));
    await page.keyboard.press('Escape');
    await waitForRow(page, 1, kHeading);
    await waitForRow(page, 2, 'Colors 113 9 10 11 14 12 48 7');
    await waitForRow(page, 4, kQuestion.trimEnd());
    await page.keyboard.type('y');
    await waitForRow(page, 7, 'Please enter a file name:');
    // The cursor stands behind the prompt, as the program sets it.
    const cursor = await page.evaluate(() => globalThis.tintlab.cursor);
    assert.deepEqual([cursor.column, cursor.row, cursor.visible], [27, 7, true]);
    const name = dos ? 'C:\\BT\\BINKLEY.CFG' : '/home/sysop/bt/binkley.cfg';
    await page.keyboard.type(`${name}\n`);
    // The browser keeps the last component of the name, and the line says so.
    await waitForRow(page, 8, `Wrote "${dos ? 'BINKLEY.CFG' : 'binkley.cfg'}".`);
    assert.equal(await waitForExit(page), 0);
    const bytes = await downloaded(dos ? 'BINKLEY.CFG' : 'binkley.cfg');
    assert.equal(bytes.toString('latin1'), `${kComment}\r\nColors 113 9 10 11 14 12 48 7\r\n`);
    // Start again: the editor in the colours of the address, which followed the edit.
    assert.equal(await page.evaluate(() => location.hash), '#113,9,10,11,14,12,48,7');
    await page.click('#restart');
    await waitForRow(page, 25, statusLine(1, 113));
    await page.keyboard.press('Escape');
    await waitForRow(page, 4, kQuestion.trimEnd());
    await page.keyboard.type('n');
    assert.equal(await waitForExit(page), 0);
    assert.deepEqual(errors, []);
    await page.close();
  }
});

test('a name that ends in a folder saves nothing and fails the run', async () => {
  const { page } = await open('');
  await waitForRow(page, 25, statusLine(1, 112));
  await page.keyboard.press('Escape');
  await page.keyboard.type('y');
  await waitForRow(page, 7, 'Please enter a file name:');
  await page.keyboard.type('bt/\n');
  await waitForRow(page, 8, 'Could not write "bt/": the name ends in a folder, not a file');
  assert.equal(await waitForExit(page), 1);
  await page.close();
});

test('a configuration file picked, dropped, without a Colors line, unreadable', async () => {
  const { page } = await open('');
  await waitForRow(page, 25, statusLine(1, 112));
  const input = await page.$('#file');
  // The first Colors line of the file: ten numbers, the XE-R1 layout.
  await input.uploadFile(fixture('commented.cfg'));
  await waitForRow(page, 25, statusLine(1, 1));
  assert.equal(await page.evaluate(() => location.hash), '#1,2,3,4,5,6,7,8,9,10');
  // No Colors line: the built-in colours.
  await input.uploadFile(fixture('no-statement.cfg'));
  await waitForRow(page, 25, statusLine(1, 112));
  // Dropped on the page.
  await page.evaluate(() => {
    const transfer = new DataTransfer();
    transfer.items.add(new File(['Colors 31 27 26 30 23 29 63 79\r\n'], 'Binkley.Cfg'));
    document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  });
  await waitForRow(page, 25, statusLine(1, 31));
  assert.equal(await page.evaluate(() => globalThis.tintlab.statement), 'Colors 31 27 26 30 23 29 63 79');
  // A file the browser cannot read: the program's own error line.
  const cdp = await page.createCDPSession();
  const { root } = await cdp.send('DOM.getDocument');
  const { nodeId } = await cdp.send('DOM.querySelector', { nodeId: root.nodeId, selector: '#file' });
  await cdp.send('DOM.setFileInputFiles', { nodeId, files: [join(downloads, 'gone.cfg')] });
  assert.equal(await waitForExit(page), 1);
  const messages = await page.$eval('#messages', (element) => element.textContent);
  assert.equal(messages,
    'tintlab-os2: cannot read configuration file "gone.cfg": Permission denied (tintlab-os2 \'-?\' shows the usage)\n');
  await page.close();
});

test('addresses the argument code answers: usage, a missing file, the wrong count, numbers', async () => {
  const cases = [
    // The usage text on the screen, exit status 0.
    { path: '#-%3F', usage: true, status: 0 },
    { path: '?dos#?', usage: true, status: 0 },
    { path: '#nosuchfile', message: 'tintlab-os2: cannot read configuration file "nosuchfile": No such file or directory (tintlab-os2 \'-?\' shows the usage)\n', status: 1 },
    { path: `#${'9'.repeat(5000)}`, message: /^tintlab-os2: cannot read configuration file "9{100,}\.\.\.": No such file or directory/, status: 1 },
    // A count that is no form, an overlong list: the built-in colours.
    { path: '#1,2,3', border: 112 },
    { path: `#${Array(13).fill(20).join(',')}`, border: 112 },
    { path: `#${Array(400).fill(20).join(',')}`, border: 112 },
    // Numbers as the command line converts them: the DOS program keeps 16 bits.
    { path: '?dos#65537,2,3,4,5,6,7,8', border: 1 },
    { path: '#%2011,2,3,4,5,6,7,8', border: 11 },
    { path: '#/xe5', border: 112, statement: 'Colors 112 9 10 11 14 12 48 7 7 7 7 7' },
  ];
  for (const { path, usage, message, status, border, statement } of cases) {
    const where = path.slice(0, 40);
    const { page } = await open(path);
    if (usage) {
      await waitForText(page, 'Colour configuration program for BinkleyTerm 2.60, version 1.03');
      assert.equal(await waitForExit(page), status, where);
    } else if (message) {
      assert.equal(await waitForExit(page), status, where);
      const shown = await page.$eval('#messages', (element) => element.textContent);
      if (message instanceof RegExp) assert.match(shown, message, where);
      else assert.equal(shown, message, where);
    } else {
      await waitForRow(page, 25, statusLine(1, border));
      if (statement) assert.equal(await page.evaluate(() => globalThis.tintlab.statement), statement, where);
    }
    await page.close();
  }
});

test('the share link: copied, opened elsewhere, the same colours in the same program', async () => {
  const context = await session.browser.createBrowserContext();
  await context.overridePermissions(session.address, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  const page = await context.newPage();
  const pageRequests = [];
  page.on('request', (request) => pageRequests.push(request.url()));
  requests.push(pageRequests);
  await page.goto(`${session.address}?dos#${kDistinct.join(',')}`);
  await waitForRow(page, 25, statusLine(1, kDistinct[0]));
  for (const key of ['PageDown', 'ArrowDown', 'ArrowRight', 'PageDown', 'PageDown', 'ArrowLeft']) await page.keyboard.press(key);
  const changed = [...kDistinct];
  changed[1] = 0x3f;
  changed[3] = 0x4a;
  await waitForRow(page, 25, statusLine(4, changed[3]));
  await page.click('#copy-link');
  await page.waitForFunction(() => document.getElementById('link').value.startsWith('Copied'));
  const link = await page.evaluate(() => navigator.clipboard.readText());
  assert.equal(link, `${session.address}?dos#${changed.join(',')}`);
  const other = await context.newPage();
  other.on('request', (request) => pageRequests.push(request.url()));
  await other.goto(link);
  await waitForRow(other, 25, statusLine(1, changed[0]));
  assert.equal(await other.evaluate(() => globalThis.tintlab.program), 'tintlab-dos');
  assert.equal(await other.evaluate(() => globalThis.tintlab.statement), `Colors ${changed.join(' ')}`);
  // Typing another fragment into the address starts a run with it.
  await other.evaluate(() => { location.hash = '#/XE1'; });
  await waitForRow(other, 25, statusLine(1, 112));
  assert.equal(await other.evaluate(() => globalThis.tintlab.statement), `Colors ${kBuiltIn.slice(0, 10).join(' ')}`);
  await context.close();
});

test('no request leaves the page\'s origin', () => {
  const all = requests.flat();
  assert.ok(all.length > 20);
  assert.deepEqual(all.filter((url) => !url.startsWith(session.address)), []);
});
