// Measures the web build as a phone on a slow network sees it, in headless Chromium:
//   load      first tappable tile and the bytes before it, unthrottled and on DevTools' "3G"
//             profile (1.6 Mbit/s, 562.5 ms round trip), each in a fresh browser profile
//   return    the bytes a second visit downloads (counted on the server's sockets), and whether
//             the game starts with the server gone
//   rest      animation frames the page asks for per second and the CPU of the page's process,
//             on a still board and with the pause dialog open
//   handover  "Play here" in a new tab, 20 times, from the tap to the game running there (and
//             back to the old tab, where the page offers it)
//   dense     frames the game draws a second while the densest level's floors fly in, on a
//             phone of pixel ratio 3
//
//   node tools/web/measure_page.mjs [--dir build/web] [--what load,return,rest,handover,dense]
//        [--runs N] [--query '?lang=zh'] [--serve path/to/serve.mjs] [--json out.json]
// --query is added to the page's address for the load (the language changes the font cut).
// --serve measures with another copy of the dev server (an older tree's, for a before figure).
import { resolve, join } from 'node:path';
import { writeFileSync } from 'node:fs';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { launch, PHONE, THREE_G, siteFolder, probe, tiles, waitFor, sleep, tapLowerMiddle,
         tapBestTile, countBytes, watchNetwork, playing, menuReady,
         firstTile } from './browser_test/chromium.mjs';

const here = fileURLToPath(new URL('.', import.meta.url));
const arg = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : fallback;
};
const dir = siteFolder(arg('--dir', join(here, '..', '..', 'build', 'web')));
const what = arg('--what', 'load,return,rest,handover,dense').split(',');
const runs = Number(arg('--runs', 1));
const serveModule = resolve(arg('--serve', join(here, 'serve.mjs')));
const { serve } = await import(pathToFileURL(serveModule).href);

const mb = (n) => `${(n / 1e6).toFixed(2)} MB`;
const kb = (n) => `${(n / 1e3).toFixed(1)} KB`;
const figures = {};

async function loadOnce(browser, url, throttle) {
  const context = await browser.newContext(PHONE);
  const page = await context.newPage();
  const net = await watchNetwork(page, throttle);
  await page.goto(url + arg('--query', ''), { waitUntil: 'commit' });
  // The first screen (the main menu, or the board in a build without one), then Play.
  await waitFor('the first screen', async () => (await menuReady(page)) || tiles(page), 180000, 100);
  const screenMs = await page.evaluate(() => performance.now());
  const screenBytes = net.total();
  await firstTile(page, 180000, 100);
  const ms = await page.evaluate(() => performance.now());
  const bytes = net.total();
  const biggest = net.list().filter((r) => !r.cached).sort((a, b) => b.bytes - a.bytes).slice(0, 6)
    .map((r) => `${r.url.replace(url, '')} ${kb(r.bytes)}`);
  await context.close();
  return { ms: Math.round(ms), bytes, biggest, screenMs: Math.round(screenMs), screenBytes };
}

async function measureLoad(browser, url) {
  for (const [name, throttle] of [['unthrottled', null], ['3G', THREE_G]]) {
    const results = [];
    for (let i = 0; i < runs; i++) results.push(await loadOnce(browser, url, throttle));
    const best = results.map((r) => r.ms).sort((a, b) => a - b);
    figures[`firstTile_${name}_ms`] = results.map((r) => r.ms);
    figures[`beforeFirstTile_${name}_bytes`] = results[0].bytes;
    figures[`firstScreen_${name}_ms`] = results.map((r) => r.screenMs);
    console.log(`load ${name}: first screen after ${results.map((r) => r.screenMs).join(', ')} ms ` +
                `(${mb(results[0].screenBytes)}); first tappable tile (Play tapped at once) after ` +
                `${best.join(', ')} ms; ${mb(results[0].bytes)} received before it`);
    console.log(`  largest: ${results[0].biggest.join('; ')}`);
  }
}

