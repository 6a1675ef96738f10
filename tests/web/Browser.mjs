// The headless Chromium that the web tests and the benchmark drive: the
// Debian chromium through puppeteer-core, a fresh profile each time, no
// traffic of its own (updates, sync, first-run pages), and the page's
// folder served on 127.0.0.1. Every request the page makes is noted, so
// that a test can check that none leaves the page's origin.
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
