// The web build played in headless Chromium as a phone would, on a copy of its site folder:
//   - the dev server answers only the page's files, refuses bad paths and sends cache headers;
//   - a first visit: the main menu, Play, the first tappable tile and no more than 3 MB before
//     it; level 1 won by touch taps; the progress kept across a reload; what streams later all
//     arrives;
//   - a return visit downloads almost nothing, and with the server gone the game starts and
//     plays from the service worker's copy;
//   - a new version is taken up by the next visit, never by the page that is playing;
//   - the tab hand-over: a second tab waits, takes over with the progress, and the first one
//     offers the game back;
//   - it can be added to a home screen; a phone held sideways gets the "turn your phone" note;
//   - the first tappable tile on DevTools' "3G" profile; the canvas's pixel ratio is capped; the
//     page asks for no frames while the pause dialog is open;
//   - nothing logged as an error.
// Figures (download, times, frame rate on the densest level) and screenshots go to the output
// folder. Ceilings on times are generous (a loaded CI machine); the figures are what to read.
//   node play_test.mjs [--dir build/web] [--out build/web-test]
import { cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve, downloadSize } from '../serve.mjs';
import { launch, PHONE, THREE_G, siteFolder, probe, tiles, waitFor, sleep, toPage,
         tapLowerMiddle, tapBestTile, countBytes, watchNetwork, playing, menuReady,
         firstTile } from './chromium.mjs';

const here = fileURLToPath(new URL('.', import.meta.url));
const arg = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : fallback;
};
const source = siteFolder(arg('--dir', join(here, '..', '..', '..', 'build', 'web')));
const out = resolve(arg('--out', join(source, '..', '..', 'web-test')));
const densest = Number(arg('--densest', 188));
mkdirSync(out, { recursive: true });

let failures = 0;
let passes = 0;
function check(ok, what) {
  if (ok) passes++;
  else failures++;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
}

// A request as a client would send it, raw; answers {status, headers}.
function get(port, path, { method = 'GET', headers = {} } = {}) {
  return new Promise((done, fail) => {
    const r = request({ host: '127.0.0.1', port, path, method, headers }, (res) => {
      res.resume();
      res.on('end', () => done({ status: res.statusCode, headers: res.headers }));
    });
    r.on('error', fail);
    r.end();
  });
}

async function serverChecks(port) {
  const page = await get(port, '/');
  check(page.status === 200 && page.headers['cache-control'] === 'no-cache' && !!page.headers.etag,
        `the page is revalidated (${page.headers['cache-control']}, ETag ${page.headers.etag})`);
  const again = await get(port, '/', { headers: { 'If-None-Match': page.headers.etag } });
  check(again.status === 304, `an unchanged page is answered 304 (${again.status})`);
  const html = readFileSync(join(site, 'tiletrio.html')).toString();
  const wasm = html.match(/"wasm":"([^"]+)"/)[1];
  const hashed = await get(port, `/${wasm}`);
  check(hashed.status === 200 && /immutable/.test(hashed.headers['cache-control'] || ''),
        `a hashed file is kept for good (${hashed.headers['cache-control']})`);
  const bad = ['//', '//tiletrio.html', '/../tiletrio.html', '/%2e%2e/tiletrio.html',
               '/a/..%2f..%2fCMakeCache.txt', '/a%2f..%2ftiletrio.html', '/%2e/tiletrio.html',
               '/CMakeCache.txt', '/compile_commands.json', '/.ninja_log', '/libtt_app.a',
               '/site/tiletrio.html', '/tiletrio.html/', '/a/', '/a', '/%00', '/%zz',
               '/tiletrio.html%00.png', '/.%2e/sw.js', '/\\..\\CMakeCache.txt',
               `/${'x'.repeat(5000)}.js`];
  const answers = [];
  for (const path of bad) answers.push([path, (await get(port, path)).status]);
  const wrong = answers.filter(([, status]) => status !== 404);
  check(wrong.length === 0, `bad and foreign paths are answered 404${wrong.length ? ': ' + JSON.stringify(wrong) : ''}`);
  const post = await get(port, '/', { method: 'POST' });
  check(post.status === 405, `a POST is refused (${post.status})`);
  // Many at once, while a client that never finishes its request holds a connection.
  const slow = connect(port, '127.0.0.1', () => slow.write('GET / HTTP/1.1\r\nHost: x\r\n'));
  slow.on('error', () => {});
  const many = await Promise.all(Array.from({ length: 40 }, (_, i) => get(port, i % 2 ? '/' : `/${wasm}`)));
  check(many.every((r) => r.status === 200), 'forty requests at once are all answered beside a stalled one');
  slow.destroy();
}