async function measureReturn(browser, url, server, sentBytes) {
  const context = await browser.newContext(PHONE);
  let page = await context.newPage();
  await page.goto(url);
  await firstTile(page, 60000);
  // The page finishes what it streams in the background (and its service worker caching it).
  const settled = await page.evaluate(() => new Promise((done) => {
    const started = performance.now();
    const poll = () => {
      const assets = window.TileTrioAssets;
      const ready = assets ? assets.idle() : performance.now() - started > 5000;
      if (ready || performance.now() - started > 60000) done(performance.now() - started);
      else setTimeout(poll, 100);
    };
    poll();
  }));
  await sleep(1000);
  await page.close();
  for (const kind of ['return visit', 'third visit']) {
    const before = sentBytes();
    page = await context.newPage();
    const net = await watchNetwork(page, null);
    await page.goto(url, { waitUntil: 'commit' });
    await waitFor('the first screen', async () => (await menuReady(page)) || tiles(page), 60000, 100);
    const ms = await page.evaluate(() => performance.now());
    await sleep(3000);  // whatever the page fetches after the first tile counts too
    const served = sentBytes() - before;
    console.log(`${kind}: ${kb(served)} sent by the server (${kb(net.total())} reached the page ` +
                `over the network), first screen after ${Math.round(ms)} ms ` +
                `(the first visit settled ${Math.round(settled)} ms after its first tile)`);
    figures[kind === 'return visit' ? 'returnVisit_bytes' : 'thirdVisit_bytes'] = served;
    await page.close();
  }
  // With the server gone.
  await new Promise((done) => { server.close(() => done()); server.closeAllConnections?.(); });
  page = await context.newPage();
  let offline = 'did not start';
  try {
    await page.goto(url, { waitUntil: 'commit', timeout: 10000 });
    await firstTile(page, 20000, 100);
    offline = 'started';
    await closeGuide(page);
    const before = JSON.stringify(await tiles(page));
    await tapBestTile(page);
    await sleep(900);
    offline = JSON.stringify(await tiles(page)) !== before ? 'started and played a tile' : 'started';
  } catch (e) {
    offline += ` (${e.message.split('\n')[0]})`;
  }
  console.log(`offline (server stopped): the game ${offline}`);
  figures.offline = offline;
  await context.close();
}

// Level 1's first visit shows how to play over the board once the tiles have flown in; a tap
// closes it.
async function closeGuide(page) {
  await waitFor('the guide', async () => {
    const p = await probe(page, 'tiletrio_probe_progress');
    return p && p.top === 'UI/Menu/GuideDialog';
  }, 20000);
  await sleep(500);
  await waitFor('the board without the guide', async () => {
    const p = await probe(page, 'tiletrio_probe_progress');
    if (p && p.top === 'UI/Menu/GameBoard') return true;
    await tapLowerMiddle(page);
    await sleep(700);
    return false;
  }, 20000);
  await sleep(500);
}

// CPU seconds per process, through the browser's SystemInfo domain.
async function processCpu(cdp) {
  const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
  return new Map(processInfo.map((p) => [p.id, { type: p.type, cpu: p.cpuTime }]));
}

// The page's own renderer process: the one whose CPU time grows while the page spins a moment.
async function pageProcess(page, cdp) {
  const before = await processCpu(cdp);
  await page.evaluate(() => { const t = performance.now(); while (performance.now() - t < 500); });
  const after = await processCpu(cdp);
  let best = null, most = 0;
  for (const [id, p] of after) {
    const grew = p.cpu - (before.get(id)?.cpu ?? 0);
    if (p.type === 'renderer' && grew > most) { most = grew; best = id; }
  }
  return best;
}

