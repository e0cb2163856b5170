// SPDX-License-Identifier: GPL-2.0-or-later
// Checks an exported site in headless Chromium as its readers use it, served over HTTP by a small
// static server of node's own: every page reached from index.html, at a desktop's size and at a
// phone's (360 CSS pixels wide, three device pixels to one), with the script and without it:
// - no page scrolls sideways at the phone's size;
// - axe-core finds no violation (at the phone's size with target-size too);
// - nothing over the picture takes a tab stop, and every page says its language;
// - --music PAGE: a tune started there plays on after a page turn, in the same player;
// - --search WORD=PAGE: the search box finds WORD, and its result leads to PAGE with WORD marked.
//
// node site_check.js --chromium PATH --site DIR --axe axe.min.js [--music PAGE] [--search WORD=PAGE]...
//                    [--shot PAGE=OUT.png]... (a phone's screenshot of PAGE) [--no-crawl] (the searches only)
// Prints one line per problem and a summary; exit status 0 when there is none.
'use strict';
const fs = require('fs');
const path = require('path');
const { Browser } = require('./devtools.js');
const { serve } = require('./static_server.js');

const args = { searches: [], shots: [] };
for (let i = 2; i < process.argv.length; i++) {
  const a = process.argv[i], v = process.argv[i + 1];
  if (a === '--chromium') { args.chromium = v; i++; }
  else if (a === '--site') { args.site = path.resolve(v); i++; }
  else if (a === '--axe') { args.axe = v; i++; }
  else if (a === '--music') { args.music = v; i++; }
  else if (a === '--search') { args.searches.push(v.split(/=(.*)/s)); i++; }
  else if (a === '--shot') { args.shots.push(v.split(/=(.*)/s)); i++; }
  else if (a === '--no-crawl') args.noCrawl = true;
  else { console.error('unknown argument ' + a); process.exit(2); }
}
if (!args.chromium || !args.site || !args.axe) { console.error('needs --chromium, --site and --axe'); process.exit(2); }
const axeSource = fs.readFileSync(args.axe, 'utf8');

const problems = [];
function problem(line) { problems.push(line); console.log('FAIL ' + line); }

const PHONE = { width: 360, height: 740, deviceScaleFactor: 3, mobile: true };
const DESKTOP = { width: 1280, height: 800, deviceScaleFactor: 1, mobile: false };

async function size(page, s) {
  await page.send('Emulation.setDeviceMetricsOverride', s);
  await page.send('Emulation.setTouchEmulationEnabled', { enabled: s.mobile });
}

// What a page holds and how it lies, as the browser sees it.
const inspect = `(() => {
  const tabbable = [...document.querySelectorAll('a[href], button, input, audio[controls], [tabindex]')]
    .filter(e => e.tabIndex >= 0 && !e.closest('[hidden]') && e.getClientRects().length);
  return JSON.stringify({
    lang: document.documentElement.lang,
    wide: document.documentElement.scrollWidth - window.innerWidth,
    overPicture: tabbable.filter(e => e.closest('.screen') || e.closest('[aria-hidden="true"]')).length,
    links: [...document.querySelectorAll('a[href]')].map(a => a.getAttribute('href')),
    hasText: !!document.querySelector('.text'),
  });
})()`;

async function axe(page, phone) {
  if (!(await page.evaluate('typeof axe !== "undefined"'))) await page.evaluate(axeSource + '; 1');
  const options = phone ? "{ rules: { 'target-size': { enabled: true } }, resultTypes: ['violations'] }" : "{ resultTypes: ['violations'] }";
  return JSON.parse(await page.evaluate(`axe.run(document, ${options}).then(r => JSON.stringify(r.violations.map(v =>
    v.id + ': ' + v.nodes.slice(0, 3).map(n => n.target.join(' ')).join(', '))))`));
}

