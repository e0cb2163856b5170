// SPDX-License-Identifier: GPL-2.0-or-later
// Figures of the web build, measured in headless Chromium: the download (each file, plain, gzip
// and brotli), the time from the page's load to the first frame of the main screen with
// ?nointro, canvas frames per second while the pointer moves, and the tab's CPU while it idles
// on the main screen (the renderer's own count of task time, and the renderer process's CPU time
// from /proc).
//
//   node bench/web_figures.js [--chromium PATH] [--site DIR] [--seconds N]
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { Browser } = require('../tests/system/browser/devtools.js');

const args = { chromium: 'chromium', site: path.join(__dirname, '..', 'build-web', 'site'), seconds: 10 };
for (let i = 2; i < process.argv.length; i += 2) {
  const name = process.argv[i].replace(/^--/, '');
  if (!(name in args)) { console.error('unknown argument ' + process.argv[i]); process.exit(2); }
  args[name] = name === 'seconds' ? Number(process.argv[i + 1]) : process.argv[i + 1];
}
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const kb = (n) => (n / 1024).toFixed(1) + ' KiB';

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

// CPU seconds (user + system) of the browser's renderer processes, from /proc.
function rendererSeconds(browserPid) {
  let total = 0;
  for (const pid of fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      const cmdline = fs.readFileSync('/proc/' + pid + '/cmdline', 'utf8');
      if (!cmdline.includes('--type=renderer')) continue;
      const stat = fs.readFileSync('/proc/' + pid + '/stat', 'utf8').split(') ')[1].split(' ');
      if (Number(stat[1]) !== browserPid && !isChildOf(Number(stat[1]), browserPid)) continue;
      total += (Number(stat[11]) + Number(stat[12])) / 100;   // utime, stime in clock ticks
    } catch (e) { /* gone */ }
  }
  return total;
}
function isChildOf(pid, ancestor) {
  for (let k = 0; k < 5 && pid > 1; k++) {
    if (pid === ancestor) return true;
    try { pid = Number(fs.readFileSync('/proc/' + pid + '/stat', 'utf8').split(') ')[1].split(' ')[1]); } catch (e) { return false; }
  }
  return pid === ancestor;
}

async function metric(page, name) {
  const { metrics } = await page.send('Performance.getMetrics');
  return metrics.find((m) => m.name === name).value;
}

// Every canvas update's time and a digest of the screen then, from the page's start.
const watchFrames = `
  window.jqFrames = [];
  Object.defineProperty(window, 'jqreader', { configurable: true, get() { return this.jqApi; }, set(api) {
    this.jqApi = api;
    api.onframe = () => {
      const png = api.shot();
      let digest = png.length;
      for (let k = 0; k < png.length; k += 97) digest = (digest * 31 + png[k]) >>> 0;
      jqFrames.push([performance.now(), digest]);
    };
  } });`;

async function live() {
  const { server, base } = await serve();
  const browser = Browser.start(args.chromium, ['--autoplay-policy=no-user-gesture-required', '--mute-audio']);
  try {
    const page = await browser.newPage({ width: 640, height: 480 });
    await page.send('Performance.enable');
    await page.send('Page.addScriptToEvaluateOnNewDocument', { source: watchFrames });
    // The script passes the setup screen at once, as Return Return would.
    await page.navigate(base + 'index.html?nointro&scale=1&script=data:,key%20Return%20Return');
    await page.until('jqreader.audio().playing', 30000);
    await sleep(3000);
    const frames = await page.evaluate('jqFrames');
    const main = frames[frames.length - 1][1];
    const first = frames.find((f) => f[1] === main);
    console.log(`first canvas update (the setup screen): ${frames[0][0].toFixed(0)} ms after the page's start; ` +
                `first main-screen frame: ${first[0].toFixed(0)} ms`);

    await page.evaluate('jqreader.onframe = null');
    const before = await page.evaluate('jqreader.frames');
    // A move every 4 ms, not waiting for the browser's answers: faster than the screen's 60 Hz.
    const start = Date.now();
    let moves = 0;
    while (Date.now() - start < 5000) {
      const t = moves++ / 60;
      page.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x: 320 + 200 * Math.cos(t), y: 240 + 150 * Math.sin(t) });
      await sleep(4);
    }
    const seconds = (Date.now() - start) / 1000;
    const fps = (await page.evaluate('jqreader.frames') - before) / seconds;
    console.log(`frames per second with the pointer moving: ${fps.toFixed(1)} (${(moves / seconds).toFixed(0)} moves a second)`);

    await sleep(2000);
    const task0 = await metric(page, 'TaskDuration'), script0 = await metric(page, 'ScriptDuration');
    const cpu0 = rendererSeconds(browser.process.pid), t0 = Date.now();
    await sleep(args.seconds * 1000);
    const wall = (Date.now() - t0) / 1000;
    const task = (await metric(page, 'TaskDuration') - task0) / wall, script = (await metric(page, 'ScriptDuration') - script0) / wall;
    const cpu = (rendererSeconds(browser.process.pid) - cpu0) / wall;
    console.log(`idle on the main screen for ${wall.toFixed(1)} s: main thread busy ${(100 * task).toFixed(1)} % ` +
                `(script ${(100 * script).toFixed(1)} %), renderer process CPU ${(100 * cpu).toFixed(1)} %`);
    const audio = await page.evaluate('jqreader.audio()');
    console.log(`sound meanwhile: ${audio.state}, ${audio.underruns} frames missed`);
  } finally {
    await browser.close();
    server.kill();
  }
}

sizes();
live().catch((e) => { console.error(e.stack || e); process.exit(1); });
