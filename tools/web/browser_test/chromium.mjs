// What the browser test and the measuring script share: finding and starting Chromium, asking
// the page's probes, the phone view, tapping canvas pixels, the way from the main menu to the
// first tile and the DevTools "3G" profile.
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join, resolve } from 'node:path';

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The phone the tests play on: a 390 x 844 touch screen.
export const PHONE = { viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true };

// DevTools' "3G" throttling profile (1.6 Mbit/s down, 750 kbit/s up, 562.5 ms round trip, with
// the 90 % that DevTools takes off for the protocol's overhead).
export const THREE_G = {
  offline: false,
  latency: 562.5,
  downloadThroughput: (1.6 * 1000 * 1000) / 8 * 0.9,
  uploadThroughput: (750 * 1000) / 8 * 0.9,
};

export function findChromium() {
  if (process.env.CHROMIUM && existsSync(process.env.CHROMIUM)) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim();
    } catch { /* next */ }
  }
  throw new Error('no Chromium found on PATH (install Debian\'s chromium or set CHROMIUM)');
}

// Headless Chromium with software WebGL. Its sandbox can't start as root, so only then is it
// switched off.
export function launch(extraArgs = []) {
  const asRoot = typeof process.getuid === 'function' && process.getuid() === 0;
  return chromium.launch({
    executablePath: findChromium(),
    chromiumSandbox: !asRoot,
    args: ['--disable-gpu', '--enable-unsafe-swiftshader', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--autoplay-policy=no-user-gesture-required', ...extraArgs],
  });
}

// The folder the page's own files are in: the site folder of a web build (build/web/site), or a
// folder that holds the page itself.
export function siteFolder(dir) {
  const d = resolve(dir);
  if (existsSync(join(d, 'site', 'tiletrio.html'))) return join(d, 'site');
  if (existsSync(join(d, 'tiletrio.html'))) return d;
  throw new Error(`no tiletrio.html in ${d} or ${join(d, 'site')}: build the web preset first`);
}

// A probe of the page (web_probe.cpp) as parsed JSON, or null before the game runs.
// Null too while the page is being replaced (a reload).
export async function probe(page, name) {
  try {
    return await page.evaluate((fn) => {
      if (typeof Module === 'undefined' || !Module.ccall || !Module.calledRun) return null;
      return JSON.parse(Module.ccall(fn, 'string', [], []));
    }, name);
  } catch (e) {
    if (/context was destroyed|navigat/i.test(e.message)) return null;
    throw e;
  }
}

// The game runs in the page with the player's progress and shows it (the tab hand-over's end).
export async function playing(page) {
  const p = await probe(page, 'tiletrio_probe_progress');
  if (!p || !p.ready || !(p.presented > 0)) return null;
  try {
    return (await page.isHidden('#tabs')) ? p : null;
  } catch {
    return null;
  }
}

export async function waitFor(what, test, timeoutMs, stepMs = 50) {
  const start = Date.now();
  while (Date.now() - start < timeoutMs) {
    const value = await test();
    if (value) return value;
    await sleep(stepMs);
  }
  throw new Error(`timed out waiting for ${what}`);
}

export async function tiles(page) {
  const t = await probe(page, 'tiletrio_probe_tiles');
  return t && t.length > 0 ? t : null;
}

// The node a script's path names (doc/scripted_play.md): {shown, x, y} in canvas pixels; null
// before the game runs (or in a build without the probe).
export async function probeNode(page, path) {
  try {
    return await page.evaluate((p) => {
      if (typeof Module === 'undefined' || !Module.calledRun || !Module._tiletrio_probe_node) return null;
      return JSON.parse(Module.ccall('tiletrio_probe_node', 'string', ['string'], [p]));
    }, path);
  } catch (e) {
    if (/context was destroyed|navigat/i.test(e.message)) return null;
    throw e;
  }
}

// The main menu is up and its Play can be tapped (the first screen a visit shows).
export async function menuReady(page) {
  const n = await probeNode(page, 'MainBoard/BtnPlay');
  return n && n.shown ? n : null;
}

async function tapNode(page, node) {
  const p = await toPage(page, node.x, node.y);
  await page.touchscreen.tap(p.x, p.y);
}

// The first tappable tile as a player reaches it: Play on the main menu is tapped once it shows
// (a build that opens on the board needs no tap). While the day's sign-in reward waits, its
// calendar opens over the menu: the player takes the coins and closes it first. Returns the
// tiles.
export async function firstTile(page, timeoutMs = 30000, stepMs = 50) {
  const tapped = new Map();  // a button is tapped again only when a tap did nothing for a while
  const tapOnce = async (name, node) => {
    if (Date.now() - (tapped.get(name) || 0) < 1000) return;
    tapped.set(name, Date.now());
    await tapNode(page, node);
  };
  return waitFor('the first tappable tile', async () => {
    const t = await tiles(page);
    if (t) return t;
    const sign = await probeNode(page, 'DailySignDialog/btnSign');
    const signed = await probeNode(page, 'DailySignDialog/goSignedTip');
    const close = await probeNode(page, 'DailySignDialog/BtnClose');
    if (signed && signed.shown && close && close.shown) await tapOnce('close', close);
    else if (sign && sign.shown) await tapOnce('sign', sign);
    else if (!(close && close.shown)) {
      const play = await menuReady(page);
      if (play) await tapOnce('play', play);
    }
    return null;
  }, timeoutMs, stepMs);
}

// Canvas pixels to the page's CSS pixels, where touches land.
export async function toPage(page, x, y) {
  return page.evaluate(([px, py]) => {
    const c = document.getElementById('canvas');
    const r = c.getBoundingClientRect();
    return { x: r.left + (px * r.width) / c.width, y: r.top + (py * r.height) / c.height };
  }, [x, y]);
}

// Taps the middle of the lower part of the canvas (where the first visit's guide is dismissed).
export async function tapLowerMiddle(page) {
  const box = await page.locator('#canvas').boundingBox();
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height * 0.8);
}

