// Opens an exported site in headless Chromium through its DevTools protocol on a pipe (node's
// built-ins only) and checks it the way a reader would use it: every page reached by following
// links from index.html loads, every image on it loads, every link leads to a file that exists
// (pages are then visited in turn, audio is opened by the browser's own media element), and the
// page text is found by the browser's text search. Takes a screenshot of one page.
//
// node browser_check.js --chromium PATH --site DIR [--screenshot PAGE=OUT.png] [--find PAGE=TEXT]...
// Prints one line per problem and a summary; exit status 0 when there is none.
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { pathToFileURL, fileURLToPath } = require('url');

const args = { finds: [], screenshots: [] };
for (let i = 2; i < process.argv.length; i++) {
  const a = process.argv[i], v = process.argv[i + 1];
  if (a === '--chromium') { args.chromium = v; i++; }
  else if (a === '--site') { args.site = path.resolve(v); i++; }
  else if (a === '--screenshot') { args.screenshots.push(v.split(/=(.*)/s)); i++; }
  else if (a === '--find') { args.finds.push(v.split(/=(.*)/s)); i++; }
  else { console.error('unknown argument ' + a); process.exit(2); }
}
if (!args.chromium || !args.site) { console.error('needs --chromium and --site'); process.exit(2); }

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'jq-chromium-'));
const flags = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--user-data-dir=' + profile, '--remote-debugging-pipe', '--autoplay-policy=no-user-gesture-required',
  '--mute-audio'];
