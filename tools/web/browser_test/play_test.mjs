// The web build played in headless Chromium as a phone would: it starts on the main menu, Play
// is tapped and level 1 is won by touch taps on its tiles, the page is reloaded and the
// progress is still there, and nothing
// was logged as an error. Also measures the download, the start time and the frame rate on the
// densest level, and leaves screenshots in the output folder.
//   node play_test.mjs [--dir build/web] [--out build/web-test]
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync, existsSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve, downloadSize } from '../serve.mjs';

const here = fileURLToPath(new URL('.', import.meta.url));
const arg = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : fallback;
};
const dir = resolve(arg('--dir', join(here, '..', '..', '..', 'build', 'web')));
const out = resolve(arg('--out', join(dir, '..', 'web-test')));
const densest = Number(arg('--densest', 188));
mkdirSync(out, { recursive: true });

function findChromium() {
  if (process.env.CHROMIUM && existsSync(process.env.CHROMIUM)) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim();
    } catch { /* next */ }
  }
  throw new Error('no Chromium found on PATH (install Debian\'s chromium or set CHROMIUM)');
}

let failures = 0;
let passes = 0;
function check(ok, what) {
  if (ok) passes++;
  else failures++;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function probe(page, name) {
  return page.evaluate((fn) => {
    if (typeof Module === 'undefined' || !Module.ccall || !Module.calledRun) return null;
    return JSON.parse(Module.ccall(fn, 'string', [], []));
  }, name);
}

// The node a script's path names (doc/scripted_play.md): {shown, x, y} in canvas pixels.
async function probeNode(page, path) {
  return page.evaluate((p) => {
    if (typeof Module === 'undefined' || !Module.ccall || !Module.calledRun) return null;
    return JSON.parse(Module.ccall('tiletrio_probe_node', 'string', ['string'], [p]));
  }, path);
}

async function waitFor(page, what, test, timeoutMs) {
  const start = Date.now();
  while (Date.now() - start < timeoutMs) {
    const value = await test();
    if (value) return value;
    await sleep(50);
  }
  throw new Error(`timed out waiting for ${what}`);
}

// Canvas pixels to the page's CSS pixels, where touches land.
async function toPage(page, x, y) {
  return page.evaluate(([px, py]) => {
    const c = document.getElementById('canvas');
    const r = c.getBoundingClientRect();
    return { x: r.left + (px * r.width) / c.width, y: r.top + (py * r.height) / c.height };
  }, [x, y]);
}

async function tapNode(page, node) {
  const p = await toPage(page, node.x, node.y);
  await page.touchscreen.tap(p.x, p.y);
}

// Waits for the main menu and taps its Play button. While the day's sign-in reward waits, its
// calendar opens over the menu: the player takes the coins and closes it first.
async function playFromTheMenu(page) {
  const play = await waitFor(page, 'the main menu', async () => {
    const n = await probeNode(page, 'MainBoard/BtnPlay');
    return n && n.shown ? n : null;
  }, 30000);
  await sleep(300);  // the menu settles, the calendar pops in
  const sign = await probeNode(page, 'DailySignDialog/btnSign');
  if (sign && sign.shown) {
    await tapNode(page, sign);
    const close = await waitFor(page, 'the calendar signed', async () => {
      const tip = await probeNode(page, 'DailySignDialog/goSignedTip');
      const n = await probeNode(page, 'DailySignDialog/BtnClose');
      return tip && tip.shown && n && n.shown ? n : null;
    }, 5000);
    await tapNode(page, close);
    await sleep(400);  // the calendar goes
  }
  await tapNode(page, play);
}

// Taps a tile of the kind with the most tiles free: level 1 never fills the tray that way.
async function playToWin(page, startLevel) {
  for (let taps = 0; taps < 200; taps++) {
    const progress = await probe(page, 'tiletrio_probe_progress');
    if (progress && progress.unlocked > startLevel) return taps;
    if (progress && progress.top === 'UI/Menu/GuideDialog') {
      // The first visit shows how to play; a tap anywhere starts the level.
      const box = await page.locator('#canvas').boundingBox();
      await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height * 0.8);
      await sleep(600);
      continue;
    }
    const tiles = await probe(page, 'tiletrio_probe_tiles');
    if (!tiles || tiles.length === 0) {
      await sleep(100);
      continue;
    }
    const byKind = new Map();
    for (const t of tiles) byKind.set(t.kind, [...(byKind.get(t.kind) || []), t]);
    const kinds = [...byKind.values()].sort((a, b) => b.length - a.length);
    const pick = kinds[0][0];
    const p = await toPage(page, pick.x, pick.y);
    await page.touchscreen.tap(p.x, p.y);
    await sleep(450);  // the flight into the tray
  }
  throw new Error('level not won within 200 taps');
}

