// SPDX-License-Identifier: GPL-2.0-or-later
// The web build's site in headless Chromium, served over HTTP by python3's http.server on
// 127.0.0.1. One scenario per run; what the page showed is written into OUT for the test to judge
// (PNG files, result.txt and the page's texts).
//
// node web_check.js --chromium PATH --site DIR --out DIR SCENARIO [OPTIONS]
//
// The site served is OUT/site (with --cors, readable from every origin): links to every file of --site, and the files --put NAME=FILE
// adds or replaces (a script, another index.html); @PORT@ in them and in --query is the server's
// port. Options of every scenario:
//   --path P --query Q --hash H   the page opened: P?Q#H (P default index.html)
//   --viewport W,H,RATIO[,touch]  the window (default 640,480,1); touch: a phone's, with touch
//
//   page [--until EXPR] [--files A,B,...] [--no-wasm] [--no-audio] [--no-script] [--file-url]
//        opens the page, waits until EXPR holds in the page (default: the reader has failed or
//        ended, or has shown its first frame), copies the named files of the machine's drive (a
//        script's shots) into OUT; finds the page's link back. --file-url opens the site's page
//        from its file instead, --no-script with JavaScript off.
//   events --link X,Y
//        the sample issue with ?nointro&scale=1, driven by real key, pointer and wheel events:
//        Alt+Enter twice (full screen on and off; OUT/setup.png and setup-after.png around it),
//        Return Return, the pointer onto (X, Y), a click there, Right, the wheel down, a right
//        click, Esc Esc; OUT/event-N.png after each step once the screen is still, and
//        OUT/page.png, the browser's own screenshot of the 640 x 480 window after the first
//   sound
//        the sample issue without the autoplay switch: on the setup screen nothing plays yet,
//        its Return starts the sound: the frames played in two seconds, the loudest sample, and
//        the frames the worklet had nothing for meanwhile; then the tab hidden and shown again;
//        then a page whose setup screen ?nosetup passes: held back until a click
//   touch --link X,Y
//        taps only: two on the setup screen, one on (X, Y), the key row's Down; OUT/touch-N.png
//        after each once the screen is still; where the screen, the key row and the notes lie
//   history --clicks X,Y;X,Y;...
//        the page the address names (--hash), then a click on each point of the screen (with the
//        page's pointer: the screen at 1x), then the browser's Back, Back and Forward: the page
//        shown, the address and the title after each
//   slow
//        the page over a line of 1.5 Mbit/s and 40 ms: the loading note a second in, and when
//        the first frame came
//   axe
//        axe-core (node_modules/axe-core) on the running reader's main screen: its violations
//   offline
//        the page once, until its service worker has the reader's files; then the server is
//        gone and the page is loaded again; then the site's sw.js is replaced by --next-sw
//   inflight
//        the largest number of the issue's files the page fetched at once
//
// The findings go to OUT/result.txt (below). Exit status 0 unless the scenario could not be run.
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const path = require('path');
const { pathToFileURL } = require('url');
const { Browser } = require('../browser/devtools.js');

