// The headless Chromium that the web tests and the benchmark drive: the
// Debian chromium through puppeteer-core, a fresh profile each time, no
// traffic of its own (updates, sync, first-run pages), and the page's
// folder served on 127.0.0.1. Every request the page makes is noted, so
// that a test can check that none leaves the page's origin.
import { readFileSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

import { serve } from '../../scripts/serve-web.mjs';

export const kRoot = resolve(fileURLToPath(import.meta.url), '../../..');
export const kFolder = process.env.TINTLAB_WEB_FOLDER ?? join(kRoot, 'build-web');

export async function openBrowser() {
  const profile = await mkdtemp(join(tmpdir(), 'tintlab-chromium-'));
  const args = [
    '--headless=new', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
    '--disable-sync', '--no-first-run', '--no-default-browser-check', `--user-data-dir=${profile}`,
    '--window-size=1000,700',
  ];
  // Chromium's sandbox cannot start as root.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: process.env.TINTLAB_CHROMIUM ?? '/usr/bin/chromium', headless: true, args,
    defaultViewport: { width: 1000, height: 700 },
  });
  const { server, address } = await serve(kFolder);
  return {
    browser, address, profile,
    async close() {
      await browser.close();
      server.close();
      await rm(profile, { recursive: true, force: true });
    },
  };
}

// A new page at the address, with its requests and its console's errors
// noted; resolves once the program shows its first frame.
export async function openPage(session, path = '') {
  const page = await session.browser.newPage();
  const requests = [];
  const errors = [];
  page.on('request', (request) => requests.push(request.url()));
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
  await page.goto(session.address + path);
  await page.waitForFunction(() => globalThis.tintlab && globalThis.tintlab.frames > 0, { timeout: 10000 });
  return { page, requests, errors };
}

// The characters of code page 437 in Unicode, as build-web.sh wrote them
// from the program's own table, and the page's font.
export const kCp437 = JSON.parse(readFileSync(join(kFolder, 'tools', 'cp437.json'), 'utf8'));
export const kFont = (() => {
  const script = readFileSync(join(kFolder, 'vga-font.js'), 'utf8');
  return Buffer.from(/'([A-Za-z0-9+/=]+)'/.exec(script)[1], 'base64');
})();
export const kVga = [
  [0x00, 0x00, 0x00], [0x00, 0x00, 0xaa], [0x00, 0xaa, 0x00], [0x00, 0xaa, 0xaa],
  [0xaa, 0x00, 0x00], [0xaa, 0x00, 0xaa], [0xaa, 0x55, 0x00], [0xaa, 0xaa, 0xaa],
  [0x55, 0x55, 0x55], [0x55, 0x55, 0xff], [0x55, 0xff, 0x55], [0x55, 0xff, 0xff],
  [0xff, 0x55, 0x55], [0xff, 0x55, 0xff], [0xff, 0xff, 0x55], [0xff, 0xff, 0xff],
];

// The model as the page shows it: rows of text (1-based, trailing blanks
// kept) and each cell's attribute.
export async function readScreen(page) {
  const cells = await page.evaluate(() => Array.from(globalThis.tintlab.cells));
  const screen = {
    cells,
    attribute: (column, row) => cells[((row - 1) * 80 + column - 1) * 2 + 1],
    byte: (column, row) => cells[((row - 1) * 80 + column - 1) * 2],
    row: (row) => {
      let text = '';
      for (let column = 1; column <= 80; ++column) text += String.fromCodePoint(kCp437[screen.byte(column, row)]);
      return text;
    },
    rowText: (row) => screen.row(row).trimEnd(),
    text: () => Array.from({ length: 25 }, (_, i) => screen.rowText(i + 1)).join('\n'),
  };
  return screen;
}

// Waits until a row shows the text (trailing blanks aside); else fails
// with the screen as it stands.
export async function waitForRow(page, row, text, timeout = 5000) {
  try {
    await page.waitForFunction((row, text, table) => {
      const cells = globalThis.tintlab.cells;
      let shown = '';
      for (let column = 0; column < 80; ++column) shown += String.fromCodePoint(table[cells[((row - 1) * 80 + column) * 2]]);
      return shown.trimEnd() === text;
    }, { timeout, polling: 'raf' }, row, text, kCp437);
  } catch {
    const screen = await readScreen(page);
    throw new Error(`row ${row} never showed "${text}"; the screen:\n${screen.text()}`);
  }
}

