// SPDX-License-Identifier: GPL-2.0-or-later
// Checks a library's site in headless Chromium as its readers use it, served over HTTP as a static
// host with precompressed files serves it (X.gz for X where the browser takes gzip):
// - the shelf shows every issue's cover, each leading to its issue, whose pages lead back;
// - axe-core finds no violation on the shelf (at a desktop's size and a phone's), and the shelf
//   does not scroll sideways on a phone;
// - --search WORD=PAGE,PAGE...: the shelf's search finds WORD on every PAGE, each under the heading
//   of its own issue, and a result opens its page with WORD marked; so does the search box of the
//   first PAGE's issue;
// - --live: each issue's "Read it live" on the shelf starts the web reader on that issue, with a
//   link back to the shelf;
// - --measure WORD: a line "measure WORD bytes=B requests=R cold=MS warm=MS" for a query from a
//   fresh cache (what it fetched, and the time to its results) and the same query once more.
//
// node library_check.js --chromium PATH --site DIR --axe axe.min.js [--issues N] [--search W=P,P]...
//                       [--live] [--measure WORD]... [--no-checks] (only the measures)
// Prints one line per problem and a summary; exit status 0 when there is none.
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');
const { Browser } = require('../browser/devtools.js');

const args = { searches: [], measures: [] };
for (let i = 2; i < process.argv.length; i++) {
  const a = process.argv[i], v = process.argv[i + 1];
  if (a === '--chromium') { args.chromium = v; i++; }
  else if (a === '--site') { args.site = path.resolve(v); i++; }
  else if (a === '--axe') { args.axe = v; i++; }
  else if (a === '--issues') { args.issues = Number(v); i++; }
  else if (a === '--search') { const [w, p] = v.split(/=(.*)/s); args.searches.push([w, p.split(',')]); i++; }
  else if (a === '--measure') { args.measures.push(v); i++; }
  else if (a === '--live') args.live = true;
  else if (a === '--no-checks') args.noChecks = true;
  else { console.error('unknown argument ' + a); process.exit(2); }
}
if (!args.chromium || !args.site) { console.error('needs --chromium and --site'); process.exit(2); }

const problems = [];
function problem(line) { problems.push(line); console.log('FAIL ' + line); }

const PHONE = { width: 360, height: 740, deviceScaleFactor: 3, mobile: true };
const DESKTOP = { width: 1280, height: 800, deviceScaleFactor: 1, mobile: false };
const types = { '.html': 'text/html; charset=utf-8', '.css': 'text/css', '.js': 'text/javascript',
  '.json': 'application/json', '.png': 'image/png', '.ogg': 'audio/ogg', '.wasm': 'application/wasm',
  '.xml': 'application/atom+xml', '.txt': 'text/plain', '.dat': 'application/octet-stream' };

// The site's files; X.gz sent for X to a browser that takes gzip, as nginx's gzip_static does.
// server.sent counts the requests and the bytes of their bodies (the search's worker fetches too).
function serve(root) {
  const counted = { requests: 0, bytes: 0 };
  const server = http.createServer((request, response) => {
    const file = path.join(root, decodeURIComponent(new URL(request.url, 'http://localhost').pathname));
    const found = (f) => f.startsWith(root) && fs.existsSync(f) && fs.statSync(f).isFile();
    if (!found(file)) { response.writeHead(404, { 'Content-Type': 'text/plain' }); response.end('not found'); return; }
    const headers = { 'Content-Type': types[path.extname(file)] || 'application/octet-stream', Vary: 'Accept-Encoding' };
    let sent = file;
    if (/\bgzip\b/.test(request.headers['accept-encoding'] || '') && found(file + '.gz')) {
      sent = file + '.gz';
      headers['Content-Encoding'] = 'gzip';
    }
    const body = fs.readFileSync(sent);
    counted.requests++;
    counted.bytes += body.length;
    response.writeHead(200, headers);
    response.end(body);
  });
  server.sent = counted;
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
    server.url = `http://127.0.0.1:${server.address().port}/`;
    resolve(server);
  }));
}

async function size(page, s) {
  await page.send('Emulation.setDeviceMetricsOverride', s);
  await page.send('Emulation.setTouchEmulationEnabled', { enabled: s.mobile });
}