const args = { files: [], puts: [] };
for (let i = 2; i < process.argv.length; i++) {
  const a = process.argv[i], v = process.argv[i + 1];
  const value = { '--chromium': 'chromium', '--site': 'site', '--out': 'out', '--query': 'query', '--path': 'path',
                  '--hash': 'hash', '--until': 'until', '--next-sw': 'nextSw' }[a];
  if (value) { args[value] = v; i++; }
  else if (a === '--files') { args.files = v.split(','); i++; }
  else if (a === '--put') { args.puts.push(v.split(/=(.*)/s)); i++; }
  else if (a === '--link') { args.link = v.split(',').map(Number); i++; }
  else if (a === '--clicks') { args.clicks = v.split(';').map((c) => c.split(',').map(Number)); i++; }
  else if (a === '--viewport') { const [w, h, r, t] = v.split(','); args.viewport = { width: +w, height: +h, ratio: +r, touch: t === 'touch' }; i++; }
  else if (a === '--no-wasm') args.noWasm = true;
  else if (a === '--no-audio') args.noAudio = true;
  else if (a === '--no-script') args.noScript = true;
  else if (a === '--file-url') args.fileUrl = true;
  else if (a === '--cors') args.cors = true;
  else if (a === '--autoplay') args.autoplay = true;
  else if (!args.scenario) args.scenario = a;
  else { console.error('unknown argument ' + a); process.exit(2); }
}
if (!args.chromium || !args.site || !args.out || !args.scenario) {
  console.error('needs --chromium, --site, --out and a scenario');
  process.exit(2);
}
const viewport = args.viewport || { width: 640, height: 480, ratio: 1, touch: false };
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// OUT/site: the site's files as links, and the files put in, with @PORT@ in them the server's
// port (an address of the server under another name, for another origin).
function makeSite(site, port) {
  for (const name of fs.readdirSync(args.site)) fs.symlinkSync(path.resolve(args.site, name), path.join(site, name));
  for (const [name, from] of args.puts) {
    const to = path.join(site, name);
    fs.mkdirSync(path.dirname(to), { recursive: true });
    fs.rmSync(to, { force: true });
    fs.writeFileSync(to, fs.readFileSync(from, 'latin1').replace(/@PORT@/g, String(port)), 'latin1');
  }
}

// python3 -m http.server on a free port of 127.0.0.1 (with --cors, one that lets every origin
// read its answers); resolves with its base URL.
const corsServer = `import functools, http.server, sys
class Handler(http.server.SimpleHTTPRequestHandler):
    def end_headers(self):
        self.send_header('Access-Control-Allow-Origin', '*')
        super().end_headers()
http.server.test(HandlerClass=functools.partial(Handler, directory=sys.argv[2]), ServerClass=http.server.ThreadingHTTPServer,
                 port=int(sys.argv[1]), bind='127.0.0.1')`;
function serve(site, port) {
  const command = args.cors ? ['-u', '-c', corsServer, String(port || 0), site]
                            : ['-u', '-m', 'http.server', String(port || 0), '--bind', '127.0.0.1', '--directory', site];
  // Its log of requests goes nowhere: a pipe nobody reads would stop it once full.
  const server = spawn('python3', command, { stdio: ['ignore', 'pipe', 'ignore'] });
  return new Promise((resolve, reject) => {
    let said = '';
    server.stdout.on('data', (d) => {
      said += d;
      const m = /port (\d+)/.exec(said);
      if (m) resolve({ server, base: 'http://127.0.0.1:' + m[1] + '/', port: Number(m[1]) });
    });
    server.on('error', reject);
    server.on('exit', (code) => reject(new Error('http.server ended (' + code + '): ' + said)));
  });
}

const state = `JSON.stringify({ state: jqreader.state, status: jqreader.status, why: jqreader.why,
  frames: jqreader.frames, notes: [...document.querySelectorAll('#notes li')].map(li => li.innerText),
  noteCount: document.querySelectorAll('#notes li').length,
  messages: jqreader.messages, console: jqreader.console, audio: jqreader.audio(), place: jqreader.place,
  title: document.title, hash: location.hash })`;
const started = `jqreader.state === 'failed' || jqreader.state === 'ended' || jqreader.frames > 0`;
const placeIs = (document, page) => `!!jqreader.place && jqreader.place.document === ${JSON.stringify(document)} && jqreader.place.page === ${page}`;

// Base64 of a Uint8Array in the page, in pieces that fit an argument list.
const base64Of = (expression) => `(() => {
  const bytes = ${expression};
  if (!bytes) return null;
  let s = '';
  for (let k = 0; k < bytes.length; k += 32768) s += String.fromCharCode.apply(null, bytes.subarray(k, k + 32768));
  return btoa(s);
})()`;

async function save(page, expression, name) {
  const data = await page.evaluate(base64Of(expression));
  if (data === null) return false;
  fs.writeFileSync(path.join(args.out, name), Buffer.from(data, 'base64'));
  return true;
}