async function sampleRest(page, cdp, label, seconds = 10) {
  const pid = await pageProcess(page, cdp);
  await sleep(500);
  const cpu0 = await processCpu(cdp);
  const raf0 = await page.evaluate(() => window.__rafCalls);
  const p0 = await probe(page, 'tiletrio_probe_progress');
  const t0 = Date.now();
  await sleep(seconds * 1000);
  const cpu1 = await processCpu(cdp);
  const raf1 = await page.evaluate(() => window.__rafCalls);
  const p1 = await probe(page, 'tiletrio_probe_progress');
  const s = (Date.now() - t0) / 1000;
  const grew = (filter) => [...cpu1].filter(([id, p]) => filter(id, p))
    .reduce((n, [id, p]) => n + p.cpu - (cpu0.get(id)?.cpu ?? p.cpu), 0);
  const percent = (v) => +((100 * v) / s).toFixed(2);
  const r = {
    rafPerSecond: +((raf1 - raf0) / s).toFixed(1),
    pageProcessCpuPercent: percent(grew((id) => id === pid)),
    gpuCpuPercent: percent(grew((id, p) => p.type === 'GPU')),
    browserCpuPercent: percent(grew(() => true)),
  };
  if (p0 && p1 && p1.frames !== undefined) {
    r.framesPerSecond = +((p1.frames - p0.frames) / s).toFixed(1);
    r.presentedPerSecond = +((p1.presented - p0.presented) / s).toFixed(2);
  }
  console.log(`rest, ${label} (${p1 ? p1.top : '?'}): ${r.rafPerSecond} animation frames asked ` +
              `a second, page process ${r.pageProcessCpuPercent} % of a core (GPU process ` +
              `${r.gpuCpuPercent} %, all of Chromium ${r.browserCpuPercent} %)` + (r.framesPerSecond !== undefined
                ? `, ${r.framesPerSecond} game frames and ${r.presentedPerSecond} presented a second` : ''));
  return r;
}

async function measureRest(browser, url) {
  const context = await browser.newContext(PHONE);
  // --silent: the page gets no audio (what the game's sound costs on its own).
  if (process.argv.includes('--silent')) {
    await context.addInitScript(() => { window.AudioContext = undefined; window.webkitAudioContext = undefined; });
  }
  await context.addInitScript(() => {
    const raf = window.requestAnimationFrame.bind(window);
    window.__rafCalls = 0;
    window.requestAnimationFrame = (cb) => { window.__rafCalls++; return raf(cb); };
  });
  const page = await context.newPage();
  const cdp = await browser.newBrowserCDPSession();
  await page.goto(url);
  await firstTile(page, 60000);
  await closeGuide(page);
  await sleep(4000);  // the tiles settle
  figures.restStillBoard = await sampleRest(page, cdp, 'still board');
  // The phone's back key opens the pause dialog.
  await waitFor('the pause dialog', async () => {
    const p = await probe(page, 'tiletrio_probe_progress');
    if (p && p.top.endsWith('PauseDialog')) return true;
    await page.keyboard.press('Escape');
    await sleep(700);
    return false;
  }, 10000);
  await sleep(2500);
  figures.restPauseDialog = await sampleRest(page, cdp, 'pause dialog');
  await context.close();
}

async function measureHandover(browser, url) {
  const context = await browser.newContext(PHONE);
  let old = await context.newPage();
  await old.goto(url);
  await waitFor('the game in the first tab', () => playing(old), 60000);
  const times = [];
  const back = [];
  // Done when the game runs there with the progress read and its first frame shown (the
  // tree before had no such probe: there the level on the board).
  const running = async (page) => (await playing(page)) || (async () => {
    const p = await probe(page, 'tiletrio_probe_progress');
    return p && p.ready === undefined && p.level > 0 && (await page.isHidden('#tabs'));
  })();
  for (let i = 0; i < 20; i++) {
    const page = await context.newPage();
    await page.goto(url);
    await page.waitForSelector('#tabs-here', { state: 'visible', timeout: 30000 });
    await sleep(200);
    const t0 = Date.now();
    await page.tap('#tabs-here');
    await waitFor('the new tab to play', () => running(page), 15000, 20);
    times.push(Date.now() - t0);
    // The old tab offers the game back (when the page does); taken back and forth once a round.
    // The player goes to the tab and taps there: it comes to the front first.
    if (await old.isVisible('#tabs-here')) {
      await old.bringToFront();
      await sleep(200);
      const t1 = Date.now();
      await old.tap('#tabs-here');
      await waitFor('the old tab to play again', () => running(old), 15000, 20);
      back.push(Date.now() - t1);
      await page.waitForSelector('#tabs-here', { state: 'visible', timeout: 15000 });
      await page.bringToFront();
      await sleep(200);
      const t2 = Date.now();
      await page.tap('#tabs-here');
      await waitFor('the new tab to play again', () => running(page), 15000, 20);
      back.push(Date.now() - t2);
    }
    await old.close();
    old = page;
  }
  const sorted = [...times].sort((a, b) => a - b);
  figures.handoverMs = times;
  console.log(`handover to a new tab, 20 times: ${sorted[0]}-${sorted[sorted.length - 1]} ms, ` +
              `median ${sorted[10]} ms, ${times.filter((t) => t > 1000).length} over 1 s`);
  if (back.length) {
    const b = [...back].sort((x, y) => x - y);
    figures.handoverBackMs = back;
    console.log(`handover back and forth between two tabs, ${back.length} times: ` +
                `${b[0]}-${b[b.length - 1]} ms, median ${b[b.length >> 1]} ms, ` +
                `${back.filter((t) => t > 1000).length} over 1 s`);
  } else {
    console.log('the old tab offers no way back');
  }
  await context.close();
}