async function main() {
  const server = await serve(args.site);
  const base = server.url;
  const browser = Browser.start(args.chromium, ['--autoplay-policy=no-user-gesture-required', '--mute-audio']);
  const page = await browser.newPage(DESKTOP);
  let pages = 0, runs = 0;

  // Every page, with the script on at both sizes, then without it at the phone's.
  for (const [script, s] of args.noCrawl ? [] : [[true, DESKTOP], [true, PHONE], [false, PHONE]]) {
    await size(page, s);
    await page.send('Emulation.setScriptExecutionDisabled', { value: !script });
    const seen = new Set(['index.html']), queue = ['index.html'];
    const where = (s.mobile ? 'phone' : 'desktop') + (script ? '' : ', no script');
    while (queue.length) {
      const name = queue.shift();
      const error = await page.navigate(base + name);
      if (error) { problem(`${name} (${where}): ${error}`); continue; }
      pages++;
      const info = JSON.parse(await page.evaluate(inspect));
      if (!info.lang) problem(`${name}: no lang`);
      if (s.mobile && info.wide > 0) problem(`${name} (${where}): scrolls sideways by ${info.wide} px`);
      if (info.overPicture) problem(`${name} (${where}): ${info.overPicture} tab stops over the picture`);
      if (script) {
        runs++;
        for (const v of await axe(page, s.mobile)) problem(`${name} (${where}): axe: ${v}`);
      }
      for (const href of info.links) {
        if (/^(https?:|#|javascript:)/.test(href)) continue;
        const rel = href.replace(/[?#].*$/, '');
        if (rel.endsWith('.html') && !rel.includes('/') && !seen.has(rel)) { seen.add(rel); queue.push(rel); }
      }
    }
  }
  await page.send('Emulation.setScriptExecutionDisabled', { value: false });

  for (const [name, out] of args.shots) {
    await size(page, PHONE);
    await page.navigate(base + name);
    await new Promise((r) => setTimeout(r, 300));
    const shot = await page.send('Page.captureScreenshot', { format: 'png' });
    fs.writeFileSync(out, Buffer.from(shot.data, 'base64'));
  }

  if (args.music) {
    await size(page, DESKTOP);
    await page.navigate(base + args.music);
    const started = await page.evaluate(`(() => {
      const a = document.querySelector('main a[data-audio]');
      if (!a) return 'no tune linked';
      a.click();
      window.jqPlayer = document.querySelector('#player audio');
      return '';
    })()`);
    if (started) problem(`${args.music}: ${started}`);
    else if (!(await page.until('!jqPlayer.paused && jqPlayer.currentTime > 0.3', 10000))) problem(`${args.music}: the tune does not play`);
    else {
      const before = await page.evaluate('jqPlayer.currentTime');
      const next = await page.evaluate(`(() => { const n = document.querySelector('.bar a[rel=next]'); if (!n) return ''; n.click(); return n.href; })()`);
      if (!next) problem(`${args.music}: no next page`);
      else if (!(await page.until(`location.href === ${JSON.stringify(next)} && !!document.querySelector('main h1')`, 10000)))
        problem(`${args.music}: the next page does not come`);
      else if (!(await page.until(`document.querySelector('#player audio') === jqPlayer && !jqPlayer.paused && jqPlayer.currentTime > ${before} + 0.3`, 10000)))
        problem(`${args.music}: the tune stops at the page turn`);
    }
  }

  for (const [word, target] of args.searches) {
    await size(page, DESKTOP);
    await page.navigate(base + 'index.html');
    if (!(await page.until(`!document.querySelector('form.search').hidden`, 5000))) { problem('the search box is not shown'); continue; }
    await page.evaluate(`(() => { const i = document.querySelector('form.search input'); i.focus(); i.value = ${JSON.stringify(word)};
      i.dispatchEvent(new Event('input', { bubbles: true })); })()`);
    const found = `[...document.querySelectorAll('#results li a')].find(a => new URL(a.href).pathname.endsWith('/' + ${JSON.stringify(target)}))`;
    if (!(await page.until(`!!${found}`, 10000))) {
      const shown = await page.evaluate(`document.getElementById('results').innerText`);
      problem(`search "${word}" does not lead to ${target}: ${shown.replace(/\s+/g, ' ').slice(0, 300)}`);
      continue;
    }
    await page.evaluate(`${found}.click()`);
    const marked = `location.pathname.endsWith('/' + ${JSON.stringify(target)}) && [...document.querySelectorAll('.text mark')]
      .some(m => m.textContent.toLocaleLowerCase() === ${JSON.stringify(word.toLocaleLowerCase())})`;
    if (!(await page.until(marked, 10000))) problem(`search "${word}": ${target} opens without the word marked`);
  }

  console.log(`checked ${pages} pages (${runs} with axe-core): ${problems.length} problems`);
  await browser.close();
  server.close();
}

const watchdog = setTimeout(() => { problem('timed out'); process.exit(1); }, 280000);
main().then(() => { clearTimeout(watchdog); process.exit(problems.length ? 1 : 0); },
  (e) => { problem(String(e.stack || e)); process.exit(1); });
