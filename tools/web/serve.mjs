// Serves the web build on 127.0.0.1, compressed for browsers that take gzip.
//   node tools/web/serve.mjs [--port N] [--dir build/web]
// Used by `tools/quickstart.sh web` and by the browser test (which imports serve()).
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { gzipSync } from 'node:zlib';
import { fileURLToPath } from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.json': 'application/json',
};

// Files are compressed once and kept; the build is rebuilt by hand, so a changed file is
// noticed by its modification time.
const cache = new Map();

async function compressed(path) {
  const info = await stat(path);
  const hit = cache.get(path);
  if (hit && hit.mtime === info.mtimeMs) return hit;
  const raw = await readFile(path);
  const entry = { mtime: info.mtimeMs, raw, gzip: gzipSync(raw, { level: 9 }) };
  cache.set(path, entry);
  return entry;
}

export function serve({ dir, port = 0, host = '127.0.0.1', quiet = false }) {
  const root = resolve(dir);
  const server = createServer(async (req, res) => {
    try {
      const url = new URL(req.url, 'http://localhost');
      let rel = decodeURIComponent(url.pathname);
      if (rel === '/') rel = '/tiletrio.html';
      const path = normalize(join(root, rel));
      // Nothing outside the build folder is ever served.
      if (path !== root && !path.startsWith(root + sep)) throw Object.assign(new Error(), { code: 'ENOENT' });
      const file = await compressed(path);
      const headers = {
        'Content-Type': TYPES[extname(path)] || 'application/octet-stream',
        'Cache-Control': 'no-cache',
        'X-Content-Type-Options': 'nosniff',
      };
      const gzip = /\bgzip\b/.test(req.headers['accept-encoding'] || '');
      const body = gzip ? file.gzip : file.raw;
      if (gzip) headers['Content-Encoding'] = 'gzip';
      headers['Content-Length'] = body.length;
      res.writeHead(200, headers);
      res.end(req.method === 'HEAD' ? undefined : body);
    } catch (e) {
      res.writeHead(e.code === 'ENOENT' || e.code === 'EISDIR' ? 404 : 500);
      res.end();
    }
  });
  return new Promise((ok) => {
    server.listen(port, host, () => {
      const address = server.address();
      if (!quiet) console.log(`Tile Trio is served at http://${host}:${address.port}/`);
      ok({ server, port: address.port, url: `http://${host}:${address.port}/` });
    });
  });
}

// The total a browser downloads, compressed as it is served.
export async function downloadSize(dir, files) {
  let total = 0;
  for (const f of files) total += (await compressed(join(resolve(dir), f))).gzip.length;
  return total;
}

if (process.argv[1] && fileURLToPath(import.meta.url) === resolve(process.argv[1])) {
  const arg = (name, fallback) => {
    const i = process.argv.indexOf(name);
    return i > 0 ? process.argv[i + 1] : fallback;
  };
  const here = fileURLToPath(new URL('.', import.meta.url));
  const dir = arg('--dir', join(here, '..', '..', 'build', 'web'));
  await serve({ dir, port: Number(arg('--port', 8080)) });
}
