// Serves a folder on 127.0.0.1 and prints the address.
// Usage: node scripts/serve.mjs <folder> [port]
//
// Files are served with their content type. A path that names no file is
// answered as a static host's rule answers it, with the entry page and
// status 200, so page routes load the workspace; but a missing script,
// style sheet, font or picture (its path ends as one does) is answered 404,
// so that a missing file shows as missing and not as an entry page.
import { createReadStream, statSync } from 'node:fs';
import { createServer } from 'node:http';
import path from 'node:path';

/** @type {Record<string, string>} */
export const contentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.wasm': 'application/wasm',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.jpeg': 'image/jpeg',
  '.gif': 'image/gif',
  '.webp': 'image/webp',
  '.ico': 'image/x-icon',
  '.map': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.ttf': 'font/ttf',
  '.otf': 'font/otf',
  '.woff': 'font/woff',
  '.woff2': 'font/woff2',
  '.txt': 'text/plain; charset=utf-8',
};

// Endings of the files a page loads as parts of itself: scripts (and their
// maps and the engine module), style sheets, fonts and pictures.
const ASSET_ENDINGS = new Set(['.js', '.mjs', '.map', '.wasm', '.css', '.ttf', '.otf', '.woff', '.woff2', '.svg', '.png', '.jpg', '.jpeg', '.gif', '.webp', '.ico']);

/** @param {string} pathname */
export function isAssetPath(pathname) {
  return ASSET_ENDINGS.has(path.posix.extname(pathname).toLowerCase());
}

/** @param {string} file */
function isFile(file) {
  try {
    return statSync(file).isFile();
  } catch {
    return false;
  }
}

/**
 * What the server answers for a request path: a file to send with its
 * status, or a status alone.
 *
 * @param {string} root the served folder, absolute
 * @param {string} url the request's URL (path and query)
 * @returns {{ status: number, file?: string }}
 */
export function answer(root, url) {
  let pathname;
  try {
    pathname = decodeURIComponent(new URL(url, 'http://localhost').pathname);
  } catch {
    return { status: 400 };
  }
  // Only files inside the folder are served.
  let file = path.resolve(root, '.' + pathname);
  if (file !== root && !file.startsWith(root + path.sep)) return { status: 403 };
  if (!isFile(file)) file = path.join(file, 'index.html');
  if (isFile(file)) return { status: 200, file };
  if (isAssetPath(pathname)) return { status: 404 };
  return { status: 200, file: path.join(root, 'index.html') };
}

/** @param {string} root */
export function createStaticServer(root) {
  const folder = path.resolve(root);
  return createServer((req, res) => {
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405, { Allow: 'GET, HEAD' }).end();
      return;
    }
    const { status, file } = answer(folder, req.url ?? '/');
    if (!file) {
      res.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8' }).end(status === 404 ? 'Not found\n' : '');
      return;
    }
    res.writeHead(status, { 'Content-Type': contentTypes[path.extname(file).toLowerCase()] ?? 'application/octet-stream' });
    if (req.method === 'HEAD') res.end();
    else createReadStream(file).pipe(res);
  });
}

// Run as a program (and not bundled into a test, which takes its own
// address as its module's).
if (path.basename(process.argv[1] ?? '') === 'serve.mjs') {
  const root = path.resolve(process.argv[2] ?? 'dist');
  const port = Number(process.argv[3] ?? 8080);
  const server = createStaticServer(root);
  server.listen(port, '127.0.0.1', () => {
    const address = server.address();
    const actual = address && typeof address === 'object' ? address.port : port;
    console.log(`Quilora Sketch is served at http://127.0.0.1:${actual}/`);
  });
}