async function axe(page, phone) {
  if (!(await page.evaluate('typeof axe !== "undefined"'))) await page.evaluate(fs.readFileSync(args.axe, 'utf8') + '; 1');
  const options = phone ? "{ rules: { 'target-size': { enabled: true } }, resultTypes: ['violations'] }" : "{ resultTypes: ['violations'] }";
  return JSON.parse(await page.evaluate(`axe.run(document, ${options}).then(r => JSON.stringify(r.violations.map(v =>
    v.id + ': ' + v.nodes.slice(0, 3).map(n => n.target.join(' ')).join(', '))))`));
}

// Types WORD into the page's search box and sends it; resolves with the milliseconds until the
// results were shown.
async function ask(page, word) {
  if (!(await page.until(`!document.querySelector('form.search').hidden`, 5000))) return -1;
  return page.evaluate(`new Promise((resolve) => {
    const results = document.getElementById('results'), form = document.querySelector('form.search');
    results.innerHTML = '';
    const start = performance.now();
    const watch = new MutationObserver(() => {
      if (results.querySelector('[role=status]')) { watch.disconnect(); resolve(performance.now() - start); }
    });
    watch.observe(results, { childList: true, subtree: true });
    form.querySelector('input').value = ${JSON.stringify(word)};
    form.requestSubmit();
    setTimeout(() => { watch.disconnect(); resolve(-1); }, 20000);
  })`);
}

// The results as the page groups them: [{ heading, links: [path] }].
const groups = `JSON.stringify([...document.querySelectorAll('#results section')].map(s => ({
  heading: s.querySelector('h2').textContent,
  links: [...s.querySelectorAll('li a')].map(a => new URL(a.href).pathname) })))`;

async function checkShelf(page, base) {
  for (const s of [DESKTOP, PHONE]) {
    await size(page, s);
    await page.navigate(base + 'index.html');
    const where = s.mobile ? 'phone' : 'desktop';
    for (const v of await axe(page, s.mobile)) problem(`the shelf (${where}): axe: ${v}`);
    const wide = await page.evaluate('document.documentElement.scrollWidth - window.innerWidth');
    if (s.mobile && wide > 0) problem(`the shelf (phone): scrolls sideways by ${wide} px`);
  }
  await size(page, DESKTOP);
  await page.navigate(base + 'index.html');
  await page.evaluate('window.scrollTo(0, document.body.scrollHeight)');
  const shelf = JSON.parse(await page.until(`[...document.querySelectorAll('.shelf img')].every(i => i.complete)`, 10000) &&
    await page.evaluate(`JSON.stringify([...document.querySelectorAll('.shelf li')].map(li => ({
      href: li.querySelector('a.issue').getAttribute('href'),
      cover: li.querySelector('img').naturalWidth,
      name: li.querySelector('.name').textContent })))`) || '[]');
  if (args.issues !== undefined && shelf.length !== args.issues) problem(`the shelf shows ${shelf.length} issues, not ${args.issues}`);
  for (const issue of shelf) {
    if (issue.cover !== 160) problem(`${issue.href}: its cover is not shown (width ${issue.cover})`);
    const error = await page.navigate(base + issue.href);
    if (error) { problem(`${issue.href}: ${error}`); continue; }
    const home = await page.evaluate(`(() => { const a = document.querySelector('.bar a.home'); return a ? new URL(a.href).pathname : ''; })()`);
    if (home !== '/index.html') problem(`${issue.href}: no link home to the shelf (${home})`);
    const heading = await page.evaluate(`document.querySelector('main h1').textContent`);
    if (heading !== issue.name) problem(`${issue.href}: its heading is "${heading}", the shelf says "${issue.name}"`);
  }
  console.log(`shelf: ${shelf.length} issues`);
}

