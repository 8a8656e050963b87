// The renderer's figures of the web build in headless Chromium, on the densest level as a phone
// would show it: the frame rate while tiles fly into the tray (touch taps), and the CPU the
// page's processes use while the board stands still (Chromium's own per-process CPU times: the
// page's renderer, where the game runs, and the GPU process, where its WebGL is drawn).
// Several builds are measured in turn, round after round, so that they see the same machine.
//   node tools/web/browser_test/render_figures.mjs [--rounds 3] [--level 188] build/web [other/build/web ...]
// (npm install in tools/web/browser_test first, as the browser test does)
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { resolve } from 'node:path';
import { serve } from '../serve.mjs';

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  if (i < 0) return fallback;
  const value = args[i + 1];
  args.splice(i, 2);
  return value;
};
const rounds = Number(option('--rounds', 3));
const level = Number(option('--level', 188));
const dirs = args.map((d) => resolve(d));
if (dirs.length === 0) {
  console.error('usage: node render_figures.mjs [--rounds N] [--level N] BUILD_WEB_DIR...');
  process.exit(2);
}

function findChromium() {
  if (process.env.CHROMIUM && existsSync(process.env.CHROMIUM)) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim();
    } catch { /* next */ }
  }
  throw new Error('no Chromium found on PATH (install Debian\'s chromium or set CHROMIUM)');
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function probe(page, name) {
  return page.evaluate((fn) => {
    if (typeof Module === 'undefined' || !Module.ccall || !Module.calledRun) return null;
    return JSON.parse(Module.ccall(fn, 'string', [], []));
  }, name);
}

async function waitFor(what, test, timeoutMs) {
  const start = Date.now();
  while (Date.now() - start < timeoutMs) {
    const value = await test();
    if (value) return value;
    await sleep(50);
  }
  throw new Error(`timed out waiting for ${what}`);
}

// CPU seconds so far of the browser's renderer and GPU processes.
async function cpuTimes(cdp) {
  const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
  const sum = { renderer: 0, gpu: 0 };
  for (const p of processInfo) {
    if (p.type === 'renderer') sum.renderer += p.cpuTime;
    if (p.type.toLowerCase() === 'gpu') sum.gpu += p.cpuTime;
  }
  return sum;
}

// Frames the browser gave the page per second while `during` runs.
async function frameRate(page, during) {
  await page.evaluate(() => {
    window.__frames = 0;
    const tick = () => {
      window.__frames++;
      window.__raf = requestAnimationFrame(tick);
    };
    window.__raf = requestAnimationFrame(tick);
  });
  const start = Date.now();
  await during();
  const frames = await page.evaluate(() => {
    cancelAnimationFrame(window.__raf);
    return window.__frames;
  });
  return (frames * 1000) / (Date.now() - start);
}

async function measure(browser, cdp, url) {
  const context = await browser.newContext({
    viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true,
  });
  const page = await context.newPage();
  try {
    await page.goto(`${url}?level=${level}`);
    await waitFor(`level ${level}`, async () => {
      const tiles = await probe(page, 'tiletrio_probe_tiles');
      return tiles && tiles.length > 0;
    }, 60000);
    await sleep(3000);  // past the fly-in and the parked gift's flight
    // The board standing still (only the level clock's bar creeps), 5 s.
    const a = await cpuTimes(cdp);
    const t0 = Date.now();
    await sleep(5000);
    const b = await cpuTimes(cdp);
    const seconds = (Date.now() - t0) / 1000;
    const still = {
      renderer: (100 * (b.renderer - a.renderer)) / seconds,
      gpu: (100 * (b.gpu - a.gpu)) / seconds,
    };
    // Tiles flying: a free tile tapped every 450 ms for about 4 s.
    const box = await page.locator('#canvas').boundingBox();
    const canvas = await page.evaluate(() => {
      const c = document.getElementById('canvas');
      return { w: c.width, h: c.height };
    });
    const flying = await frameRate(page, async () => {
      for (let taps = 0; taps < 9; taps++) {
        const tiles = await probe(page, 'tiletrio_probe_tiles');
        if (tiles && tiles.length) {
          const t = tiles[Math.floor(tiles.length / 2)];
          await page.touchscreen.tap(box.x + (t.x * box.width) / canvas.w,
                                     box.y + (t.y * box.height) / canvas.h);
        }
        await sleep(450);
      }
    });
    return { stillRendererPercent: still.renderer, stillGpuPercent: still.gpu, flyingFps: flying };
  } finally {
    await context.close();
  }
}

const servers = [];
for (const dir of dirs) servers.push(await serve({ dir, quiet: true }));
const browser = await chromium.launch({
  executablePath: findChromium(),
  args: ['--disable-gpu', '--enable-unsafe-swiftshader', '--disable-quic', '--no-first-run',
         '--disable-background-networking', '--disable-component-update', '--disable-sync',
         '--autoplay-policy=no-user-gesture-required'],
});
const results = dirs.map(() => []);
try {
  const cdp = await browser.newBrowserCDPSession();
  for (let round = 0; round < rounds; round++) {
    for (let i = 0; i < dirs.length; i++) {
      const r = await measure(browser, cdp, servers[i].url);
      results[i].push(r);
      console.error(`round ${round + 1} ${dirs[i]}: ${JSON.stringify(r)}`);
    }
  }
} finally {
  await browser.close();
  for (const s of servers) s.server.close();
}
const spread = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return `min ${s[0].toFixed(2)}  median ${s[Math.floor(s.length / 2)].toFixed(2)}  max ${s[s.length - 1].toFixed(2)}`;
};
for (let i = 0; i < dirs.length; i++) {
  console.log(`== ${dirs[i]} (level ${level}, 390 x 844 at 2x, ${rounds} rounds)`);
  for (const key of ['stillRendererPercent', 'stillGpuPercent', 'flyingFps'])
    console.log(`${key.padEnd(22)} ${spread(results[i].map((r) => r[key]))}`);
}
