// SPDX-License-Identifier: GPL-2.0-or-later
// Figures of the web build beside the desktop's, measured in one run: the download (each file,
// plain, gzip and brotli); the time from the page's start to its first canvas update and to the
// first frame of the main screen; the CPU per frame while the pointer moves 60 times a second;
// and the CPU of the reader idling on the main screen with its music. The desktop's are the
// window benchmark's (build/bench/jqbench_window: the reader in a window of a private Xvfb, at
// 1x), run between the browser's, so that both meet the machine's load alike. The tab is headless
// Chromium at 640 x 480 with ?scale=1, the reader's screen at 1x too; its CPU is each of the
// browser's processes' own (/proc, each thread's time on a CPU, summed): the tab's
// renderer, which runs the reader, the page and the canvas, is held against the reader's process.
// Nothing is measured that the measuring disturbs: no screen is encoded, the page is asked
// nothing per frame, and the pointer moves are paced at 60 a second, each sent when the last is
// answered.
//
//   node bench/web_figures.js [--chromium PATH] [--site DIR] [--seconds N] [--desktop BENCH|none]
'use strict';
const { spawn, spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { Browser } = require('../tests/system/browser/devtools.js');

const root = path.join(__dirname, '..');
const args = { chromium: 'chromium', site: path.join(root, 'build-web', 'site'), seconds: 10,
               desktop: path.join(root, 'build', 'bench', 'jqbench_window') };
for (let i = 2; i < process.argv.length; i += 2) {
  const name = process.argv[i].replace(/^--/, '');
  if (!(name in args)) { console.error('unknown argument ' + process.argv[i]); process.exit(2); }
  args[name] = name === 'seconds' ? Number(process.argv[i + 1]) : process.argv[i + 1];
}
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const kb = (n) => (n / 1024).toFixed(1) + ' KiB';
const MOVE_SECONDS = 5, SETTLE_MS = 3000;

function sizes() {
  let plain = 0, gz = 0, br = 0;
  console.log('download             plain       gzip -9     brotli');
  for (const name of ['jqreader.wasm', 'jqreader.js', 'page.js', 'index.html']) {
    const bytes = fs.readFileSync(path.join(args.site, name));
    const g = zlib.gzipSync(bytes, { level: 9 }).length;
    const b = zlib.brotliCompressSync(bytes, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
    plain += bytes.length; gz += g; br += b;
    console.log(name.padEnd(16) + kb(bytes.length).padStart(12) + kb(g).padStart(12) + kb(b).padStart(12));
  }
  console.log('reader in all'.padEnd(16) + kb(plain).padStart(12) + kb(gz).padStart(12) + kb(br).padStart(12));
  const issue = fs.statSync(path.join(args.site, 'issue', 'jq_ruvo.dat')).size;
  console.log('the sample issue    ' + kb(issue) + ' (its entries are compressed already)');
}

// One case of the window benchmark: its median, as { msPerFrame, corePercent, framesPerSecond }.
function desktop(filter) {
  if (args.desktop === 'none' || !fs.existsSync(args.desktop)) return null;
  const run = spawnSync(args.desktop, ['--benchmark_filter=^' + filter + '/', '--benchmark_format=json'],
                        { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
  try {
    // Its JSON writes a counter that is no number (frames a second of an idle window) as nan.
    const median = JSON.parse(run.stdout.replace(/:\s*-?(nan|inf)\b/gi, ': null')).benchmarks
      .find((b) => b.aggregate_name === 'median');
    const ms = median.time_unit === 'ms' ? median.real_time : median.real_time / 1e6;
    return { msPerFrame: ms, corePercent: median.core_percent, framesPerSecond: median.frames_per_s };
  } catch (e) {
    console.log(`(${filter}: no figure from ${args.desktop}, status ${run.status}${run.error ? ', ' + run.error.message : ''})`);
    return null;
  }
}

function serve() {
  const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', args.site],
                       { stdio: ['ignore', 'pipe', 'ignore'] });
  return new Promise((resolve) => {
    let said = '';
    server.stdout.on('data', (d) => {
      said += d;
      const m = /port (\d+)/.exec(said);
      if (m) resolve({ server, base: 'http://127.0.0.1:' + m[1] + '/' });
    });
  });
}

// CPU seconds of each kind of the browser's processes, from /proc: each thread's time on a CPU
// (schedstat, in nanoseconds), summed, as the window benchmark counts the reader's.
function processSeconds(browserPid) {
  const seconds = { renderer: 0, gpu: 0, audio: 0, browser: 0, other: 0 };
  const parents = new Map();
  for (const pid of fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try { parents.set(Number(pid), Number(fs.readFileSync('/proc/' + pid + '/stat', 'utf8').split(') ')[1].split(' ')[1])); }
    catch (e) { /* gone */ }
  }
  const under = (pid) => { for (let k = 0; k < 8 && pid > 1; k++) { if (pid === browserPid) return true; pid = parents.get(pid); } return false; };
  for (const pid of parents.keys()) {
    if (!under(pid)) continue;
    try {
      const cmdline = fs.readFileSync('/proc/' + pid + '/cmdline', 'utf8');
      const kind = pid === browserPid ? 'browser' : cmdline.includes('--type=renderer') ? 'renderer'
                 : cmdline.includes('--type=gpu-process') ? 'gpu' : cmdline.includes('audio.mojom') ? 'audio' : 'other';
      for (const task of fs.readdirSync('/proc/' + pid + '/task'))
        seconds[kind] += Number(fs.readFileSync('/proc/' + pid + '/task/' + task + '/schedstat', 'utf8').split(' ')[0]) / 1e9;
    } catch (e) { /* gone */ }
  }
  return seconds;
}
const minus = (a, b) => Object.fromEntries(Object.keys(a).map((k) => [k, a[k] - b[k]]));

// When the page first drew, and when it first drew the main screen: the page notes the time of
// the canvas update at which the reader's page first became known, and nothing else.
const watchFrames = `
  Object.defineProperty(window, 'jqreader', { configurable: true, get() { return this.jqApi; }, set(api) {
    this.jqApi = api;
    window.jqFirst = { any: -1, main: -1 };
    api.onframe = () => {
      if (jqFirst.any < 0) jqFirst.any = performance.now();
      if (api.place) { jqFirst.main = performance.now(); api.onframe = null; }
    };
  } });`;

async function web(browser, base, inject) {
  const page = await browser.newPage({ width: 640, height: 480 });
  await page.send('Page.addScriptToEvaluateOnNewDocument', { source: watchFrames + (inject || '') });
  // ?nosetup passes the setup screen at once, as Return Return would.
  await page.navigate(base + 'index.html?nointro&nosetup&scale=1');
  await page.until('jqreader.audio().playing && jqFirst.main >= 0', 30000);
  const first = await page.evaluate('jqFirst');
  await sleep(SETTLE_MS);
  return { page, first };
}

// The pointer moved over the page for MOVE_SECONDS, 60 times a second, each move sent when the
// last is answered: each kind of process's CPU seconds meanwhile, and the moves.
async function movePointer(page, browserPid) {
  const cpu0 = processSeconds(browserPid), start = Date.now();
  let moves = 0;
  for (; Date.now() - start < MOVE_SECONDS * 1000; moves++) {
    await page.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x: Math.round(320 + 200 * Math.cos(moves / 30)),
                                                  y: Math.round(240 + 120 * Math.sin(moves / 20)) });
    const wait = start + (moves + 1) * 1000 / 60 - Date.now();
    if (wait > 0) await sleep(wait);
  }
  return { cpu: minus(processSeconds(browserPid), cpu0), moves, seconds: (Date.now() - start) / 1000 };
}

// The pointer moving over the reader: each process's CPU per canvas update.
async function moving(page, browserPid) {
  const before = await page.evaluate('jqreader.frames');
  const { cpu, moves, seconds } = await movePointer(page, browserPid);
  const frames = Math.max(await page.evaluate('jqreader.frames') - before, 1);
  return { frames, moves, seconds, perFrame: Object.fromEntries(Object.entries(cpu).map(([k, v]) => [k, v * 1000 / frames])) };
}

// The browser's own cost of the moves: the same over an empty page (a canvas and nothing
// else), the renderer's CPU per move.
async function floor(browser) {
  const page = await browser.newPage({ width: 640, height: 480 });
  await page.navigate('data:text/html,<body style="margin:0"><canvas width="640" height="480"></canvas></body>');
  await sleep(1000);
  const { cpu, moves } = await movePointer(page, browser.process.pid);
  await page.send('Page.close').catch(() => {});
  return cpu.renderer * 1000 / moves;
}

// Idle on the main screen, the music playing: each process's share of a core.
async function idle(page, browserPid) {
  await sleep(2000);
  const cpu0 = processSeconds(browserPid), t0 = Date.now(), frames0 = await page.evaluate('jqreader.frames');
  await sleep(args.seconds * 1000);
  const seconds = (Date.now() - t0) / 1000;
  const cpu = minus(processSeconds(browserPid), cpu0);
  const audio = await page.evaluate('jqreader.audio()');
  return { seconds, frames: await page.evaluate('jqreader.frames') - frames0, audio,
           percent: Object.fromEntries(Object.entries(cpu).map(([k, v]) => [k, 100 * v / seconds])) };
}

const fixed = (v, d) => (v === null || v === undefined || Number.isNaN(v) ? '-' : v.toFixed(d));
function row(what, desk, tab, goal) {
  const ratio = desk && tab !== null ? tab / desk : null;
  console.log(what.padEnd(40) + fixed(desk, 2).padStart(10) + fixed(tab, 2).padStart(10) + fixed(ratio, 2).padStart(8) +
              ('<= ' + goal).padStart(8) + (ratio === null ? '' : ratio <= goal ? '   met' : '   missed'));
}

async function main() {
  sizes();
  const { server, base } = await serve();
  const browser = Browser.start(args.chromium, ['--autoplay-policy=no-user-gesture-required', '--mute-audio']);
  let results;
  try {
    const { page, first } = await web(browser, base);
    console.log(`\nfirst canvas update (the setup screen): ${first.any.toFixed(0)} ms after the page's start; ` +
                `first frame of the main screen: ${first.main.toFixed(0)} ms`);
    const pointerDesktop = desktop('BM_WindowPointer/reader');
    const pointerWeb = await moving(page, browser.process.pid);
    const idleDesktop = desktop('BM_WindowIdle/reader');
    const idleWeb = await idle(page, browser.process.pid);
    await page.send('Page.close').catch(() => {});
    // As the desktop's window benchmark runs it, with no sound output: the kit plays to "None".
    const silent = await web(browser, base, 'delete window.AudioContext; delete window.webkitAudioContext;');
    const idleSilent = await idle(silent.page, browser.process.pid);
    await silent.page.send('Page.close').catch(() => {});
    const movesFloor = await floor(browser);
    results = { pointerDesktop, pointerWeb, idleDesktop, idleWeb, idleSilent, movesFloor };
  } finally {
    await browser.close();
    server.kill();
  }
  const { pointerDesktop, pointerWeb, idleDesktop, idleWeb, idleSilent, movesFloor } = results;
  console.log(`\npointer moving ${MOVE_SECONDS} s at 60 moves a second: the tab ${(pointerWeb.frames / pointerWeb.seconds).toFixed(1)} ` +
              `frames a second` + (pointerDesktop ? `, the window ${pointerDesktop.framesPerSecond.toFixed(1)}` : ''));
  console.log(`idle ${idleWeb.seconds.toFixed(0)} s on the main screen: the tab ${(idleWeb.frames / idleWeb.seconds).toFixed(1)} ` +
              `frames a second, sound ${idleWeb.audio.state}, ${idleWeb.audio.underruns} frames missed`);
  console.log('\n' + ''.padEnd(40) + 'desktop'.padStart(10) + 'web'.padStart(10) + 'ratio'.padStart(8) + 'goal'.padStart(8));
  row('pointer moving, ms CPU a frame', pointerDesktop && pointerDesktop.msPerFrame, pointerWeb.perFrame.renderer, 1.5);
  row('  less the browser\'s own cost of the moves', pointerDesktop && pointerDesktop.msPerFrame,
      pointerWeb.perFrame.renderer - movesFloor * pointerWeb.moves / pointerWeb.frames, 1.5);
  row('idle, no sound output, % of a core', idleDesktop && idleDesktop.corePercent, idleSilent.percent.renderer, 2);
  console.log('idle with music, % of a core'.padEnd(40) + '-'.padStart(10) + fixed(idleWeb.percent.renderer, 2).padStart(10) +
              '   (the window benchmark has no sound output)');
  console.log(`\nthe browser's own cost of 60 moves a second over an empty page: ${fixed(movesFloor, 2)} ms of the renderer's CPU a move`);
  console.log('the browser\'s other processes meanwhile (the window\'s Xvfb is not in the desktop\'s figures either):');
  for (const kind of ['gpu', 'audio', 'browser', 'other'])
    console.log(`  ${kind.padEnd(8)} pointer moving ${fixed(pointerWeb.perFrame[kind], 2)} ms a frame, idle with music ` +
                `${fixed(idleWeb.percent[kind], 2)} % of a core`);
  if (!pointerDesktop) console.log('(no desktop figures: build/bench/jqbench_window, from make build, runs them)');
}

main().catch((e) => { console.error(e.stack || e); process.exit(1); });
