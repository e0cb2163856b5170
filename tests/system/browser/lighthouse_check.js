// SPDX-License-Identifier: GPL-2.0-or-later
// Lighthouse on an exported site, as a phone on a slow network sees it (Lighthouse's default
// mobile run: a mid-range phone's screen, its processor four times slower, simulated slow 4G):
// every page reached from index.html, served by the static server of the browser checks. Each
// page needs accessibility, best practices and SEO 100 and performance 95 or more.
//
// node lighthouse_check.js --chromium PATH --site DIR --lighthouse node_modules/.bin/lighthouse --out DIR
// Prints each page's scores and the audits that cost it points; exit status 0 when every page passes.
'use strict';
const { execFile } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { serve } = require('./static_server.js');

const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
for (const need of ['chromium', 'site', 'lighthouse', 'out'])
  if (!args[need]) { console.error('needs --' + need); process.exit(2); }

const least = { performance: 95, accessibility: 100, 'best-practices': 100, seo: 100 };

function lighthouse(url, report) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'jq-lighthouse-'));
  const flags = ['--headless=new', '--disable-gpu', '--user-data-dir=' + profile];
  if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');
  const argv = [url, '--quiet', '--output=json', '--output-path=' + report, '--chrome-path=' + args.chromium,
    '--chrome-flags=' + flags.join(' '), '--only-categories=performance,accessibility,best-practices,seo'];
  return new Promise((resolve) => execFile(args.lighthouse, argv, { env: Object.assign({}, process.env, { HOME: profile }) },
    (error, stdout, stderr) => {
      fs.rmSync(profile, { recursive: true, force: true });
      resolve(error ? String(stderr || error).trim().split('\n').pop() : '');
    }));
}

async function main() {
  fs.mkdirSync(args.out, { recursive: true });
  const server = await serve(args.site);
  // The pages, as the index and their links reach them.
  const seen = new Set(['index.html']), queue = ['index.html'];
  let failed = 0;
  while (queue.length) {
    const name = queue.shift();
    const html = fs.readFileSync(path.join(args.site, name), 'utf8');
    for (const m of html.matchAll(/href="([^"#?:/]+\.html)"/g))
      if (!seen.has(m[1])) { seen.add(m[1]); queue.push(m[1]); }
    const report = path.join(args.out, name.replace(/\.html$/, '.json'));
    const error = await lighthouse(server.url + name, report);
    if (error) { console.log(`FAIL ${name}: lighthouse: ${error}`); failed++; continue; }
    const lhr = JSON.parse(fs.readFileSync(report, 'utf8'));
    const scores = Object.keys(least).map((c) => [c, Math.round(lhr.categories[c].score * 100)]);
    const low = scores.filter(([c, s]) => s < least[c]);
    console.log(`${low.length ? 'FAIL' : 'ok  '} ${name}: ` + scores.map(([c, s]) => `${c} ${s}`).join(', '));
    if (!low.length) continue;
    failed++;
    for (const [c] of low)
      for (const ref of lhr.categories[c].auditRefs) {
        const audit = lhr.audits[ref.id];
        if (ref.weight > 0 && audit.score !== null && audit.score < 1)
          console.log(`       ${c}: ${ref.id} (${audit.score}): ${audit.displayValue || audit.title}`);
      }
  }
  server.close();
  console.log(`lighthouse: ${seen.size} pages, ${failed} below the mark; reports in ${args.out}`);
  process.exit(failed ? 1 : 0);
}

main().catch((e) => { console.log('FAIL ' + (e.stack || e)); process.exit(1); });
