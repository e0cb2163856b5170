// SPDX-License-Identifier: GPL-2.0-or-later
// Opens an exported site in headless Chromium through its DevTools protocol on a pipe (node's
// built-ins only) and checks it the way a reader would use it: every page reached by following
// links from index.html loads, every image on it loads, every link leads to a file that exists
// (pages are then visited in turn, audio is opened by the browser's own media element), and the
// page text is found by the browser's text search. Takes a screenshot of one page.
//
// node browser_check.js --chromium PATH --site DIR [--screenshot PAGE=OUT.png] [--find PAGE=TEXT]...
// Prints one line per problem and a summary; exit status 0 when there is none.
'use strict';
const fs = require('fs');
const path = require('path');
const { pathToFileURL, fileURLToPath } = require('url');
const { Browser } = require('./devtools.js');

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

const browser = Browser.start(args.chromium, ['--autoplay-policy=no-user-gesture-required', '--mute-audio']);

const problems = [];
function problem(line) { problems.push(line); console.log('FAIL ' + line); }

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
  const page = await browser.newPage({ width: 1300, height: 1100 });

  const finds = new Map();
  for (const [page, text] of args.finds) finds.set(page, (finds.get(page) || []).concat([text]));
  const shots = new Map(args.screenshots);
  const queue = ['index.html'], seen = new Set(queue);
  let pages = 0, images = 0, links = 0, audio = 0, searches = 0;
  while (queue.length) {
    const name = queue.shift();
    const error = await page.navigate(pathToFileURL(path.join(args.site, name)).href);
    if (error) { problem(name + ': ' + error); continue; }
    pages++;
    const info = JSON.parse(await page.evaluate(inspect));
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
      if (await page.evaluate(findExpression(text)) !== true) problem(name + ': text search does not find "' + text + '"');
    }
    if (shots.has(name)) {
      await page.evaluate('getSelection().removeAllRanges()');
      const shot = await page.send('Page.captureScreenshot', { format: 'png' });
      fs.writeFileSync(shots.get(name), Buffer.from(shot.data, 'base64'));
      shots.delete(name);
    }
  }
  for (const [page] of finds) if (!seen.has(page)) problem(page + ': never reached from index.html');
  for (const [page] of shots) problem(page + ': never reached for its screenshot');
  console.log(`checked ${pages} pages, ${images} images, ${links} links, ${audio} audio files, ${searches} searches: ` +
              `${problems.length} problems`);
}

const watchdog = setTimeout(() => { problem('timed out; browser said: ' + browser.log); finish(); }, 240000);
function finish() {
  clearTimeout(watchdog);
  browser.close().then(() => process.exit(problems.length ? 1 : 0));
}
browser.process.on('error', (e) => { problem('cannot start ' + args.chromium + ': ' + e.message); finish(); });
main().then(finish, (e) => { problem(String(e.stack || e) + '\nbrowser said: ' + browser.log); finish(); });