// Waits until the canvas has not changed for `quiet` ms (the reader idles on a still screen).
async function still(page, quiet, ms) {
  const end = Date.now() + ms;
  let frames = -1, since = Date.now();
  while (Date.now() < end) {
    const now = await page.evaluate('jqreader.frames');
    if (now !== frames) { frames = now; since = Date.now(); }
    else if (Date.now() - since >= quiet) return true;
    await sleep(25);
  }
  return false;
}

function address(query, hash, file) {
  return base + (file || args.path || 'index.html') + (query ? '?' + query.replace(/@PORT@/g, port) : '') + (hash ? '#' + hash : '');
}

async function newPage(browser, inject) {
  const page = await browser.newPage({ width: viewport.width, height: viewport.height });
  await page.send('Emulation.setDeviceMetricsOverride', { width: viewport.width, height: viewport.height,
    deviceScaleFactor: viewport.ratio, mobile: viewport.touch });
  if (viewport.touch) await page.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  if (inject) await page.send('Page.addScriptToEvaluateOnNewDocument', { source: inject });
  return page;
}

async function open(browser, query, inject, file, hash) {
  const page = await newPage(browser, inject);
  const url = address(query === undefined ? args.query : query, hash === undefined ? args.hash : hash, file);
  const error = await page.navigate(url);
  if (error) throw new Error(url + ': ' + error);
  return page;
}

async function key(page, name, code, keyCode, text, modifiers) {
  const common = { key: name, code, windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode, modifiers: modifiers || 0 };
  await page.send('Input.dispatchKeyEvent', Object.assign({ type: text ? 'keyDown' : 'rawKeyDown', text }, common));
  await page.send('Input.dispatchKeyEvent', Object.assign({ type: 'keyUp' }, common));
}

async function mouse(page, type, x, y, extra) {
  await page.send('Input.dispatchMouseEvent', Object.assign({ type, x, y }, extra || {}));
}

async function click(page, x, y, button) {
  const buttons = button === 'right' ? 2 : 1;
  await mouse(page, 'mousePressed', x, y, { button, buttons, clickCount: 1 });
  await sleep(80);   // held over a few refreshes, as a hand would
  await mouse(page, 'mouseReleased', x, y, { button, buttons: 0, clickCount: 1 });
}

async function tap(page, x, y) {
  await page.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y, radiusX: 4, radiusY: 4 }] });
  await sleep(80);
  await page.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

// A screen pixel's place in the page's CSS pixels.
async function onScreen(page, x, y) {
  const r = JSON.parse(await page.evaluate(`JSON.stringify(document.getElementById('screen').getBoundingClientRect())`));
  return [r.left + (x + 0.5) * r.width / 640, r.top + (y + 0.5) * r.height / 480];
}

// Where the screen, the key row and the notes are, and whether the page is wider than the window.
const layout = `JSON.stringify((() => {
  const box = (e) => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; };
  const notes = [...document.querySelectorAll('#notes li')].map(box);
  const keys = document.getElementById('keys');
  return { screen: box(document.getElementById('screen')), keys: keys.hidden ? null : box(keys), notes,
           width: innerWidth, height: innerHeight, scrollWidth: document.scrollingElement.scrollWidth,
           scrollHeight: document.scrollingElement.scrollHeight };
})())`;