// The whole site is served from a copy, so a new version can be put in its place.
const site = mkdtempSync(join(tmpdir(), 'tiletrio-site-'));
cpSync(source, site, { recursive: true });
let { server, port, url } = await serve({ dir: site, quiet: true });
let sent = countBytes(server);
const restart = async () => {
  ({ server, port } = await serve({ dir: site, port, quiet: true }));
  sent = countBytes(server);
};
const stop = () => new Promise((done) => { server.close(() => done()); server.closeAllConnections(); });

const browser = await launch();
const errors = [];
const figures = {};
try {
  await serverChecks(port);
  figures.firstDownloadBytes = await downloadSize(site, 'en');
  check(figures.firstDownloadBytes <= 3 * 1000 * 1000,
        `the first step downloads ${(figures.firstDownloadBytes / 1e6).toFixed(2)} MB compressed (at most 3)`);

  const context = await browser.newContext({ ...PHONE, deviceScaleFactor: 2 });
  // Every page's console errors and uncaught exceptions are collected for the last check.
  const watch = (p) => {
    p.on('console', (m) => {
      if (m.type() === 'error') errors.push(m.text());
      if (process.env.TT_WEB_TEST_VERBOSE) console.log(`  [${m.type()}] ${m.text()}`);
    });
    p.on('pageerror', (e) => errors.push(String(e)));
    return p;
  };
  let page = watch(await context.newPage());

  // A first visit: an empty store, nothing cached. The game opens on the main menu; Play
  // starts level 1.
  let net = await watchNetwork(page, null);
  await page.goto(url, { waitUntil: 'commit' });
  await waitFor('the main menu', () => menuReady(page), 30000);
  figures.firstScreenMs = Math.round(await page.evaluate(() => performance.now()));
  figures.beforeFirstScreenBytes = net.total();
  await page.screenshot({ path: join(out, 'main_menu.png') });
  await firstTile(page);
  figures.firstTileMs = Math.round(await page.evaluate(() => performance.now()));
  figures.beforeFirstTileBytes = net.total();
  check(figures.firstScreenMs <= 6000, `the main menu takes taps after ${figures.firstScreenMs} ms (at most 6000)`);
  check(figures.beforeFirstScreenBytes <= 3e6,
        `${(figures.beforeFirstScreenBytes / 1e6).toFixed(2)} MB came before it (at most 3; the rest ` +
        'streams once it is up and still)');
  check(figures.firstTileMs <= 10000, `the first tile is tappable after ${figures.firstTileMs} ms ` +
        '(at most 10000, the day\'s sign-in and Play tapped at once)');
  await sleep(800);  // the fly-in
  await page.screenshot({ path: join(out, 'first_screen.png') });
  const opening = await probe(page, 'tiletrio_probe_progress');
  check(opening.top === 'UI/Menu/GuideDialog', `the first visit of level 1 shows how to play (${opening.top})`);
  // A tall phone is filled: the game draws on the whole canvas, no bars above or below.
  const [cw, ch] = opening.canvas, [gx, gy, gw, gh] = opening.game;
  check(cw > 0 && gx <= 1 && gy <= 1 && gw >= cw - 1 && gh >= ch - 1,
        `the game fills the phone's screen (canvas ${cw} x ${ch}, game ${gw} x ${gh} at ${gx}, ${gy})`);
  check(opening.level === 1 && opening.unlocked === 1, `a new player starts on level 1 (${JSON.stringify(opening)})`);

  // Level 1 won by touch: a tile of the kind with the most free tiles each time.
  let taps = 0;
  for (; taps < 200; taps++) {
    const p = await probe(page, 'tiletrio_probe_progress');
    if (p && p.unlocked > 1) break;
    if (p && p.top === 'UI/Menu/GuideDialog') {
      await tapLowerMiddle(page);  // the first visit's guide: a tap anywhere starts the level
      await sleep(600);
    } else if (!(await tapBestTile(page))) {
      await sleep(100);
    } else {
      await sleep(450);  // the flight into the tray
    }
  }
  check(taps < 200, `level 1 is won by ${taps} touch taps`);
  await sleep(1500);  // the save is stored, the next screen opens
  await page.screenshot({ path: join(out, 'after_win.png') });

  // What streams in the background has all arrived, the wallpaper on the board with it.
  const streamed = await waitFor('the streamed files', () => page.evaluate(() =>
    TileTrioAssets.idle() ? TileTrioAssets.arrived : 0), 30000).catch(() => 0);
  check(streamed > 0, `the files streamed after the first screen arrived (${streamed})`);

  // Progress survives a reload; the service worker has taken the page by then.
  await page.reload();
  const after = await waitFor('the game after the reload', () => playing(page), 30000);
  check(after.unlocked >= 2, `after a reload level ${after.unlocked} is still unlocked`);
  const controlled = await waitFor('the service worker', () => page.evaluate(() =>
    navigator.serviceWorker.ready.then(() => !!navigator.serviceWorker.controller)), 15000).catch(() => false);
  check(controlled, 'a service worker keeps the game');
  // Installable: a manifest Chromium takes (name, icons, full screen, portrait).
  const cdp = await context.newCDPSession(page);
  // (The test's browser profile is a private one, which Chromium names as the one hindrance.)
  const installErrors = (await cdp.send('Page.getInstallabilityErrors')).installabilityErrors
    .filter((e) => e.errorId !== 'in-incognito');
  const { url: manifestUrl, errors: manifestErrors } = await cdp.send('Page.getAppManifest');
  const manifest = JSON.parse(readFileSync(join(site, 'manifest.webmanifest')).toString());
  installErrors.push(...manifestErrors);
  check(manifestUrl.endsWith('manifest.webmanifest') && installErrors.length === 0 &&
        manifest.display === 'fullscreen' && manifest.orientation === 'portrait',
        `the page can be added to a home screen${installErrors.length ? ': ' + JSON.stringify(installErrors) : ''}`);
  await sleep(1200);
  await page.screenshot({ path: join(out, 'after_reload.png') });
  await page.close();

  // A return visit: next to nothing from the server.
  let before = sent();
  page = watch(await context.newPage());
  await page.goto(url);
  await waitFor('the main menu of a return visit', () => menuReady(page), 30000);
  figures.returnVisitMs = Math.round(await page.evaluate(() => performance.now()));
  await sleep(2000);
  figures.returnVisitBytes = sent() - before;
  check(figures.returnVisitBytes <= 100 * 1000,
        `a return visit takes ${(figures.returnVisitBytes / 1000).toFixed(1)} KB from the server (at most 100)`);

  // The server gone: the game starts from the kept copy and plays.
  await stop();
  await page.reload();
  await firstTile(page).catch(() => null);
  let offline = await tiles(page);
  if (offline) {
    await tapLowerMiddle(page);  // level 2's first visit may show a guide
    await sleep(800);
    offline = await tiles(page);
  }
  if (offline) {
    const was = JSON.stringify(offline);
    await tapBestTile(page);
    await sleep(900);
    offline = JSON.stringify(await tiles(page)) !== was;
  }
  check(!!offline, 'with the server gone the game starts and a tile is played');
  await page.screenshot({ path: join(out, 'offline.png') });
  await restart();

  // A new version while the game plays: the playing page goes on with what it has; the next
  // visit has the new one.
  const navigations = [];
  page.on('framenavigated', (f) => { if (f === page.mainFrame()) navigations.push(f.url()); });
  const pageFile = join(site, 'tiletrio.html');
  writeFileSync(pageFile, readFileSync(pageFile).toString().replace('<title>', '<meta name="tiletrio-build" content="next">\n<title>'));
  const swFile = join(site, 'sw.js');
  writeFileSync(swFile, readFileSync(swFile).toString().replace(/const VERSION = "([0-9a-f]+)";/, 'const VERSION = "$1-next";'));
  await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r && r.update()));
  await sleep(2500);
  const still = (await tiles(page)) && navigations.length === 0 &&
    !(await page.evaluate(() => !!document.querySelector('meta[name="tiletrio-build"]')));
  check(still && (await tapBestTile(page)), 'a new version leaves the playing page as it is');
  await page.close();
  page = watch(await context.newPage());
  await page.goto(url);
  await waitFor('the new version', () => playing(page), 30000);
  check(await page.evaluate(() => !!document.querySelector('meta[name="tiletrio-build"]')),
        'the next visit plays the new version');
  await waitFor('the game in the first tab', () => playing(page), 30000);

  // A second tab of the same game waits; taking over moves the progress with it and stops the
  // first tab, which offers the game back.
  const second = watch(await context.newPage());
  await second.goto(url);
  await second.waitForSelector('#tabs-here', { state: 'visible', timeout: 30000 });
  check(!(await second.evaluate(() => !!Module.calledRun)), 'a second tab waits while the first one plays');
  let t0 = Date.now();
  await second.tap('#tabs-here');
  const moved = await waitFor('the second tab to take over', () => playing(second), 30000, 20);
  figures.handOverMs = Date.now() - t0;
  check(moved.unlocked >= 2, `the tab that takes over has the progress (level ${moved.unlocked} unlocked)`);
  check(figures.handOverMs <= 2500, `it plays ${figures.handOverMs} ms after the tap (at most 2500)`);
  await page.waitForSelector('#tabs-here', { state: 'visible', timeout: 10000 }).catch(() => null);
  check(await page.isVisible('#tabs-here'), 'the first tab stops and offers "Play here" back');
  await page.screenshot({ path: join(out, 'moved_tab.png') });
  await page.bringToFront();  // the player goes back to that tab
  t0 = Date.now();
  await page.tap('#tabs-here');
  const back = await waitFor('the first tab to take the game back', () => playing(page), 30000, 20);
  figures.handBackMs = Date.now() - t0;
  check(back.unlocked >= 2 && (await second.isVisible('#tabs-here')),
        `the game goes back to the first tab in ${figures.handBackMs} ms with the progress`);
  await second.close();

  // Held sideways, the phone says to turn it; upright again, the note goes.
  await page.setViewportSize({ width: 844, height: 390 });
  await sleep(300);
  const turn = await page.isVisible('#turn') && (await page.textContent('#turn-text')).length > 0;
  await page.screenshot({ path: join(out, 'landscape.png') });
  await page.setViewportSize(PHONE.viewport);
  await sleep(300);
  check(turn && !(await page.isVisible('#turn')), 'a phone held sideways shows "turn your phone", upright it goes');
  await page.close();
  await context.close();

  // The first visit on DevTools' "3G" profile, and the densest level on a phone of ratio 3.
  const slow = await browser.newContext({ ...PHONE, deviceScaleFactor: 3 });
  await slow.addInitScript(() => {
    const raf = window.requestAnimationFrame.bind(window);
    window.__rafCalls = 0;
    window.requestAnimationFrame = (cb) => { window.__rafCalls++; return raf(cb); };
  });
  const slowPage = watch(await slow.newPage());
  net = await watchNetwork(slowPage, THREE_G);
  await slowPage.goto(url, { waitUntil: 'commit' });
  await waitFor('the main menu on "3G"', () => menuReady(slowPage), 90000, 100);
  figures.firstScreen3gMs = Math.round(await slowPage.evaluate(() => performance.now()));
  figures.beforeFirstScreen3gBytes = net.total();
  await firstTile(slowPage, 90000, 100);
  figures.firstTile3gMs = Math.round(await slowPage.evaluate(() => performance.now()));
  figures.beforeFirstTile3gBytes = net.total();
  check(figures.firstTile3gMs <= 40000,
        `on "3G" the main menu takes taps after ${(figures.firstScreen3gMs / 1000).toFixed(1)} s ` +
        `(${(figures.beforeFirstScreen3gBytes / 1e6).toFixed(2)} MB), the first tile after ` +
        `${(figures.firstTile3gMs / 1000).toFixed(1)} s (at most 40; ` +
        `${(figures.beforeFirstTile3gBytes / 1e6).toFixed(2)} MB before it)`);
  await slowPage.close();
  const dense = watch(await slow.newPage());
  await dense.goto(`${url}?level=${densest}`);
  await waitFor(`level ${densest}`, () => tiles(dense), 30000);
  const canvasRatio = await dense.evaluate(() => canvas.width / canvas.getBoundingClientRect().width);
  check(canvasRatio <= 2.01, `the canvas draws at pixel ratio ${canvasRatio.toFixed(2)} on a ratio-3 phone (at most 2)`);
  await dense.screenshot({ path: join(out, `level_${densest}.png`) });
  // With the pause dialog open nothing moves: the page asks for (next to) no frames.
  await waitFor('the pause dialog', async () => {
    const p = await probe(dense, 'tiletrio_probe_progress');
    if (p && p.top.endsWith('PauseDialog')) return true;
    await dense.keyboard.press('Escape');
    await sleep(700);
    return false;
  }, 15000);
  await sleep(3000);  // the dialog's pop-in
  const raf0 = await dense.evaluate(() => window.__rafCalls);
  await sleep(3000);
  figures.pauseFramesAskedPerSecond = ((await dense.evaluate(() => window.__rafCalls)) - raf0) / 3;
  check(figures.pauseFramesAskedPerSecond <= 2,
        `with the pause dialog open the page asks for ${figures.pauseFramesAskedPerSecond.toFixed(1)} frames a second (at most 2)`);
  await slow.close();

  check(errors.length === 0, `no console errors${errors.length ? ': ' + errors.join(' | ') : ''}`);
} catch (e) {
  check(false, e.message);
} finally {
  await browser.close();
  server.close();
  server.closeAllConnections();
  rmSync(site, { recursive: true, force: true });
}
writeFileSync(join(out, 'figures.json'), JSON.stringify(figures, null, 2));
console.log(`${passes} passed, ${failures} failed`);
process.exit(failures ? 1 : 0);