const { server, url } = await serve({ dir, quiet: true });
const browser = await chromium.launch({
  executablePath: findChromium(),
  args: ['--disable-gpu', '--enable-unsafe-swiftshader', '--disable-quic', '--no-first-run',
         '--disable-background-networking', '--disable-component-update', '--disable-sync',
         '--autoplay-policy=no-user-gesture-required'],
});
const errors = [];
const figures = {};
try {
  const context = await browser.newContext({
    viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true,
  });
  // Every page's console errors and uncaught exceptions are collected for the last check.
  const watch = (p) => {
    p.on('console', (m) => {
      if (m.type() === 'error') errors.push(m.text());
      if (process.env.TT_WEB_TEST_VERBOSE) console.log(`  [${m.type()}] ${m.text()}`);
    });
    p.on('pageerror', (e) => errors.push(String(e)));
    return p;
  };
  const page = watch(await context.newPage());

  figures.downloadBytes = await downloadSize(dir, ['tiletrio.html', 'tiletrio.js', 'tiletrio.wasm', 'tiletrio.data']);
  check(figures.downloadBytes <= 10 * 1024 * 1024,
        `download ${(figures.downloadBytes / 1048576).toFixed(2)} MiB compressed (at most 10)`);

  // A first visit: an empty store. The game opens on the main menu; Play starts level 1.
  const t0 = Date.now();
  await page.goto(url);
  await waitFor(page, 'the main menu', async () => {
    const n = await probeNode(page, 'MainBoard/BtnPlay');
    return n && n.shown;
  }, 30000);
  figures.firstInteractiveMs = Date.now() - t0;
  check(figures.firstInteractiveMs <= 3000, `first interactive frame after ${figures.firstInteractiveMs} ms (at most 3000)`);
  await page.screenshot({ path: join(out, 'main_menu.png') });
  await playFromTheMenu(page);
  await waitFor(page, 'the first tappable tile', async () => {
    const tiles = await probe(page, 'tiletrio_probe_tiles');
    return tiles && tiles.length > 0;
  }, 30000);
  await sleep(800);  // the fly-in
  await page.screenshot({ path: join(out, 'first_screen.png') });
  const opening = await probe(page, 'tiletrio_probe_progress');
  check(opening.top === 'UI/Menu/GuideDialog', `the first visit of level 1 shows how to play (${opening.top})`);
  // A tall phone is filled: the game draws on the whole canvas, no bars above or below.
  const [cw, ch] = opening.canvas, [gx, gy, gw, gh] = opening.game;
  check(cw > 0 && gx <= 1 && gy <= 1 && gw >= cw - 1 && gh >= ch - 1,
        `the game fills the phone's screen (canvas ${cw} x ${ch}, game ${gw} x ${gh} at ${gx}, ${gy})`);

  const before = await probe(page, 'tiletrio_probe_progress');
  check(before.level === 1 && before.unlocked === 1, `a new player starts on level 1 (${JSON.stringify(before)})`);
  const taps = await playToWin(page, 1);
  console.log(`info level 1 won with ${taps} touch taps`);  // playToWin throws when it is not
  await sleep(1500);  // the save is stored, the next screen opens
  await page.screenshot({ path: join(out, 'after_win.png') });

  // Progress survives a reload: the main menu again, with level 2 unlocked.
  await page.reload();
  const after = await waitFor(page, 'the game after the reload', async () => {
    const n = await probeNode(page, 'MainBoard/BtnPlay');
    return n && n.shown ? probe(page, 'tiletrio_probe_progress') : null;
  }, 30000);
  check(after.unlocked >= 2, `after a reload level ${after.unlocked} is still unlocked (${JSON.stringify(after)})`);
  await sleep(1200);
  await page.screenshot({ path: join(out, 'after_reload.png') });

  // A second tab of the same game waits; taking over moves the progress with it and stops the
  // first tab, so two tabs never store over each other.
  const second = watch(await context.newPage());
  await second.goto(url);
  await second.waitForSelector('#tabs-here', { state: 'visible', timeout: 30000 });
  const secondStarted = await second.evaluate(() => typeof Module !== 'undefined' && !!Module.calledRun);
  check(!secondStarted, 'a second tab waits while the first one plays');
  await second.tap('#tabs-here');
  const moved = await waitFor(second, 'the second tab to take over', async () => {
    const n = await probeNode(second, 'MainBoard/BtnPlay');
    return n && n.shown ? probe(second, 'tiletrio_probe_progress') : null;
  }, 30000);
  check(moved.unlocked >= 2, `the tab that takes over has the progress (${JSON.stringify(moved)})`);
  const firstStopped = await page.isVisible('#tabs-text');
  check(firstStopped, 'the first tab stops and says the game moved');
  await page.screenshot({ path: join(out, 'moved_tab.png') });
  await page.close();
  await second.close();

  // Steady frames on the densest level, in a browser profile of its own.
  const denseContext = await browser.newContext({
    viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true,
  });
  const dense = watch(await denseContext.newPage());
  await dense.goto(`${url}?level=${densest}`);
  await waitFor(dense, `level ${densest}`, async () => {
    const tiles = await probe(dense, 'tiletrio_probe_tiles');
    return tiles && tiles.length > 0;
  }, 30000);
  await sleep(1500);  // past the fly-in
  figures.denseFps = await dense.evaluate(() => new Promise((done) => {
    let frames = 0;
    const start = performance.now();
    const tick = (now) => {
      frames++;
      if (now - start < 3000) requestAnimationFrame(tick);
      else done((frames * 1000) / (now - start));
    };
    requestAnimationFrame(tick);
  }));
  await dense.screenshot({ path: join(out, `level_${densest}.png`) });
  console.log(`info frame rate on level ${densest}: ${figures.denseFps.toFixed(1)} per second`);

  check(errors.length === 0, `no console errors${errors.length ? ': ' + errors.join(' | ') : ''}`);
} catch (e) {
  check(false, e.message);
} finally {
  await browser.close();
  server.close();
}
writeFileSync(join(out, 'figures.json'), JSON.stringify(figures, null, 2));
console.log(`${passes} passed, ${failures} failed`);
process.exit(failures ? 1 : 0);
