// Serves the page that scripts/build-web.sh builds, on 127.0.0.1 only:
// the files at the top of the folder, nothing else (no listing, no path
// with a folder in it), each with its type and the page's
// Content-Security-Policy.
//   node scripts/serve-web.mjs [FOLDER] [PORT]   (build-web, a free port)
// Prints the address once it listens. Also imported by the tests.
import { createServer } from 'node:http';
import { readFile, readdir, lstat } from 'node:fs/promises';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.svg': 'image/svg+xml',
};
export const kPolicy = "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; connect-src 'self'; " +
  "style-src 'self'; img-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// Starts the server; resolves to {server, address}.
export async function serve(folder, port = 0) {
  const files = new Map();
  for (const name of await readdir(folder)) {
    const type = kTypes[name.slice(name.lastIndexOf('.'))];
    if (type && (await lstat(join(folder, name))).isFile()) files.set(name, type);
  }
  if (!files.has('index.html')) throw new Error(`${folder} holds no index.html: run bash scripts/build-web.sh`);
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    const name = path === '/' ? 'index.html' : path.slice(1);
    const type = files.get(name);
    if ((request.method !== 'GET' && request.method !== 'HEAD') || type === undefined) {
      response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not here\n');
      return;
    }
    try {
      const bytes = await readFile(join(folder, name));
      response.writeHead(200, {
        'Content-Type': type, 'Content-Length': bytes.length, 'Content-Security-Policy': kPolicy,
        'X-Content-Type-Options': 'nosniff', 'Cache-Control': 'no-cache', 'Referrer-Policy': 'no-referrer',
      });
      response.end(request.method === 'HEAD' ? undefined : bytes);
    } catch {
      response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not here\n');
    }
  });
  await new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', done);
  });
  return { server, address: `http://127.0.0.1:${server.address().port}/` };
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const root = resolve(fileURLToPath(import.meta.url), '../..');
  const folder = resolve(process.argv[2] ?? join(root, 'build-web'));
  const port = Number(process.argv[3] ?? 0);
  try {
    const { address } = await serve(folder, port);
    console.log(`TintLab in the browser: ${address}  (the DOS program: ${address}?dos; Ctrl-C stops)`);
  } catch (error) {
    console.error(`serve-web: ${error.message}`);
    process.exit(1);
  }
}