// Waits for any row to show the text; gives the row.
export async function waitForText(page, text, timeout = 5000) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const screen = await readScreen(page);
    for (let row = 1; row <= 25; ++row) if (screen.rowText(row) === text) return row;
    if (Date.now() > deadline) throw new Error(`no row showed "${text}"; the screen:\n${screen.text()}`);
    await new Promise((done) => setTimeout(done, 20));
  }
}

export async function waitForExit(page, timeout = 5000) {
  await page.waitForFunction(() => globalThis.tintlab.exitStatus !== null, { timeout });
  return page.evaluate(() => globalThis.tintlab.exitStatus);
}

// The canvas's pixels of a cell, 9x16 [r, g, b] in reading order, and the
// blinking phase they were drawn in.
export async function cellPixels(page, column, row) {
  return page.evaluate((column, row) => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData((column - 1) * 9, (row - 1) * 16, 9, 16).data;
    const pixels = [];
    for (let i = 0; i < data.length; i += 4) pixels.push([data[i], data[i + 1], data[i + 2]]);
    return { pixels, blinkShown: globalThis.tintlab.blinkShown, cursorShown: globalThis.tintlab.cursorShown };
  }, column, row);
}

// What a cell should look like: the font's glyph in the attribute's colours
// (bit 7 a bright background, or blinking, hidden in its off phase).
export function expectedPixels(ch, attribute, dos, blinkShown) {
  const background = kVga[dos ? (attribute >> 4) & 7 : attribute >> 4];
  const hidden = dos && (attribute & 0x80) !== 0 && !blinkShown;
  const foreground = hidden ? background : kVga[attribute & 15];
  const pixels = [];
  for (let y = 0; y < 16; ++y) {
    const bits = kFont[ch * 16 + y];
    for (let x = 0; x < 9; ++x) {
      const on = x < 8 ? (bits & (0x80 >> x)) !== 0 : ch >= 0xc0 && ch <= 0xdf && (bits & 1) !== 0;
      pixels.push(on ? foreground : background);
    }
  }
  return pixels;
}

// A press of the first button in the middle of a cell.
export async function clickCell(page, column, row) {
  const box = await (await page.$('#screen')).boundingBox();
  await page.mouse.click(box.x + ((column - 0.5) * box.width) / 80, box.y + ((row - 0.5) * box.height) / 25);
}

// The layout fixtures: rows 1-24 of the picture and each cell's slot.
export function readLayout(name) {
  const base = join(kRoot, 'tests', 'fixtures', 'layouts', name);
  const rows = readFileSync(`${base}.screen`, 'utf8').split('\n').slice(0, 24);
  const slotRows = readFileSync(`${base}.slots`, 'utf8').split('\n').slice(0, 24);
  const slotAt = (column, row) => '?123456789ABC'.indexOf(slotRows[row - 1][column - 1]);
  let areas = 0;
  for (const line of slotRows) for (const mark of line) areas = Math.max(areas, '?123456789ABC'.indexOf(mark));
  // A cell of a work area: the middle one of its cells in reading order.
  const cellOf = (slot) => {
    const cells = [];
    for (let row = 1; row <= 24; ++row) for (let column = 1; column <= 80; ++column) if (slotAt(column, row) === slot) cells.push([column, row]);
    return cells[Math.floor(cells.length / 2)];
  };
  return { name, rows, slotAt, areas, cellOf };
}

export const kAreaNames = [
  'Border colour', 'Current Settings window', 'Today at a Glance window', 'Pending Outbound Mail window',
  'Recent Activity window', 'Transfer Status window', 'Reverse video colour', 'Pop-Up window colour',
  'Window border text', 'Window border', 'Sent modem data', 'Received modem data',
];
export const statusLine = (slot, value) =>
  `Current work area: ${kAreaNames[slot - 1]} (#${String(value).padStart(3, '0')}=$${value.toString(16).toUpperCase().padStart(2, '0')})`;
export const kBuiltIn = [112, 9, 10, 11, 14, 12, 48, 7, 7, 7, 7, 7];
// Twelve pairwise distinct attributes; the last has bit 7 set.
export const kDistinct = [0x1f, 0x2e, 0x3c, 0x4b, 0x5a, 0x69, 0x70, 0x07, 0x0d, 0x61, 0x34, 0xce];
export const kHeading = 'This is the colour configuration statement for your Binkley.Cfg:';
export const kQuestion = 'Do you want to write it to a file [y/N]? ';
export const kComment = '; Colour configuration created by TintLab 1.03';