const scenarios = {
  async page(browser, result) {
    let inject = '';
    if (args.noWasm) inject += 'delete window.WebAssembly;';
    if (args.noAudio) inject += 'delete window.AudioContext; delete window.webkitAudioContext;';
    if (args.fileUrl || args.noScript) {
      const page = await newPage(browser, inject);
      if (args.noScript) await page.send('Emulation.setScriptExecutionDisabled', { value: true });
      await page.navigate(args.fileUrl ? pathToFileURL(path.join(args.site, 'index.html')).href : address());
      await sleep(args.noScript ? 300 : 1500);
      if (args.noScript) {
        await page.send('Emulation.setScriptExecutionDisabled', { value: false });
        result.noscript = JSON.parse(await page.evaluate(`JSON.stringify((() => {
          const p = document.querySelector('p.noscript'), r = p ? p.getBoundingClientRect() : null;
          return { text: p ? p.innerText : '', top: r ? r.top : -1, bottom: r ? r.bottom : -1,
                   reader: getComputedStyle(document.getElementById('reader')).display };
        })())`));
      }
      result.reached = true;
      return page;
    }
    const page = await open(browser, undefined, inject);
    result.reached = await page.until(args.until || started, 120000, 50);
    result.layout = JSON.parse(await page.evaluate(layout));
    result.store = await page.evaluate(`document.getElementById('screen').width + 'x' + document.getElementById('screen').height`);
    result.back = await page.evaluate(`(document.querySelector('#notes li.back a') || {}).href || ''`);
    for (const name of args.files) result[name] = await save(page, `jqreader.file(${JSON.stringify(name)})`, name);
    return page;
  },

  async events(browser, result) {
    const [x, y] = args.link;
    const page = await open(browser, 'nointro&scale=1');
    result.started = await page.until(started, 30000);
    await still(page, 300, 10000);
    // Alt+Enter: the browser's full screen, on and off; the reader sees no key.
    const fullscreen = `(document.fullscreenElement || {}).id || ''`;
    await save(page, 'jqreader.shot()', 'setup.png');
    await key(page, 'Enter', 'Enter', 13, '\r', 1);
    result.fullscreen = await page.until(fullscreen, 5000) && await page.evaluate(fullscreen);
    await key(page, 'Enter', 'Enter', 13, '\r', 1);
    result.windowed = await page.until(`!(${fullscreen})`, 5000);
    await still(page, 300, 5000);
    await save(page, 'jqreader.shot()', 'setup-after.png');
    await key(page, 'Enter', 'Enter', 13, '\r');
    await key(page, 'Enter', 'Enter', 13, '\r');
    result.main = await page.until(`jqreader.audio().playing`, 20000) && await still(page, 700, 20000);
    const steps = [
      async () => { await mouse(page, 'mouseMoved', x, y); },
      async () => { await click(page, x, y, 'left'); },
      async () => { await key(page, 'ArrowRight', 'ArrowRight', 39); },
      async () => { await mouse(page, 'mouseWheel', x, y, { deltaX: 0, deltaY: 100 }); },
      async () => { await click(page, x, y, 'right'); },
    ];
    for (let k = 0; k < steps.length; k++) {
      await steps[k]();
      result['still' + (k + 1)] = await still(page, 700, 20000);
      await save(page, 'jqreader.shot()', 'event-' + (k + 1) + '.png');
      if (k === 0) {
        const shot = await page.send('Page.captureScreenshot', { format: 'png' });
        fs.writeFileSync(path.join(args.out, 'page.png'), Buffer.from(shot.data, 'base64'));
      }
    }
    // Tab leaves the screen for the link back, and the reader hears nothing of it.
    await key(page, 'Tab', 'Tab', 9);
    result.tabbed = await page.evaluate(`document.activeElement !== document.getElementById('screen')`);
    await page.evaluate(`document.getElementById('screen').focus()`);
    await key(page, 'Escape', 'Escape', 27);
    await sleep(100);
    await key(page, 'Escape', 'Escape', 27);
    result.ended = await page.until(`jqreader.state === 'ended'`, 20000);
    return page;
  },

  async sound(browser, result) {
    const page = await open(browser, 'nointro&scale=1');
    result.started = await page.until(started, 30000);
    await still(page, 300, 10000);
    result.before = JSON.parse(await page.evaluate(state));
    await key(page, 'Enter', 'Enter', 13, '\r');
    await key(page, 'Enter', 'Enter', 13, '\r');
    result.running = await page.until(`jqreader.audio().state === 'running' && jqreader.audio().playing`, 20000);
    result.notesRunning = await page.evaluate(`document.querySelectorAll('#notes li').length`);
    await sleep(1500);
    const first = await page.evaluate('jqreader.audio()');
    await sleep(2000);
    const second = await page.evaluate('jqreader.audio()');
    result.playedInTwoSeconds = second.played - first.played;
    result.peak = Math.max(first.peak, second.peak);
    result.rate = second.rate;
    result.underruns = second.underruns - first.underruns;
    // Another tab in front: this one is hidden, and its sound pauses; back in front, it goes on.
    const other = await browser.newPage({ width: 640, height: 480 });
    await other.send('Page.bringToFront');
    result.hidden = await page.until(`document.visibilityState === 'hidden'`, 5000);
    result.paused = await page.until(`jqreader.audio().state === 'paused'`, 5000);
    const during = await page.evaluate('jqreader.audio().played');
    await sleep(1000);
    result.playedWhileHidden = (await page.evaluate('jqreader.audio().played')) - during;
    await page.send('Page.bringToFront');
    result.resumed = await page.until(`document.visibilityState === 'visible' && jqreader.audio().state === 'running'`, 5000);
    const back = await page.evaluate('jqreader.audio().played');
    await sleep(1500);
    result.playedAfter = (await page.evaluate('jqreader.audio().played')) - back;
    result.notesAfter = (await page.evaluate(`[...document.querySelectorAll('#notes li')].map(li => li.innerText).join(' | ')`));
    // Without a key of the reader's (?nosetup types Return for it) the browser holds the sound
    // back until the first click, and the page says so until then.
    const held = await open(browser, 'nointro&nosetup&scale=1');
    result.heldBack = await held.until(`jqreader.audio().state === 'suspended'`, 20000);
    result.heldNotes = await held.evaluate(`[...document.querySelectorAll('#notes li')].map(li => li.innerText).join(' | ')`);
    await click(held, 320, 240, 'left');
    result.clicked = await held.until(`jqreader.audio().state === 'running' && jqreader.audio().played > 0`, 20000);
    result.clickedNotes = await held.evaluate(`[...document.querySelectorAll('#notes li')].map(li => li.innerText).join(' | ')`);
    return page;
  },

  async touch(browser, result) {
    const [x, y] = args.link;
    const page = await open(browser, args.query || 'nointro');
    result.started = await page.until(started, 30000);
    await still(page, 300, 10000);
    result.layout0 = JSON.parse(await page.evaluate(layout));
    const steps = [
      async () => { await tap(page, ...await onScreen(page, 320, 240)); },
      async () => { await tap(page, ...await onScreen(page, 320, 240)); },
      async () => { await tap(page, ...await onScreen(page, x, y)); },
      async () => {
        const r = JSON.parse(await page.evaluate(`JSON.stringify(document.querySelector('#keys button[aria-label="Down"]').getBoundingClientRect())`));
        await tap(page, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
      },
    ];
    for (let k = 0; k < steps.length; k++) {
      await steps[k]();
      if (k === 1) await page.until(placeIs('mainmenu.jqa', 1), 20000);
      result['still' + (k + 1)] = await still(page, 700, 20000);
      await save(page, 'jqreader.shot()', 'touch-' + (k + 1) + '.png');
      result['layout' + (k + 1)] = JSON.parse(await page.evaluate(layout));
      result['place' + (k + 1)] = JSON.parse(await page.evaluate('JSON.stringify(jqreader.place)'));
    }
    const shot = await page.send('Page.captureScreenshot', { format: 'png' });
    fs.writeFileSync(path.join(args.out, 'phone.png'), Buffer.from(shot.data, 'base64'));
    return page;
  },

  async history(browser, result) {
    const page = await open(browser, args.query || 'nointro&nosetup');
    const where = async (name) => {
      await still(page, 500, 20000);
      result[name] = JSON.parse(await page.evaluate(`JSON.stringify({ place: jqreader.place, hash: location.hash,
        title: document.title, length: history.length, text: document.getElementById('page-title').textContent })`));
    };
    const hashIs = (hash) => `location.hash === ${JSON.stringify(hash)} && !!jqreader.place && ` +
                             `${JSON.stringify(hash)} === '#' + jqreader.place.document.toLowerCase() + '/' + jqreader.place.page`;
    result.arrived = await page.until(args.hash ? hashIs('#' + args.hash) : '!!jqreader.place', 30000);
    await where('opened');
    for (let k = 0; k < args.clicks.length; k++) {
      const before = result[k ? 'clicked' + k : 'opened'].hash;
      await click(page, ...args.clicks[k], 'left');
      await page.until(`location.hash !== ${JSON.stringify(before)}`, 10000);
      await where('clicked' + (k + 1));
    }
    const n = args.clicks.length;
    const steps = [['back1', 'history.back()', n - 1], ['back2', 'history.back()', n - 2], ['forward', 'history.forward()', n - 1]];
    for (const [name, go, to] of steps) {
      await page.evaluate(go);
      result[name + 'Reached'] = await page.until(hashIs(result[to ? 'clicked' + to : 'opened'].hash), 15000);
      await where(name);
    }
    return page;
  },

  async slow(browser, result) {
    const page = await newPage(browser);
    await page.send('Network.enable');
    await page.send('Network.emulateNetworkConditions', { offline: false, latency: 40,
      downloadThroughput: 1.5e6 / 8, uploadThroughput: 750e3 / 8 });
    const t0 = Date.now();
    const loaded = page.navigate(address(args.query || 'nointro&nosetup'), 120000);
    const seen = [];
    let first = -1;
    while (Date.now() - t0 < 1500) {
      const text = await page.evaluate(`(document.getElementById('loading') || {}).textContent || ''`).catch(() => '');
      if (text && first < 0 && /\d+ KiB/.test(text)) first = Date.now() - t0;
      if (text && seen[seen.length - 1] !== text) seen.push((Date.now() - t0) + ' ms: ' + text);
      await sleep(50);
    }
    result.progressAt = first;
    result.seen = seen.join(' | ');
    await loaded;
    result.started = await page.until(`jqreader.frames > 0 || jqreader.state === 'failed'`, 120000, 100);
    result.firstFrameAt = Date.now() - t0;
    return page;
  },

  async axe(browser, result) {
    const page = await open(browser, args.query || 'nointro&nosetup');
    result.main = await page.until('!!jqreader.place', 30000);
    await still(page, 500, 10000);
    const source = fs.readFileSync(require.resolve('axe-core/axe.min.js', { paths: [path.join(__dirname, '..', '..', '..')] }), 'utf8');
    await page.evaluate(source);
    const found = JSON.parse(await page.evaluate(`axe.run(document).then(r => JSON.stringify({
      violations: r.violations.map(v => v.id + ': ' + v.help + ' (' + v.nodes.map(n => n.target.join(' ')).join(', ') + ')'),
      passes: r.passes.length }))`));
    result.violations = found.violations.length;
    result.violation = found.violations.join(' | ');
    result.passes = found.passes;
    result.pageText = await page.evaluate(`document.getElementById('page-text').innerText`);
    result.canvasName = await page.evaluate(`document.getElementById('screen').getAttribute('aria-label')`);
    return page;
  },

  async offline(browser, result) {
    const page = await newPage(browser);
    await page.send('Network.enable');
    await page.send('Network.setCacheDisabled', { cacheDisabled: true });   // the worker's cache alone
    await page.navigate(address('nointro&nosetup'));
    result.started = await page.until('!!jqreader.place', 30000);
    result.cached = await page.until(`(async () => { const r = await navigator.serviceWorker.ready;
      const names = await caches.keys(); const reader = names.find(n => /^jqreader-[0-9a-f]{16}$/.test(n));
      return !!reader && (await (await caches.open(reader)).keys()).length >= 8 && !!navigator.serviceWorker.controller; })()`, 30000, 200);
    result.issueCached = await page.until(`caches.open('jqreader-issues').then(c => c.keys()).then(k => k.length >= 2)`, 10000, 200);
    result.cachesBefore = await page.evaluate(`caches.keys().then(k => k.sort().join(' '))`);
    server.kill();
    await sleep(300);
    await page.navigate(address('nointro&nosetup'));
    result.offlineStarted = await page.until(`jqreader.frames > 0 && !!jqreader.place`, 30000);
    result.offlineState = await page.evaluate('jqreader.state');
    if (args.nextSw) {
      // A new build on the same address: its service worker replaces the old one's cache.
      fs.rmSync(path.join(site, 'sw.js'), { force: true });
      fs.copyFileSync(args.nextSw, path.join(site, 'sw.js'));
      ({ server } = await serve(site, port));
      await page.navigate(address('nointro&nosetup'));
      await page.until('!!jqreader.place', 30000);
      await page.evaluate(`navigator.serviceWorker.getRegistration().then(r => r && r.update())`);
      result.replaced = await page.until(`caches.keys().then(k => !k.includes(${JSON.stringify(result.cachesBefore.split(' ').find((n) => n !== 'jqreader-issues'))}) && k.some(n => /^jqreader-[0-9a-f]{16}$/.test(n)))`, 30000, 200);
      result.cachesAfter = await page.evaluate(`caches.keys().then(k => k.sort().join(' '))`);
    }
    return page;
  },

  async inflight(browser, result) {
    const count = `(() => { let now = 0; window.jqMostInFlight = 0; const real = window.fetch;
      window.fetch = function (...a) { now++; jqMostInFlight = Math.max(jqMostInFlight, now);
        return real.apply(this, a).then((r) => r.arrayBuffer().then((b) => { now--; return new Response(b, r); }),
                                        (e) => { now--; throw e; }); }; })();`;
    const page = await open(browser, undefined, count);
    result.reached = await page.until(started, 120000, 100);
    result.most = await page.evaluate('jqMostInFlight');
    return page;
  },
};

// result.txt: "name value" lines of the findings and the page's state (nested names joined by
// dots); the page's longer texts in files of their own: console.txt, messages.txt, notes.txt.
function writeResult(result) {
  const page = result.page || {};
  delete result.page;
  fs.writeFileSync(path.join(args.out, 'console.txt'), page.console || '');
  fs.writeFileSync(path.join(args.out, 'messages.txt'), (page.messages || []).join('\n'));
  fs.writeFileSync(path.join(args.out, 'notes.txt'), (page.notes || []).join('\n'));
  delete page.console; delete page.messages;
  const lines = [];
  const flat = (prefix, value) => {
    if (value && typeof value === 'object') for (const k of Object.keys(value)) flat(prefix + k + '.', value[k]);
    else lines.push(prefix.slice(0, -1) + ' ' + String(value).replace(/\n/g, ' '));
  };
  flat('', result);
  flat('page.', page);
  fs.writeFileSync(path.join(args.out, 'result.txt'), lines.join('\n') + '\n');
}

let base = '', server = null, site = '', port = 0;
async function main() {
  if (!scenarios[args.scenario]) throw new Error('unknown scenario ' + args.scenario);
  fs.mkdirSync(args.out, { recursive: true });
  site = path.join(args.out, 'site');
  fs.rmSync(site, { recursive: true, force: true });
  fs.mkdirSync(site);
  ({ server, base, port } = await serve(site));
  makeSite(site, port);
  const flags = ['--mute-audio'];
  if (args.autoplay || args.scenario !== 'sound') flags.push('--autoplay-policy=no-user-gesture-required');
  const browser = Browser.start(args.chromium, flags);
  const result = {};
  try {
    const page = await scenarios[args.scenario](browser, result);
    result.page = JSON.parse(await page.evaluate(`typeof jqreader === 'object' ? ${state} : '{}'`));
  } finally {
    writeResult(result);
    await browser.close();
  }
}

const watchdog = setTimeout(() => { console.error('timed out'); finish(1); }, 280000);
function finish(status) {
  clearTimeout(watchdog);
  if (server) server.kill();
  process.exit(status);
}
main().then(() => finish(0), (e) => { console.error(String(e.stack || e)); finish(1); });