// The densest level's floors flying in, on a phone of pixel ratio 3: the slowest second of the
// page's animation frames (a frame the game takes long over holds the next one back) in the
// first four seconds, and the frames the game presented in its busiest second.
async function measureDense(browser, url) {
  const level = Number(arg('--densest', 188));
  const context = await browser.newContext({ ...PHONE, deviceScaleFactor: 3 });
  const page = await context.newPage();
  await page.goto(`${url}?level=${level}`);
  await waitFor('the game to start', () => page.evaluate(() => !!(window.Module && Module.calledRun)),
                60000, 10);
  const probing = (async () => {
    const samples = [];
    const t0 = Date.now();
    while (Date.now() - t0 < 4000) {
      const p = await probe(page, 'tiletrio_probe_progress');
      if (p && p.presented !== undefined) samples.push({ t: Date.now(), presented: p.presented });
      await sleep(100);
    }
    return samples;
  })();
  const stamps = await page.evaluate(() => new Promise((done) => {
    const times = [];
    const tick = (now) => {
      times.push(now);
      if (now - times[0] < 4000) requestAnimationFrame(tick);
      else done(times);
    };
    requestAnimationFrame(tick);
  }));
  const samples = await probing;
  let slowest = Infinity;
  for (let i = 0; i < stamps.length; i++) {
    if (stamps[i] - stamps[0] > 3000) break;
    slowest = Math.min(slowest, stamps.filter((t) => t >= stamps[i] && t < stamps[i] + 1000).length);
  }
  let presented = null;
  for (const a of samples) {
    const b = samples.find((x) => x.t - a.t >= 1000);
    if (b) presented = Math.max(presented || 0, ((b.presented - a.presented) * 1000) / (b.t - a.t));
  }
  const canvas = await page.evaluate(() => [canvas.width, canvas.height]);
  figures.denseSlowestSecondFrames = slowest;
  if (presented !== null) figures.densePresentedPerSecond = +presented.toFixed(1);
  console.log(`dense: level ${level} flying in, canvas ${canvas[0]} x ${canvas[1]} (390 x 844 at ` +
              `ratio 3): the slowest second had ${slowest} animation frames` +
              (presented !== null ? `; the game presented up to ${presented.toFixed(1)} a second` : ''));
  await context.close();
}

const browser = await launch();
try {
  for (const step of what) {
    const { server, url } = await serve({ dir, quiet: true });
    const sent = countBytes(server);
    if (step === 'load') await measureLoad(browser, url);
    else if (step === 'return') await measureReturn(browser, url, server, sent);
    else if (step === 'rest') await measureRest(browser, url);
    else if (step === 'handover') await measureHandover(browser, url);
    else if (step === 'dense') await measureDense(browser, url);
    else throw new Error(`unknown measurement ${step}`);
    server.close();
    server.closeAllConnections?.();
  }
} finally {
  await browser.close();
}
if (arg('--json')) writeFileSync(arg('--json'), JSON.stringify(figures, null, 2));