// Taps a tile of the kind with the most tiles free; returns false when there is none.
export async function tapBestTile(page) {
  const free = await probe(page, 'tiletrio_probe_tiles');
  if (!free || free.length === 0) return false;
  const byKind = new Map();
  for (const t of free) byKind.set(t.kind, [...(byKind.get(t.kind) || []), t]);
  const pick = [...byKind.values()].sort((a, b) => b.length - a.length)[0][0];
  const p = await toPage(page, pick.x, pick.y);
  await page.touchscreen.tap(p.x, p.y);
  return true;
}

// Bytes the server wrote to its sockets (headers and bodies), whatever server module it is.
export function countBytes(server) {
  const sockets = new Set();
  let closed = 0;
  server.on('connection', (s) => {
    sockets.add(s);
    s.on('close', () => { closed += s.bytesWritten; sockets.delete(s); });
  });
  return () => closed + [...sockets].reduce((n, s) => n + s.bytesWritten, 0);
}

// Bytes the page received over the network (as Chromium counts them on the wire), per request.
export async function watchNetwork(page, throttle) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Network.enable');
  if (throttle) await cdp.send('Network.emulateNetworkConditions', throttle);
  const requests = new Map();
  const entry = (id) => {
    if (!requests.has(id)) requests.set(id, { url: '', bytes: 0, done: false, cached: false });
    return requests.get(id);
  };
  cdp.on('Network.requestWillBeSent', (e) => { entry(e.requestId).url = e.request.url; });
  cdp.on('Network.responseReceived', (e) => {
    const r = e.response;
    entry(e.requestId).cached = !!(r.fromDiskCache || r.fromServiceWorker || r.fromPrefetchCache);
  });
  cdp.on('Network.dataReceived', (e) => { entry(e.requestId).bytes += e.encodedDataLength; });
  cdp.on('Network.loadingFinished', (e) => {
    const r = entry(e.requestId);
    r.bytes = Math.max(r.bytes, e.encodedDataLength);
    r.done = true;
  });
  return {
    total: () => [...requests.values()].filter((r) => !r.cached).reduce((n, r) => n + r.bytes, 0),
    list: () => [...requests.values()],
  };
}