async function checkSearch(page, base, word, targets, from) {
  await page.navigate(base + from);
  if ((await ask(page, word)) < 0) { problem(`${from}: search "${word}" shows no results`); return; }
  const found = JSON.parse(await page.evaluate(groups));
  const headings = new Map(), before = problems.length;
  for (const target of targets) {
    const group = found.find(g => g.links.includes('/' + target));
    if (!group) { problem(`${from}: search "${word}" does not lead to ${target}: ${JSON.stringify(found).slice(0, 400)}`); continue; }
    const folder = target.replace(/[^/]*$/, '');
    if (group.links.some(l => !l.startsWith('/' + folder))) problem(`${from}: search "${word}": the group of ${target} holds pages of other issues`);
    if ([...headings.values()].includes(group.heading)) problem(`${from}: search "${word}": two issues under one heading "${group.heading}"`);
    headings.set(target, group.heading);
  }
  if (problems.length > before) return;
  await page.evaluate(`[...document.querySelectorAll('#results li a')].find(a => new URL(a.href).pathname === ${JSON.stringify('/' + targets[0])}).click()`);
  const marked = `location.pathname === ${JSON.stringify('/' + targets[0])} && [...document.querySelectorAll('.text mark')]
    .some(m => m.textContent.toLocaleLowerCase() === ${JSON.stringify(word.toLocaleLowerCase())})`;
  if (!(await page.until(marked, 10000))) problem(`${from}: search "${word}": ${targets[0]} opens without the word marked`);
  console.log(`search "${word}" from ${from}: ${targets.length} pages, under ${JSON.stringify([...headings.values()])}`);
}

async function checkLive(page, base) {
  await page.navigate(base + 'index.html');
  const links = JSON.parse(await page.evaluate(`JSON.stringify([...document.querySelectorAll('.shelf a.live')].map(a => a.href))`));
  if (!links.length) problem('the shelf has no live reader links');
  for (const link of links) {
    const error = await page.navigate(link);
    if (error) { problem(`${link}: ${error}`); continue; }
    const started = await page.until(`jqreader.state === 'failed' || jqreader.frames > 0`, 60000);
    const state = JSON.parse(await page.evaluate(`JSON.stringify({ state: jqreader.state, why: jqreader.why,
      back: (document.querySelector('#notes li.back a') || {}).href || '' })`));
    if (!started || state.state === 'failed') problem(`${link}: the reader does not start: ${state.why}`);
    if (new URL(state.back || 'http://x/').pathname !== '/index.html') problem(`${link}: no link back to the shelf (${state.back})`);
  }
  console.log(`live: ${links.length} readers started`);
}

// A query from a fresh cache: what it fetches (bytes as sent, compressed), and its times.
async function measure(browser, server, word) {
  const page = await browser.newPage(DESKTOP);
  await page.send('Network.enable');
  await page.send('Network.clearBrowserCache');
  await page.navigate(server.url + 'index.html');
  await new Promise((r) => setTimeout(r, 300));   // the covers in view
  const before = Object.assign({}, server.sent);
  const cold = await ask(page, word);
  await new Promise((r) => setTimeout(r, 300));   // the results' last fragments
  const bytes = server.sent.bytes - before.bytes, requests = server.sent.requests - before.requests;
  const warm = await ask(page, word);
  const shown = await page.evaluate(`document.querySelectorAll('#results li').length`);
  console.log(`measure ${word} bytes=${bytes} requests=${requests} cold=${cold.toFixed(1)} warm=${warm.toFixed(1)} results=${shown}`);
  if (cold < 0 || warm < 0) problem(`measure "${word}": no results shown`);
}

async function main() {
  const server = await serve(args.site);
  const base = server.url;
  const browser = Browser.start(args.chromium, ['--autoplay-policy=no-user-gesture-required', '--mute-audio']);
  const page = await browser.newPage(DESKTOP);
  if (!args.noChecks) {
    await checkShelf(page, base);
    for (const [word, targets] of args.searches) {
      await checkSearch(page, base, word, targets, 'index.html');
      await checkSearch(page, base, word, targets, targets[0].replace(/[^/]*$/, 'index.html'));
    }
    if (args.live) await checkLive(page, base);
  }
  for (const word of args.measures) await measure(browser, server, word);
  console.log(`checked: ${problems.length} problems`);
  await browser.close();
  server.close();
}

const watchdog = setTimeout(() => { problem('timed out'); process.exit(1); }, 280000);
main().then(() => { clearTimeout(watchdog); process.exit(problems.length ? 1 : 0); },
  (e) => { problem(String(e.stack || e)); process.exit(1); });
