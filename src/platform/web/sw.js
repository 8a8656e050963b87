// The page's service worker: keeps the game and every file it uses, so that a return visit
// downloads next to nothing and the game starts and plays without a network.
//
// Every file but the page and its manifest has its content's hash in its name: those are kept
// for good and served from the cache. The page is asked of the network first (revalidated: a
// 304 when nothing changed) and served from the cache when the network is gone or slow. A new
// version is a new page naming new files: the visit that finds it plays it, a game that runs
// goes on with the files it started with (this version's and the last one's are kept).
'use strict';

const VERSION = /*TILETRIO_VERSION*/'';
const FILES = /*TILETRIO_FILES*/[];
const CACHE = `tiletrio-${VERSION}`;
const VERSIONS = 'tiletrio-versions';  // the order versions came in, to keep the last two
const PAGE = 'tiletrio.html';
const REVALIDATED = [PAGE, 'manifest.webmanifest'];
const PAGE_TIMEOUT_MS = 4000;
const HASHED = /\.[0-9a-f]{10}\.[a-z0-9]+$/;

const scope = () => new URL(self.registration.scope);
const urlOf = (name) => new URL(name, scope()).href;

// Runs `work` over the items, `width` at a time.
async function eachAtOnce(items, width, work) {
  let next = 0;
  const lane = async () => {
    while (next < items.length) await work(items[next++]);
  };
  await Promise.all(Array.from({ length: Math.min(width, items.length) }, lane));
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    await eachAtOnce([...FILES, ...REVALIDATED], 4, async (name) => {
      const url = urlOf(name);
      if (await cache.match(url)) return;
      // A file an earlier version kept is copied, never downloaded again; the first visit's
      // files come from the browser's own cache.
      const kept = HASHED.test(name) ? await caches.match(url) : undefined;
      const response = kept || await fetch(url, { cache: HASHED.test(name) ? 'default' : 'no-cache' });
      if (!response.ok) throw new Error(`${name}: HTTP ${response.status}`);
      await cache.put(url, response);
    });
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    const book = await caches.open(VERSIONS);
    const listed = await book.match('versions');
    const order = (listed ? await listed.json() : []).filter((v) => v !== VERSION);
    order.push(VERSION);
    const keep = new Set(order.slice(-2).map((v) => `tiletrio-${v}`));
    await book.put('versions', new Response(JSON.stringify(order.slice(-2))));
    for (const name of await caches.keys()) {
      if (name.startsWith('tiletrio-') && name !== VERSIONS && !keep.has(name)) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

async function fromCache(url) {
  const cache = await caches.open(CACHE);
  return (await cache.match(url)) || caches.match(url);
}

// The page: the network's (revalidated), else the kept one.
async function page() {
  const url = urlOf(PAGE);
  const network = fetch(url, { cache: 'no-cache' }).then(async (response) => {
    if (response.ok) await (await caches.open(CACHE)).put(url, response.clone());
    return response;
  });
  const late = new Promise((done) => setTimeout(() => done(null), PAGE_TIMEOUT_MS));
  try {
    const response = await Promise.race([network, late]);
    if (response && response.ok) return response;
  } catch {
    // no network: the kept page
  }
  network.catch(() => {});
  return (await fromCache(url)) || network;
}

async function kept(request) {
  const hit = await fromCache(request.url);
  if (hit) return hit;
  const response = await fetch(request);
  if (response.ok) await (await caches.open(CACHE)).put(request.url, response.clone());
  return response;
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  const base = scope();
  if (url.origin !== base.origin || !url.pathname.startsWith(base.pathname)) return;
  const name = url.pathname.slice(base.pathname.length);
  if (request.mode === 'navigate' || name === '' || name === PAGE) {
    event.respondWith(page());
  } else if (HASHED.test(name)) {
    event.respondWith(kept(request));
  } else if (REVALIDATED.includes(name)) {
    event.respondWith(fetch(request).catch(async () => (await fromCache(request.url)) || Response.error()));
  }
});
