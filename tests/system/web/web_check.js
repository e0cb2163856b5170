// SPDX-License-Identifier: GPL-2.0-or-later
// The web build's site in headless Chromium, served over HTTP by python3's http.server on
// 127.0.0.1. One scenario per run; what the page showed is written into OUT for the test to judge
// (PNG files, result.txt and the page's texts).
//
// node web_check.js --chromium PATH --site DIR --out DIR SCENARIO [OPTIONS]
//
//   page [--path P] [--query Q] [--until EXPR] [--files A,B,...] [--no-wasm] [--no-audio]
//        opens P?Q (P default index.html), waits until EXPR holds in the page (default: the
//        reader has failed or ended, or has shown its first frame), copies the named files of
//        the machine's drive (a script's shots) into OUT; finds the page's link back
//   events --link X,Y
//        the sample issue with ?nointro&scale=1, driven by real key, pointer and wheel events:
//        Alt+Enter twice (full screen on and off; OUT/setup.png and setup-after.png around it),
//        Return Return, the pointer onto (X, Y), a click there, Right, the wheel down, a right
//        click, Esc Esc; OUT/event-N.png after each step once the screen is still, and
//        OUT/page.png, the browser's own screenshot of the 640 x 480 window after the first
//   sound
//        the sample issue without the autoplay switch: the sound waits for a click, then plays;
//        the frames played in two seconds, the loudest sample, and the frames the worklet had
//        nothing for meanwhile
//
// The findings go to OUT/result.txt (below). Exit status 0 unless the scenario could not be run.
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const path = require('path');
const { Browser } = require('../browser/devtools.js');

const args = { files: [] };
for (let i = 2; i < process.argv.length; i++) {
  const a = process.argv[i], v = process.argv[i + 1];
  if (a === '--chromium') { args.chromium = v; i++; }
  else if (a === '--site') { args.site = v; i++; }
  else if (a === '--out') { args.out = v; i++; }
  else if (a === '--query') { args.query = v; i++; }
  else if (a === '--path') { args.path = v; i++; }
  else if (a === '--until') { args.until = v; i++; }
  else if (a === '--files') { args.files = v.split(','); i++; }
  else if (a === '--link') { args.link = v.split(',').map(Number); i++; }
  else if (a === '--no-wasm') args.noWasm = true;
  else if (a === '--no-audio') args.noAudio = true;
  else if (a === '--autoplay') args.autoplay = true;
  else if (!args.scenario) args.scenario = a;
  else { console.error('unknown argument ' + a); process.exit(2); }
}
if (!args.chromium || !args.site || !args.out || !args.scenario) {
  console.error('needs --chromium, --site, --out and a scenario');
  process.exit(2);
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// python3 -m http.server on a free port of 127.0.0.1; resolves with its base URL.
function serve(site) {
  const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', site],
                       { stdio: ['ignore', 'pipe', 'pipe'] });
  return new Promise((resolve, reject) => {
    let said = '';
    server.stdout.on('data', (d) => {
      said += d;
      const m = /port (\d+)/.exec(said);
      if (m) resolve({ server, base: 'http://127.0.0.1:' + m[1] + '/' });
    });
    server.on('error', reject);
    server.on('exit', (code) => reject(new Error('http.server ended (' + code + '): ' + said)));
  });
}

const state = `JSON.stringify({ state: jqreader.state, status: jqreader.status, why: jqreader.why,
  frames: jqreader.frames, notes: [...document.querySelectorAll('#notes li')].map(li => li.innerText),
  messages: jqreader.messages, console: jqreader.console, audio: jqreader.audio() })`;
const started = `jqreader.state === 'failed' || jqreader.state === 'ended' || jqreader.frames > 0`;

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

async function open(browser, query, inject, file) {
  const page = await browser.newPage({ width: 640, height: 480 });
  if (inject) await page.send('Page.addScriptToEvaluateOnNewDocument', { source: inject });
  const error = await page.navigate(base + (file || 'index.html') + (query ? '?' + query : ''));
  if (error) throw new Error((file || 'index.html') + ': ' + error);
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

const scenarios = {
  async page(browser, result) {
    let inject = '';
    if (args.noWasm) inject += 'delete window.WebAssembly;';
    if (args.noAudio) inject += 'delete window.AudioContext; delete window.webkitAudioContext;';
    const page = await open(browser, args.query, inject, args.path);
    result.reached = await page.until(args.until || started, 120000, 50);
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
    await click(page, 320, 240, 'left');   // on the setup screen a click does nothing else
    await key(page, 'Enter', 'Enter', 13, '\r');
    await key(page, 'Enter', 'Enter', 13, '\r');
    result.running = await page.until(`jqreader.audio().state === 'running' && jqreader.audio().playing`, 20000);
    await sleep(1500);
    const first = await page.evaluate('jqreader.audio()');
    await sleep(2000);
    const second = await page.evaluate('jqreader.audio()');
    result.playedInTwoSeconds = second.played - first.played;
    result.peak = Math.max(first.peak, second.peak);
    result.rate = second.rate;
    result.underruns = second.underruns - first.underruns;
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
  delete page.console; delete page.messages; delete page.notes;
  const lines = [];
  const flat = (prefix, value) => {
    if (value && typeof value === 'object') for (const k of Object.keys(value)) flat(prefix + k + '.', value[k]);
    else lines.push(prefix.slice(0, -1) + ' ' + String(value).replace(/\n/g, ' '));
  };
  flat('', result);
  flat('page.', page);
  fs.writeFileSync(path.join(args.out, 'result.txt'), lines.join('\n') + '\n');
}

let base = '', server = null;
async function main() {
  if (!scenarios[args.scenario]) throw new Error('unknown scenario ' + args.scenario);
  fs.mkdirSync(args.out, { recursive: true });
  ({ server, base } = await serve(args.site));
  const flags = ['--mute-audio'];
  if (args.autoplay || args.scenario !== 'sound') flags.push('--autoplay-policy=no-user-gesture-required');
  const browser = Browser.start(args.chromium, flags);
  const result = {};
  try {
    const page = await scenarios[args.scenario](browser, result);
    result.page = JSON.parse(await page.evaluate(state));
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