if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');
// The browser's home is its fresh profile too, so that nothing of it lands in the user's home.
const env = Object.assign({}, process.env, { HOME: profile, XDG_CONFIG_HOME: profile, XDG_CACHE_HOME: profile });
const browser = spawn(args.chromium, flags.concat(['about:blank']), { env, stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
let browserLog = '';
browser.stderr.on('data', (d) => { browserLog = (browserLog + d).slice(-4000); });

const problems = [];
function problem(line) { problems.push(line); console.log('FAIL ' + line); }

// DevTools messages: JSON ended by a NUL byte, on fd 3 to the browser and fd 4 from it.
let nextId = 1, inbox = '';
const pending = new Map(), waiters = [];
browser.stdio[4].on('data', (chunk) => {
  inbox += chunk.toString('utf8');
  let end;
  while ((end = inbox.indexOf('\0')) >= 0) {
    const message = JSON.parse(inbox.slice(0, end));
    inbox = inbox.slice(end + 1);
    if (message.id && pending.has(message.id)) {
      const { resolve, reject } = pending.get(message.id);
      pending.delete(message.id);
      if (message.error) reject(new Error(JSON.stringify(message.error))); else resolve(message.result);
    } else if (message.method) {
      for (let k = 0; k < waiters.length; k++)
        if (waiters[k].method === message.method && waiters[k].session === message.sessionId) {
          waiters.splice(k, 1)[0].resolve(message.params);
          break;
        }
    }
  }
});
function send(method, params, sessionId) {
  const id = nextId++;
  const message = { id, method, params: params || {} };
  if (sessionId) message.sessionId = sessionId;
  browser.stdio[3].write(JSON.stringify(message) + '\0');
  return new Promise((resolve, reject) => pending.set(id, { resolve, reject }));
}
function event(method, session, ms) {
  return new Promise((resolve, reject) => {
    const waiter = { method, session, resolve };
    waiters.push(waiter);
    setTimeout(() => { const k = waiters.indexOf(waiter); if (k >= 0) { waiters.splice(k, 1); reject(new Error(method + ' timed out')); } }, ms);
  });
}

// What a page holds, as the browser sees it after loading.
const inspect = `(async () => {
  const images = [...document.images].map(i => ({ src: i.src, ok: i.complete && i.naturalWidth > 0 }));
  const links = [...document.querySelectorAll('a[href]')].map(a => a.href);
  const sources = [...new Set([...document.querySelectorAll('audio[src]')].map(a => a.src)
    .concat(links.filter(h => /\\.ogg$/.test(h))))];
  const audio = await Promise.all(sources.map(src => new Promise(done => {
    const a = new Audio();
    const timer = setTimeout(() => done({ src, ok: false, why: 'timeout' }), 10000);
    a.onloadedmetadata = () => { clearTimeout(timer); done({ src, ok: a.duration > 0, why: 'duration ' + a.duration }); };
    a.onerror = () => { clearTimeout(timer); done({ src, ok: false, why: 'error ' + (a.error && a.error.code) }); };
    a.preload = 'metadata';
    a.src = src;
  })));
  const box = document.querySelector('.text');
  return JSON.stringify({ images, links, audio, text: box ? box.innerText : '' });
})()`;

// window.find, repeated until the match lies inside the page text (the title may match first).
function findExpression(text) {
  return `(() => {
    const box = document.querySelector('.text');
    getSelection().removeAllRanges();
    for (let k = 0; k < 20; k++) {
      if (!window.find(${JSON.stringify(text)}, true, false, false)) return false;
      const node = getSelection().anchorNode;
      if (box && node && box.contains(node)) return true;
    }
    return false;
  })()`;
}

async function main() {
  const { targetId } = await send('Target.createTarget', { url: 'about:blank' });
  const { sessionId } = await send('Target.attachToTarget', { targetId, flatten: true });
  await send('Page.enable', {}, sessionId);
  await send('Runtime.enable', {}, sessionId);
  await send('Emulation.setDeviceMetricsOverride', { width: 1300, height: 1100, deviceScaleFactor: 1, mobile: false }, sessionId);

  const finds = new Map();
  for (const [page, text] of args.finds) finds.set(page, (finds.get(page) || []).concat([text]));
  const shots = new Map(args.screenshots);
  const queue = ['index.html'], seen = new Set(queue);
  let pages = 0, images = 0, links = 0, audio = 0, searches = 0;
  while (queue.length) {
    const name = queue.shift();
    const url = pathToFileURL(path.join(args.site, name)).href;
    const loaded = event('Page.loadEventFired', sessionId, 15000);
    const nav = await send('Page.navigate', { url }, sessionId);
    if (nav.errorText) { problem(name + ': ' + nav.errorText); loaded.catch(() => {}); continue; }
    await loaded;
    pages++;
    const result = await send('Runtime.evaluate', { expression: inspect, awaitPromise: true, returnByValue: true }, sessionId);
    const info = JSON.parse(result.result.value);
    for (const image of info.images) { images++; if (!image.ok) problem(name + ': image does not load: ' + image.src); }
    for (const a of info.audio) { audio++; if (!a.ok) problem(name + ': audio does not play: ' + a.src + ' (' + a.why + ')'); }
    for (const href of info.links) {
      links++;
      if (href.startsWith('javascript:')) continue;
      if (!href.startsWith('file:')) { problem(name + ': link leaves the site: ' + href); continue; }
      const file = fileURLToPath(href.replace(/#.*$/, ''));
      const rel = path.relative(args.site, file);
      if (rel.startsWith('..') || path.isAbsolute(rel)) { problem(name + ': link leaves the site: ' + href); continue; }
      if (!fs.existsSync(file)) { problem(name + ': link to a missing file: ' + rel); continue; }
      if (rel.endsWith('.html') && !seen.has(rel)) { seen.add(rel); queue.push(rel); }
    }
    // The first line of the page text must be found by the browser's search; and any asked for.
    const wanted = (finds.get(name) || []).slice();
    const first = info.text.split('\n').map(s => s.trim()).find(s => s.length >= 3);
    if (first) wanted.push(first.slice(0, 40));
    for (const text of wanted) {
      searches++;
      const found = await send('Runtime.evaluate', { expression: findExpression(text), returnByValue: true }, sessionId);
      if (found.result.value !== true) problem(name + ': text search does not find "' + text + '"');
    }
    if (shots.has(name)) {
      await send('Runtime.evaluate', { expression: 'getSelection().removeAllRanges()' }, sessionId);
      const shot = await send('Page.captureScreenshot', { format: 'png' }, sessionId);
      fs.writeFileSync(shots.get(name), Buffer.from(shot.data, 'base64'));
      shots.delete(name);
    }
  }
  for (const [page] of finds) if (!seen.has(page)) problem(page + ': never reached from index.html');
  for (const [page] of shots) problem(page + ': never reached for its screenshot');
  console.log(`checked ${pages} pages, ${images} images, ${links} links, ${audio} audio files, ${searches} searches: ` +
              `${problems.length} problems`);
}

const watchdog = setTimeout(() => { problem('timed out; browser said: ' + browserLog); finish(); }, 240000);
function finish() {
  clearTimeout(watchdog);
  try { browser.stdio[3].write(JSON.stringify({ id: nextId++, method: 'Browser.close' }) + '\0'); } catch (e) {}
  setTimeout(() => {
    browser.kill('SIGKILL');
    fs.rmSync(profile, { recursive: true, force: true });
    process.exit(problems.length ? 1 : 0);
  }, 500);
}
browser.on('error', (e) => { problem('cannot start ' + args.chromium + ': ' + e.message); finish(); });
main().then(finish, (e) => { problem(String(e.stack || e) + '\nbrowser said: ' + browserLog); finish(); });
