// The browser build in headless Chromium: browser.test.js SITE [NATIVE_MENU_PNG]
//
// Serves SITE (build-web/) from a plain static server and plays the game through the page as a
// player would: the first frame and its time, the menu's picture (against the native headless
// one when given), a touch tap and a mouse click on the menu, a game begun and played by keys
// (a move, a take-back, a hint that rings a hole without a long task), a reload mid-game whose
// restore question brings it back (on a page without workers, where the hint is thought at
// once), that game played to its end screen by clicks and keys (on a faster clock), the quit
// questions back to the menu and to the page that says the game has ended; then the manifest
// and its icons, and the game started offline from the service worker's copy.
// Any page error, console error or failed request (a missing icon too) fails the test.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const puppeteer = require('puppeteer-core');
const { serve } = require('./serve.js');

const SITE = process.argv[2];
const NATIVE_MENU = process.argv[3];
const WIDTH = 720;
const HEIGHT = 480;

let failures = 0;
function check(ok, what) {
  console.log((ok ? 'ok   ' : 'FAIL ') + what);
  if (!ok) failures++;
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The window pixel of a logical portrait point (320 x 480), as the native script's tap: the
// landscape window is the portrait screen turned a quarter.
function logical(x, y) {
  const s = WIDTH / 480;
  return [Math.floor(WIDTH - (y + 0.5) * s), Math.floor((x + 0.5) * s)];
}
const ONE_PLAYER = logical(85, 240);
// The near side's holes of the first place (the one the keys choose), as the game lays them.
const HOLES = [[234, 374], [203, 317], [177, 257], [150, 200], [122, 142], [97, 86]].map((p) => logical(p[0], p[1]));
// How much faster the game's clock runs while it is played to its end.
const PACE = 16;

// PNG decoding of what Chromium writes (8-bit RGB or RGBA, no interlace), for the comparison.
function readPng(buffer) {
  let pos = 8;
  let width = 0, height = 0, channels = 4;
  const idat = [];
  while (pos < buffer.length) {
    const len = buffer.readUInt32BE(pos);
    const type = buffer.toString('ascii', pos + 4, pos + 8);
    const data = buffer.subarray(pos + 8, pos + 8 + len);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      channels = data[9] === 6 ? 4 : 3;
    } else if (type === 'IDAT') idat.push(data);
    pos += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const out = Buffer.alloc(width * height * 3);
  const prev = Buffer.alloc(stride);
  const line = Buffer.alloc(stride);
  for (let y = 0; y < height; y++) {
    const f = raw[y * (stride + 1)];
    for (let i = 0; i < stride; i++) {
      const v = raw[y * (stride + 1) + 1 + i];
      const a = i >= channels ? line[i - channels] : 0;
      const b = prev[i];
      const c = i >= channels ? prev[i - channels] : 0;
      let p;
      if (f === 0) p = 0;
      else if (f === 1) p = a;
      else if (f === 2) p = b;
      else if (f === 3) p = (a + b) >> 1;
      else {
        const pa = Math.abs(b - c), pb = Math.abs(a - c), pc = Math.abs(a + b - 2 * c);
        p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[i] = (v + p) & 255;
    }
    for (let x = 0; x < width; x++)
      for (let k = 0; k < 3; k++) out[(y * width + x) * 3 + k] = line[x * channels + k];
    line.copy(prev);
  }
  return { width, height, rgb: out };
}

// The share of pixels that differ by more than the rasterisation's few steps.
function difference(a, b) {
  if (a.width !== b.width || a.height !== b.height) return 1;
  let n = 0;
  for (let i = 0; i < a.rgb.length; i += 3) {
    const d = Math.max(Math.abs(a.rgb[i] - b.rgb[i]), Math.abs(a.rgb[i + 1] - b.rgb[i + 1]),
      Math.abs(a.rgb[i + 2] - b.rgb[i + 2]));
    if (d > 24) n++;
  }
  return n / (a.width * a.height);
}

async function main() {
  if (!SITE || !fs.existsSync(path.join(SITE, 'index.html'))) {
    console.error('browser.test.js: no index.html in ' + SITE + ' (scripts/web.sh builds it)');
    process.exit(2);
  }
  const problems = [];
  const server = await new Promise((resolve) => serve(SITE, 0, (s, address) => resolve({ s, address })));
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'kalto-chromium-'));
  const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--autoplay-policy=no-user-gesture-required'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: process.env.KALTO_CHROMIUM || '/usr/bin/chromium',
    headless: true, userDataDir: profile, args });
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: WIDTH, height: HEIGHT, deviceScaleFactor: 1, hasTouch: true });
    // Tasks of over 50 ms, the browser's own measure of a page that does not answer.
    await page.evaluateOnNewDocument(() => {
      window.kaltoLongTasks = [];
      new PerformanceObserver((list) => {
        for (const e of list.getEntries()) window.kaltoLongTasks.push(e.duration);
      }).observe({ entryTypes: ['longtask'] });
    });
    page.on('console', (m) => { if (m.type() === 'error') problems.push('console error: ' + m.text()); });
    page.on('pageerror', (e) => problems.push('page error: ' + (e && e.message)));
    page.on('requestfailed', (r) => problems.push('request failed: ' + r.url()));
    page.on('response', (r) => { if (r.status() >= 400) problems.push('HTTP ' + r.status() + ': ' + r.url()); });

    const frames = () => page.evaluate(() => Module.kaltoWeb.frames);
    // Waits until the program has had n more animation frames, or its picture stands still
    // until input (it then draws none).
    async function wait(n) {
      const start = await frames();
      await page.waitForFunction((target) => Module.kaltoWeb.frames >= target || Module.kaltoWeb.still,
        { timeout: 30000, polling: 20 }, start + n);
    }
    // The canvas's own pixels, without the page's button over it.
    async function canvas() {
      const url = await page.evaluate(() => document.getElementById('canvas').toDataURL('image/png'));
      const png = Buffer.from(url.slice(url.indexOf(',') + 1), 'base64');
      const picture = readPng(png);
      picture.png = png;
      return picture;
    }
    async function key(name) {
      await page.keyboard.press(name);
      await wait(3);
    }
    const savedSize = () => page.evaluate((file) => {
      try {
        return Module.FS.stat(file).size;
      } catch (err) {
        return -1;
      }
    }, '/home/web_user/.local/share/kalto/Kalto.savegame');
    async function load() {
      await page.goto(server.address, { waitUntil: 'load' });
      await page.waitForFunction(() => Module.kaltoWeb && Module.kaltoWeb.frames > 0, { timeout: 30000, polling: 20 });
      return page.evaluate(() => Module.kaltoWeb.firstFrameMs);
    }

    const firstMs = await load();
    console.log('first frame ' + Math.round(firstMs) + ' ms after the page began to load');
    check(firstMs < 2000, 'the first frame comes within 2 s of the page\'s load');
    await wait(60);
    const menu = await canvas();
    if (NATIVE_MENU && fs.existsSync(NATIVE_MENU)) {
      const native = readPng(fs.readFileSync(NATIVE_MENU));
      const d = difference(menu, native);
      console.log('the menu differs from the native one in ' + (d * 100).toFixed(2) + '% of its pixels');
      check(d < 0.01, 'the menu\'s picture is the native headless one');
      if (d >= 0.01) fs.writeFileSync(NATIVE_MENU.replace(/\.png$/, '') + '.actual.png', menu.png);
    }

    // A touch tap on "One player" acts as a click: the level screen follows.
    await page.touchscreen.tap(ONE_PLAYER[0], ONE_PLAYER[1]);
    await wait(40);
    const levels = await canvas();
    check(difference(levels, menu) > 0.05, 'a touch tap on One player leaves the menu');
    // The music from the first gesture on: a second of the level screen, which sounds nothing
    // of its own, is heard whole (the mixer's blocks are 2048 frames at 44.1 kHz).
    await sleep(500);
    const blocks = await page.evaluate(() => Module.kaltoWeb.soundBlocks);
    await sleep(1000);
    const heard = (await page.evaluate(() => Module.kaltoWeb.soundBlocks)) - blocks;
    check(heard >= 18, 'the music is heard from the first gesture on (' + heard + ' blocks of sound in a second, of about 21)');
    // Back to the menu with Escape, then the mouse: the same screen as the touch gave.
    await key('Escape');
    await wait(40);
    await page.mouse.click(ONE_PLAYER[0], ONE_PLAYER[1]);
    await wait(40);
    check(difference(await canvas(), levels) < 0.02, 'a mouse click on One player gives the same screen as the tap');

    // A level and a place by keys, then a move, a take-back, the move again and a hint.
    await key('Enter');
    await wait(40);
    await key('Enter');
    await wait(60);
    const board = await canvas();
    await key('1');
    await wait(200);
    const moved = await canvas();
    check(difference(moved, board) > 0.002, 'the key 1 sows the first hole');
    check(await page.evaluate(() => Module.kaltoWeb.soundBlocks) > 0, 'the seeds are heard as they drop');
    await key('Backspace');
    await wait(60);
    // The same seeds as before the move; only the marks of the last move may differ.
    const takenBack = await canvas();
    check(difference(takenBack, board) < difference(takenBack, moved) / 2, 'Backspace takes the move back');
    // Control's keys are the game's, not the browser's: Ctrl+Y plays the move again, and a second
    // take-back leaves the board as the rest of the test expects it.
    await page.keyboard.down('Control');
    await key('y');
    await page.keyboard.up('Control');
    await wait(200);
    const redone = await canvas();
    console.log('after Ctrl+Y the board differs from the move\'s ' + (difference(redone, moved) * 100).toFixed(2) +
      '%, from the taken-back board ' + (difference(redone, takenBack) * 100).toFixed(2) + '%');
    check(difference(redone, moved) < difference(redone, takenBack) / 2, 'Ctrl+Y plays the taken-back move again');
    await key('Backspace');
    await wait(60);
    await key('1');
    await wait(200);
    const beforeHint = await canvas();
    // The hint: the expert thinks in its worker at the desktop's budget while the page goes on.
    await page.evaluate(() => { Module.kaltoWeb.longestMs = 0; window.kaltoLongTasks.length = 0; });
    const searches = await page.evaluate(() => Module.kaltoWeb.searches);
    const framesBefore = await frames();
    await key('h');
    await page.waitForFunction((n) => Module.kaltoWeb.searches > n, { timeout: 10000, polling: 20 }, searches)
      .catch(() => {});
    const framesThinking = (await frames()) - framesBefore;
    await wait(20);
    const hinted = await canvas();
    const held = await page.evaluate(() => [Module.kaltoWeb.longestMs, Math.max(0, ...window.kaltoLongTasks),
      Module.kaltoWeb.searchMs]);
    console.log('the expert thought ' + held[2].toFixed(0) + ' ms in its worker, over ' + framesThinking +
      ' frames; the page was held for at most ' + held[0].toFixed(1) + ' ms at a time, its longest task ' +
      held[1].toFixed(0) + ' ms (none over 50 ms: 0)');
    check(held[2] >= 300, 'the hint is thought at the desktop\'s budget, in the expert\'s worker');
    check(difference(hinted, beforeHint) > 0.0005, 'the hint rings a hole');
    check(held[1] === 0 && framesThinking >= 10, 'the page goes on while the expert thinks: no task over 50 ms');

    // A reload mid-game: the game is saved as the page is left, kept in IndexedDB, and offered
    // again by the restore question, whose YES brings the board back.
    // This load of the page has no Web Workers (as some browsers): the expert must think at once.
    const noWorkers = await page.evaluateOnNewDocument(() => { window.Worker = undefined; });
    await page.reload({ waitUntil: 'load' });
    await page.waitForFunction(() => Module.kaltoWeb && Module.kaltoWeb.frames > 0, { timeout: 30000, polling: 20 });
    await wait(60);
    const saved = await savedSize();
    check(saved === 138, 'the saved game survives the reload in IndexedDB (' + saved + ' bytes)');
    const question = await canvas();
    check(difference(question, menu) > 0.01, 'the restore question shows after the reload');
    await key('y');
    await wait(60);
    const restored = await canvas();
    check(difference(restored, question) > 0.05 && difference(restored, menu) > 0.05, 'YES brings the game back');
    await page.evaluate(() => { window.kaltoLongTasks.length = 0; });
    await key('h');
    await wait(20);
    check(difference(await canvas(), restored) > 0.0005 &&
      await page.evaluate(() => window.kaltoLongTasks.length === 0 && Module.kaltoWeb.searches === 0),
      'without a worker the hint is thought at once, within a frame, and rings a hole');
    await page.removeScriptToEvaluateOnNewDocument(noWorkers.identifier);

    // The restored game played to its end, quickly: clicks on the holes in turn and Enter (which
    // plays the ring's hole), each refused while the hole may not be played or the computer is
    // to move; N ends the game when the remaining seeds cannot decide it. The game's end empties
    // its saved file.
    await page.evaluate((pace) => { Module.kaltoWeb.pace = pace; }, PACE);
    const begun = Date.now();
    let turns = 0;
    while ((await savedSize()) !== 0 && Date.now() - begun < 120000) {
      const step = turns++ % 3;
      if (step === 0) {
        const h = HOLES[Math.floor(turns / 3) % HOLES.length];
        await page.mouse.click(h[0], h[1]);
      } else await page.keyboard.press(step === 1 ? 'Enter' : 'n');
      await wait(2);
    }
    console.log('the game played to its end in ' + ((Date.now() - begun) / 1000).toFixed(1) + ' s at ' + PACE +
      ' times the pace (' + turns + ' clicks and keys)');
    check((await savedSize()) === 0, 'the game ends and leaves nothing to restore');
    // The box that says why it ended (if any) answered, the end screen follows on the menu's
    // background.
    let end = null;
    for (let i = 0; i < 20; i++) {
      await wait(30);
      end = await canvas();
      if (difference(end, menu) < 0.3) break;
      await key('Enter');
    }
    check(difference(end, menu) > 0.05 && difference(end, menu) < 0.3, 'the end screen shows the result');
    await key('Enter');
    await wait(60);
    check(difference(await canvas(), menu) < 0.01, 'the end screen leads back to the menu');
    await page.evaluate(() => { Module.kaltoWeb.pace = 1; });

    // A new game: the quit arrow's question on the board leads back to the menu, the menu's to
    // the page that says the game has ended.
    await page.mouse.click(ONE_PLAYER[0], ONE_PLAYER[1]);
    await wait(40);
    await key('Enter');
    await wait(40);
    await key('Enter');
    await wait(60);
    await key('Escape');
    await wait(60);
    await key('y');
    await wait(60);
    check(difference(await canvas(), menu) < 0.05, 'the board\'s quit question leads back to the menu');
    await key('Escape');
    await wait(60);
    await key('y');
    await page.waitForFunction(() => document.body.classList.contains('ended'), { timeout: 10000 }).catch(() => {});
    check(await page.evaluate(() => document.body.classList.contains('ended')), 'the menu\'s quit leads to the page that says the game has ended');

    // Installable: the browser reads the manifest without complaint, and every icon it names
    // is a picture of its stated size.
    const cdp = await page.createCDPSession();
    const manifest = await cdp.send('Page.getAppManifest');
    check(manifest.url.endsWith('manifest.webmanifest') && manifest.errors.length === 0,
      'the browser reads the manifest without errors' + manifest.errors.map((e) => ' (' + e.message + ')').join(''));
    const icons = await page.evaluate(async () => {
      const m = await (await fetch('manifest.webmanifest')).json();
      return Promise.all(m.icons.map(async (icon) => {
        const r = await fetch(icon.src);
        const picture = await createImageBitmap(await r.blob());
        return [icon.src, icon.sizes, r.ok ? picture.width + 'x' + picture.height : 'HTTP ' + r.status];
      }));
    });
    check(icons.length > 0 && icons.every((i) => i[1] === i[2]), 'the manifest\'s icons load at their sizes: ' +
      icons.map((i) => i[0] + ' ' + i[2]).join(', '));

    // Offline after the first visit: with the server gone and the network off, the service
    // worker's copy brings the game up to its menu.
    check(await page.evaluate(() => navigator.serviceWorker.ready.then((r) => !!r.active)),
      'the service worker is active after the first visit');
    await new Promise((resolve) => {
      server.s.close(resolve);
      server.s.closeAllConnections();
    });
    await page.setOfflineMode(true);
    await load();
    await wait(60);
    const offline = await canvas();
    check(difference(offline, menu) < 0.01, 'offline, the game starts from the kept copy and reaches its menu');
  } finally {
    await browser.close();
    server.s.close();
    server.s.closeAllConnections();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  for (const p of problems) console.log('     ' + p);
  check(problems.length === 0, 'no page errors, console errors or failed requests');
  if (failures) {
    console.log(failures + ' check(s) failed');
    process.exit(1);
  }
  console.log('all checks passed');
}

main().catch((err) => {
  console.error(err && err.stack || err);
  process.exit(1);
});
