// Serves the web build's page on 127.0.0.1: only the files of its site folder, compressed for
// browsers that take gzip, with the cache headers the page is made for.
//   node tools/web/serve.mjs [--port N] [--dir build/web]
// Used by `tools/quickstart.sh web`, the browser test and the measuring script (they import
// serve()). A name with its content's hash in it (tiletrio.0123456789.wasm) never changes and is
// cached for a year; the page, its service worker and manifest are revalidated (ETag, 304).
// Anything else - a path with an empty, "." or ".." part, an encoded slash, a hidden or unknown
// file, a folder - is answered 404.
import { createServer } from 'node:http';
import { createHash } from 'node:crypto';
import { readFile, realpath, stat } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import { extname, join, resolve, sep } from 'node:path';
import { gzipSync } from 'node:zlib';
import { fileURLToPath } from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.webmanifest': 'application/manifest+json',
  '.json': 'application/json',
  '.png': 'image/png',
  '.webp': 'image/webp',
  '.ogg': 'audio/ogg',
  '.wav': 'audio/wav',
  '.otf': 'font/otf',
};
// Already compressed: gzip would only add to them.
const STORED = new Set(['.png', '.webp', '.ogg']);
const HASHED = /\.[0-9a-f]{10}\.[a-z0-9]+$/;
const SEGMENT = /^[A-Za-z0-9_-][A-Za-z0-9._-]*$/;

// The site folder of a web build (build/web/site), or a folder that is one.
export function siteOf(dir) {
  const d = resolve(dir);
  return existsSync(join(d, 'site', 'tiletrio.html')) ? join(d, 'site') : d;
}

// The file a request path names below root, or null for anything the page does not ask for.
export function fileFor(root, pathname) {
  if (pathname === '/') return join(root, 'tiletrio.html');
  if (!pathname.startsWith('/')) return null;
  const parts = pathname.slice(1).split('/');
  const names = [];
  for (const part of parts) {
    let name;
    try {
      name = decodeURIComponent(part);
    } catch {
      return null;  // a broken escape
    }
    // Each part decoded on its own: an encoded "/" or "\" stays inside its part and fails here.
    if (!SEGMENT.test(name)) return null;
    names.push(name);
  }
  if (!TYPES[extname(names[names.length - 1])]) return null;
  return join(root, ...names);
}

// Files are read and compressed once and kept; a rebuilt file is noticed by its size and time.
const cache = new Map();

async function load(path) {
  const info = await stat(path);
  if (!info.isFile()) throw Object.assign(new Error('not a file'), { code: 'ENOENT' });
  const hit = cache.get(path);
  if (hit && hit.mtime === info.mtimeMs && hit.size === info.size) return hit;
  const raw = await readFile(path);
  const ext = extname(path);
  const gzip = STORED.has(ext) ? null : gzipSync(raw, { level: 9 });
  const entry = {
    mtime: info.mtimeMs, size: info.size, raw,
    gzip: gzip && gzip.length < raw.length ? gzip : null,
    etag: `"${createHash('sha256').update(raw).digest('hex').slice(0, 20)}"`,
  };
  cache.set(path, entry);
  return entry;
}

export function serve({ dir, port = 0, host = '127.0.0.1', quiet = false }) {
  const root = resolve(siteOf(dir));
  const server = createServer(async (req, res) => {
    const fail = (status, allow) => {
      res.writeHead(status, allow ? { Allow: allow, 'Content-Length': 0 } : { 'Content-Length': 0 });
      res.end();
    };
    try {
      if (req.method !== 'GET' && req.method !== 'HEAD') return fail(405, 'GET, HEAD');
      const target = req.url || '';
      if (!target.startsWith('/') || target.length > 2048) return fail(404);
      const pathname = target.split(/[?#]/, 1)[0];
      const path = fileFor(root, pathname);
      if (!path) return fail(404);
      // A link inside the folder must not lead out of it.
      const real = await realpath(path);
      if (real !== root && !real.startsWith(root + sep)) return fail(404);
      const file = await load(real);
      const headers = {
        'Content-Type': TYPES[extname(path)],
        'Cache-Control': HASHED.test(path) ? 'public, max-age=31536000, immutable' : 'no-cache',
        'ETag': file.etag,
        'Vary': 'Accept-Encoding',
        'X-Content-Type-Options': 'nosniff',
      };
      const tags = (req.headers['if-none-match'] || '').split(',').map((t) => t.trim());
      if (tags.includes(file.etag) || tags.includes('*')) {
        res.writeHead(304, headers);
        return res.end();
      }
      const gzip = file.gzip && /\bgzip\b/.test(req.headers['accept-encoding'] || '');
      const body = gzip ? file.gzip : file.raw;
      if (gzip) headers['Content-Encoding'] = 'gzip';
      headers['Content-Length'] = body.length;
      res.writeHead(200, headers);
      res.end(req.method === 'HEAD' ? undefined : body);
    } catch (e) {
      if (res.headersSent) return res.destroy();
      fail(e.code === 'ENOENT' || e.code === 'EISDIR' || e.code === 'ENOTDIR' ? 404 : 500);
    }
  });
  // A client that sends its request slowly is not waited for long.
  server.headersTimeout = 10000;
  server.requestTimeout = 30000;
  return new Promise((ok, fail) => {
    server.on('error', fail);
    server.listen(port, host, () => {
      const address = server.address();
      if (!quiet) console.log(`Tile Trio is served at http://${host}:${address.port}/ (from ${root})`);
      ok({ server, port: address.port, url: `http://${host}:${address.port}/` });
    });
  });
}

// What a first visit downloads before the game runs, compressed as it is served: the page, its
// code and package, and one language's first font cut.
export async function downloadSize(dir, lang = 'en') {
  const root = siteOf(dir);
  const page = (await readFile(join(root, 'tiletrio.html'))).toString();
  const site = JSON.parse(page.match(/var TileTrioSite = (\{.*?\});\n/)[1]);
  const js = page.match(/src="(tiletrio\.[0-9a-f]{10}\.js)"/)[1];
  const files = ['tiletrio.html', js, site.wasm, site.data, ...site.first[lang].map((f) => f.url)];
  let total = 0;
  for (const f of files) {
    const entry = await load(join(root, f));
    total += (entry.gzip || entry.raw).length;
  }
  return total;
}

if (process.argv[1] && fileURLToPath(import.meta.url) === resolve(process.argv[1])) {
  const arg = (name, fallback) => {
    const i = process.argv.indexOf(name);
    return i > 0 ? process.argv[i + 1] : fallback;
  };
  const here = fileURLToPath(new URL('.', import.meta.url));
  const dir = arg('--dir', join(here, '..', '..', 'build', 'web'));
  if (!existsSync(join(siteOf(dir), 'tiletrio.html'))) {
    console.error(`serve.mjs: no page in ${siteOf(dir)} (build the web preset first)`);
    process.exit(2);
  }
  await serve({ dir, port: Number(arg('--port', 8080)) });
}
