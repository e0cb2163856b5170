// SPDX-License-Identifier: GPL-2.0-or-later
// Lighthouse (node_modules/lighthouse) on the live reader as a phone meets it: mobile, with its
// simulated slow 4G and slow processor, the site served by python3's http.server as any static
// host would. Several runs, since the scores move with the machine's load; the median of each
// figure is held against the goals: performance 90 or more, accessibility and best practices 100.
//
//   node tests/system/web/lighthouse_check.js [--chromium PATH] [--site DIR] [--runs N] [--out DIR]
//
// Prints each run and the medians; exit status 1 when a median misses its goal, 2 when Lighthouse
// could not run. --out keeps each run's report (JSON).
'use strict';
const { spawn, spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const root = path.join(__dirname, '..', '..', '..');
const args = { chromium: '/usr/bin/chromium', site: path.join(root, 'build-web', 'site'), runs: 3, out: '' };
for (let i = 2; i < process.argv.length; i += 2) {
  const name = process.argv[i].replace(/^--/, '');
  if (!(name in args)) { console.error('unknown argument ' + process.argv[i]); process.exit(2); }
  args[name] = name === 'runs' ? Number(process.argv[i + 1]) : process.argv[i + 1];
}
const goals = { performance: 0.9, accessibility: 1, 'best-practices': 1 };
const metrics = [['first-contentful-paint', 'FCP'], ['largest-contentful-paint', 'LCP'], ['total-blocking-time', 'TBT'],
                 ['cumulative-layout-shift', 'CLS'], ['speed-index', 'SI']];
const lighthouse = path.join(root, 'node_modules', '.bin', 'lighthouse');
if (!fs.existsSync(lighthouse)) { console.error('no ' + lighthouse + ': run make node'); process.exit(2); }
if (!fs.existsSync(path.join(args.site, 'index.html'))) { console.error('no site in ' + args.site + ': run make web'); process.exit(2); }

function serve() {
  const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', args.site],
                       { stdio: ['ignore', 'pipe', 'ignore'] });
  return new Promise((resolve, reject) => {
    let said = '';
    server.stdout.on('data', (d) => {
      said += d;
      const m = /port (\d+)/.exec(said);
      if (m) resolve({ server, base: 'http://127.0.0.1:' + m[1] + '/' });
    });
    server.on('exit', (code) => reject(new Error('http.server ended (' + code + ')')));
  });
}

const median = (values) => { const v = values.slice().sort((a, b) => a - b); return v[Math.floor(v.length / 2)]; };

async function main() {
  const { server, base } = await serve();
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'jq-lighthouse-'));
  const flags = ['--headless', '--mute-audio'].concat(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : []);
  const runs = [];
  try {
    for (let k = 1; k <= args.runs; k++) {
      const report = path.join(args.out || work, 'lighthouse-' + k + '.json');
      if (args.out) fs.mkdirSync(args.out, { recursive: true });
      const run = spawnSync(lighthouse, [base + 'index.html', '--chrome-path=' + args.chromium, '--chrome-flags=' + flags.join(' '),
        '--only-categories=performance,accessibility,best-practices', '--output=json', '--output-path=' + report, '--quiet'],
        { encoding: 'utf8', env: Object.assign({}, process.env, { HOME: work, XDG_CONFIG_HOME: work }) });
      if (run.status !== 0 || !fs.existsSync(report)) throw new Error('lighthouse failed: ' + (run.stderr || '').slice(-2000));
      const r = JSON.parse(fs.readFileSync(report, 'utf8'));
      const row = {};
      for (const c of Object.keys(goals)) row[c] = r.categories[c].score;
      for (const [id, name] of metrics) row[name] = r.audits[id].numericValue;
      const failing = [];
      for (const c of Object.keys(goals))
        for (const ref of r.categories[c].auditRefs)
          if (ref.weight > 0 && r.audits[ref.id].score !== null && r.audits[ref.id].score < 1) failing.push(ref.id);
      runs.push(row);
      console.log(`run ${k}: performance ${Math.round(row.performance * 100)}, accessibility ${Math.round(row.accessibility * 100)}, ` +
                  `best practices ${Math.round(row['best-practices'] * 100)}; FCP ${Math.round(row.FCP)} ms, LCP ${Math.round(row.LCP)} ms, ` +
                  `TBT ${Math.round(row.TBT)} ms, CLS ${row.CLS.toFixed(3)}, SI ${Math.round(row.SI)} ms` +
                  (failing.length ? ' (below full marks: ' + failing.join(', ') + ')' : ''));
    }
  } finally {
    server.kill();
    fs.rmSync(work, { recursive: true, force: true });
  }
  let missed = 0;
  const line = [];
  for (const c of Object.keys(goals)) {
    const m = median(runs.map((r) => r[c]));
    line.push(`${c} ${Math.round(m * 100)} (goal ${Math.round(goals[c] * 100)})`);
    if (m < goals[c]) missed++;
  }
  console.log('median of ' + runs.length + ': ' + line.join(', ') + '; ' +
              metrics.map(([, n]) => n + ' ' + (n === 'CLS' ? median(runs.map((r) => r[n])).toFixed(3) : Math.round(median(runs.map((r) => r[n]))) + ' ms')).join(', '));
  console.log(missed ? 'goals missed' : 'goals met');
  return missed ? 1 : 0;
}

main().then((status) => process.exit(status), (e) => { console.error(String(e.stack || e)); process.exit(2); });
