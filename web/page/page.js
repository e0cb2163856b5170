// SPDX-License-Identifier: GPL-2.0-or-later
// The reader's page: the address's parameters become the machine's settings and the reader's
// arguments, the program and the issue are fetched at once (with their progress shown), the
// issue is put on the machine's drive, and the reader starts. The address follows the page
// being read (#DOCUMENT/PAGE) and the tab's title its document; an address that names a page
// takes the reader there, as the browser's Back and Forward do, by input alone. What goes wrong
// is said in words below the screen, one thing at a time. window.jqreader serves scripts and tests.
//
//   ?nointro            the reader's "nointro" argument
//   ?nosetup            the sound kit's setup screen passed with Return Return
//   ?scale=N            N page pixels per screen pixel, the screen at the top-left corner
//   ?script=URL         an input script (its shot and screen files: jqreader.file(PATH))
//   ?vbe= ?clock= ?mouse= ?codepage=   the machine's JQ_VBE, JQ_CLOCK, JQ_MOUSE and JQ_CODEPAGE
//   ?issue=URL          the issue's folder (default issue/): jq_ruvo.dat, and files.txt, when
//                       there, naming its files (the archive, data/...), one a line; or the
//                       archive itself (a name ending in .dat)
//   ?back=URL           a link back (to the issue's pages, say), on this site only
//   #DOCUMENT/PAGE      the page to read ("#mainmenu.jqa/2")
//
// ?issue= and ?script= are taken from this site only, and from the origins that the meta
// element "jqreader-origins" of index.html names.
'use strict';
(function () {
  const params = new URLSearchParams(location.search);
  const canvas = document.getElementById('screen');
  const notes = document.getElementById('notes');
  const settings = { scale: 'JQ_SCALE', vbe: 'JQ_VBE', clock: 'JQ_CLOCK', mouse: 'JQ_MOUSE', codepage: 'JQ_CODEPAGE' };
  const FILES_IN_FLIGHT = 6;   // the issue's files fetched at once, at most
  let module = null;

  const jq = window.jqreader = {
    state: 'loading',    // then 'running', 'ended' or 'failed'
    status: null,        // the reader's exit status once it has ended
    why: '',             // what went wrong, when it failed
    frames: 0,           // canvas updates
    console: '',         // what the reader printed
    messages: [],        // the machine's lines on standard error
    onframe: null,       // called after each canvas update
    place: null,         // the page shown: { document, page, pages, title }
    // The screen now, as the PNG file a script's shot writes.
    shot() {
      if (!module) return null;
      const size = module._jq_web_shot();
      const at = module._jq_web_shot_data();
      return module.HEAPU8.slice(at, at + size);
    },
    // A file of the machine's drive (a script's shot or screen), or null.
    file(path) {
      try { return module ? module.FS.readFile(path) : null; } catch (e) { return null; }
    },
    // The sound: state ('running', 'suspended', 'paused', 'closed', 'none'), why there is none,
    // rate, frames played, the loudest recent sample (0 to 1), frames the worklet had nothing for.
    audio() { return module && module.audioState ? module.audioState() : { state: 'none', why: 'not started' }; },
  };

  // ---- notes below the screen ----

  let soundNote = null;   // what the page says of the sound, while it says something

  function note(kind, text, detail) {
    const item = document.createElement('li');
    item.className = kind;
    item.textContent = text;
    if (detail) {
      const pre = document.createElement('pre');
      pre.textContent = detail;
      item.appendChild(pre);
    }
    notes.appendChild(item);
    return item;
  }
  function clearNotes() {
    for (const item of [...notes.children]) if (item.className !== 'back') item.remove();
    soundNote = null;
  }
  // One message at a time: a failure replaces what the notes said.
  function fail(text, detail) {
    if (jq.state === 'failed') return;
    jq.state = 'failed';
    jq.why = text;
    clearNotes();
    splash.hidden = true;
    note('error', text, detail);
  }
  class Refusal extends Error {}

  // A link back, when it stays on this site.
  if (params.has('back')) {
    try {
      const back = new URL(params.get('back'), location.href);
      if (back.origin === location.origin) {
        const item = note('back', '');
        const link = document.createElement('a');
        link.href = back.href;
        link.textContent = 'Back to the pages of the issue';
        item.appendChild(link);
      }
    } catch (e) { /* not a URL: no link */ }
  }
  if (params.has('scale')) document.body.classList.add('fixed');

  // ---- where the issue and the script may come from ----

  const origins = new Set([location.origin]);
  const listed = document.querySelector('meta[name="jqreader-origins"]');
  for (const origin of (listed ? listed.content : '').split(/\s+/)) {
    try { if (origin) origins.add(new URL(origin).origin); } catch (e) { /* not an origin */ }
  }
  const shorten = (text) => text.length > 100 ? text.slice(0, 97) + '...' : text;
  function allowed(param, what) {
    const url = new URL(params.get(param), location.href);
    if (!origins.has(url.origin))
      throw new Refusal(what + ' ' + shorten(url.href) + ' is not on this site, and the reader takes ?' + param +
                        '= only from ' + [...origins].join(', ') + '.');
    return url;
  }

  // ---- fetching, with the progress shown ----

  const splash = document.getElementById('splash');
  const progress = { program: { got: 0, total: 0, done: false }, issue: { got: 0, total: 0, files: 0, of: 0, done: false } };
  const loading = document.getElementById('loading');
  const kib = (n) => String(Math.round(n / 1024)).replace(/\B(?=(\d{3})+$)/g, ',') + ' KiB';
  let shownAt = 0;
  function showProgress(now) {
    if (splash.hidden || (!now && performance.now() - shownAt < 100)) return;
    shownAt = performance.now();
    const part = (p, what) => p.done ? what + ': ready' : what + ': ' + kib(p.got) + (p.total > p.got ? ' of ' + kib(p.total) : '');
    const files = progress.issue.of > 1 ? ' (' + progress.issue.files + ' of ' + progress.issue.of + ' files)' : '';
    loading.textContent = 'Loading the reader. ' + part(progress.program, 'The program') + '; ' +
                          part(progress.issue, 'the issue') + files + '.';
  }

  // The response's bytes, counted as they come in.
  async function readCounted(response, count) {
    if (!response.body) {
      const bytes = new Uint8Array(await response.arrayBuffer());
      count(bytes.length);
      return bytes;
    }
    const reader = response.body.getReader(), parts = [];
    let size = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      parts.push(value);
      size += value.length;
      count(value.length);
    }
    const bytes = new Uint8Array(size);
    let at = 0;
    for (const part of parts) { bytes.set(part, at); at += part.length; }
    return bytes;
  }

  async function fetchOk(url, what) {
    let response;
    try {
      response = await fetch(url);
    } catch (e) {
      throw new Error(what + ' ' + shorten(String(url)) + ' cannot be fetched: ' + e.message);
    }
    if (!response.ok)
      throw new Error(what + ' ' + shorten(String(url)) + ' cannot be fetched: ' + response.status + ' ' + response.statusText);
    return response;
  }

  function expect(part, response) {
    const length = Number(response.headers.get('Content-Length'));
    if (length > 0) part.total += length;
  }

  // The program, compiled while it downloads.
  function fetchProgram() {
    const part = progress.program;
    return fetchOk('jqreader.wasm', "The reader's program").then((response) => {
      expect(part, response);
      const count = (n) => { part.got += n; showProgress(); };
      if (!response.body || !WebAssembly.compileStreaming) return readCounted(response, count).then((b) => WebAssembly.compile(b));
      const reader = response.body.getReader();
      const counted = new ReadableStream({
        async pull(controller) {
          const { done, value } = await reader.read();
          if (done) controller.close();
          else { count(value.length); controller.enqueue(value); }
        },
      });
      return WebAssembly.compileStreaming(new Response(counted, { headers: { 'Content-Type': 'application/wasm' } }));
    }).then((compiled) => { part.done = true; showProgress(true); return compiled; });
  }

  // The issue: its folder (with files.txt naming its files, else the archive alone), or the
  // archive's own address. [name, bytes] for each file, fetched a few at a time.
  let issueName = 'issue';
  const fetched = [];   // [address, bytes] of each file read, files.txt too, for the offline cache
  async function fetchIssue() {
    const part = progress.issue;
    const given = params.has('issue') ? allowed('issue', 'The issue') : new URL('issue/', location.href);
    let folder = given, names = ['jq_ruvo.dat'], urls = null;
    // The issue's name, for the tab's title: its folder's, or its archive's when that has a name of
    // its own.
    const segments = given.pathname.split('/').filter((s) => s).map((s) => { try { return decodeURIComponent(s); } catch (e) { return s; } });
    if (/\.dat$/i.test(given.pathname)) {
      urls = [given];
      const file = segments.pop();
      issueName = file.toLowerCase() === 'jq_ruvo.dat' && segments.length ? segments.pop() : file.replace(/\.dat$/i, '');
    } else {
      if (!folder.pathname.endsWith('/')) folder.pathname += '/';
      issueName = segments.length ? segments.pop() : location.host;
      const listed = new URL('files.txt', folder);
      const list = await fetch(listed).catch(() => null);
      if (list && list.ok) {
        const text = await list.text();
        fetched.push([listed.href, new TextEncoder().encode(text)]);
        names = text.split('\n').map((s) => s.trim()).filter((s) => s && !s.startsWith('#'));
        const bad = names.find((s) => s.split('/').some((p) => p === '' || p === '.' || p === '..'));
        if (bad !== undefined) throw new Error('files.txt of the issue names a file outside it: ' + shorten(bad));
      }
      urls = names.map((name) => new URL(name.split('/').map(encodeURIComponent).join('/'), folder));
    }
    part.of = names.length;
    const files = new Array(names.length);
    let next = 0, failed = false;
    async function worker() {
      while (next < names.length && !failed) {
        const k = next++;
        const response = await fetchOk(urls[k].href, names[k] === 'jq_ruvo.dat' ? "The issue's archive" : 'The issue file')
          .catch((e) => { failed = true; throw e; });   // the others fetch no more
        expect(part, response);
        files[k] = [names[k], await readCounted(response, (n) => { part.got += n; showProgress(); })];
        fetched.push([urls[k].href, files[k][1]]);
        part.files++;
      }
    }
    await Promise.all(Array.from({ length: Math.min(FILES_IN_FLIGHT, names.length) }, worker));
    part.done = true;
    showProgress(true);
    return files;
  }

  function writeFiles(FS, files) {
    FS.mkdir('/issue');
    for (const [name, bytes] of files) {
      const parts = name.split('/');
      for (let k = 1; k < parts.length; k++) {
        const dir = '/issue/' + parts.slice(0, k).join('/');
        if (!FS.analyzePath(dir).exists) FS.mkdir(dir);
      }
      FS.writeFile('/issue/' + name, bytes);
    }
    FS.chdir('/issue');   // the reader's current folder: the drive's root
  }

  // ---- the issue's text, in its code page ----

  const CP437 = 'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0';
  let decoder = null;   // the browser's decoder of the issue's code page, when it has one
  function useCodePage(name) {
    const number = /^(?:cp|ibm)?-?(\d+)$/i.exec(name || '437');
    const label = !number ? name : number[1] === '866' ? 'ibm866' : /^(874|125\d)$/.test(number[1]) ? 'windows-' + number[1] : null;
    try { decoder = label ? new TextDecoder(label) : null; } catch (e) { decoder = null; }
  }
  // The host's text: one character per byte of the code page (the page's own decoder, else 437's).
  function decode(text) {
    const bytes = Uint8Array.from(text, (c) => c.charCodeAt(0));
    const out = decoder ? decoder.decode(bytes) : Array.from(bytes, (b) => b < 128 ? String.fromCharCode(b) : CP437[b - 128]).join('');
    return out.replace(/[\u0000-\u001f\u007f-\u009f]/g, '\ufffd');
  }

  // ---- the page being read: address, title, text ----

  const pageTitle = document.getElementById('page-title');
  const pageLines = document.getElementById('page-lines');
  const pageLinks = document.getElementById('page-links');
  let shown = null, target = null, wanted = null;   // the page shown; where the host takes the reader

  // Names as the reader matches them: A to Z whatever their case, other bytes as they are.
  const lower = (name) => name.replace(/[A-Z]/g, (c) => c.toLowerCase());
  const same = (a, b) => !!a && !!b && a.page === b.page && lower(a.document) === lower(b.document);
  const hashOf = (p) => '#' + encodeURIComponent(lower(p.document)) + '/' + p.page;
  function placeOf(hash) {
    const m = /^#([^/]+)\/(\d{1,9})$/.exec(hash);
    if (!m) return null;
    try { return { document: decodeURIComponent(m[1]), page: Number(m[2]) }; } catch (e) { return null; }
  }
  const hostJson = (answer) => JSON.parse(module.UTF8ToString(answer));

  function showText(page) {
    const title = decode(page.title) || decode(shown.document);
    pageTitle.textContent = title + ', page ' + shown.page + ' of ' + page.pages;
    pageLines.replaceChildren(...page.lines.map((line) => {
      const p = document.createElement('p');
      p.textContent = decode(line) || '\u00a0';
      return p;
    }));
    pageLinks.replaceChildren(...page.links.filter((l) => l.x >= 0).map((l) => {
      const item = document.createElement('li');
      const words = decode(l.words);
      let control;
      if (l.page > 0) {
        control = document.createElement('a');
        control.href = hashOf(l);
        control.textContent = words || decode(l.document) + ', page ' + l.page;
      } else {
        control = document.createElement('button');
        control.type = 'button';
        control.textContent = 'Play ' + (words || decode(l.document));
        control.addEventListener('click', () => module._jq_host_click(l.x, l.y));
      }
      item.appendChild(control);
      return item;
    }));
  }

  // Takes the reader to `to` by input; says so when nothing leads there.
  function steer(to) {
    const answer = module.withString(to.document, (name) => module._jq_host_go(name, to.page));
    if (answer === -1) { wanted = to; return; }   // the main screen is not there yet
    if (answer === 1) { target = to; return; }
    target = null;
    note('info', 'This issue has no page ' + to.page + ' of ' + to.document + ' that the reader can show: it stays where it is.');
    if (shown) history.replaceState(null, '', hashOf(shown));
  }

  function placeChanged() {
    const p = hostJson(module._jq_host_place());
    if (!p || !p.main) return;
    const first = !shown;
    shown = { document: p.document, page: p.page, pages: p.pages, title: decode(p.title) };
    jq.place = shown;
    document.title = (shown.title || shown.document) + ' - ' + issueName;
    showText(hostJson(module._jq_host_page()));
    if (first) {
      const to = wanted || placeOf(location.hash);
      wanted = null;
      if (to && !same(to, shown)) return steer(to);
      return history.replaceState(null, '', hashOf(shown));
    }
    if (target) {
      if (same(target, shown) || !p.steering) {   // there, or the way ended elsewhere
        target = null;
        history.replaceState(null, '', hashOf(shown));
      }
      return;
    }
    if (location.hash !== hashOf(shown)) history.pushState(null, '', hashOf(shown));
  }

  // The address changed (Back, Forward, a link of the page's text, the address bar).
  function addressChanged() {
    const to = placeOf(location.hash);
    if (!to || same(to, target)) return;
    if (!shown) { wanted = to; return; }
    if (!same(to, shown)) steer(to);
  }
  window.addEventListener('popstate', addressChanged);
  window.addEventListener('hashchange', addressChanged);

  // ---- touch: a row of the keys the reader uses ----

  const KEYS = [['Escape', 'Esc', 'Esc'], ['Backspace', '\u232b', 'Backspace: back'], ['ArrowLeft', '\u2190', 'Left'],
                ['ArrowUp', '\u2191', 'Up'], ['ArrowDown', '\u2193', 'Down'], ['ArrowRight', '\u2192', 'Right'],
                ['F1', 'F1', 'F1: the first tune'], ['F2', 'F2', 'F2: the second tune'], ['F5', 'F5', 'F5: music off']];
  function showKeys() {
    const row = document.getElementById('keys');
    if (!row.hidden || params.has('scale')) return;
    for (const [key, label, name] of KEYS) {
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = label;
      if (label !== name) button.setAttribute('aria-label', name);
      // On the press, as a key goes down; the focus stays on the screen.
      button.addEventListener('pointerdown', (e) => { e.preventDefault(); if (module && module.typeKey) module.typeKey(key); });
      button.addEventListener('click', (e) => { if (e.detail === 0 && module && module.typeKey) module.typeKey(key); });
      row.appendChild(button);
    }
    row.hidden = false;
  }
  if (matchMedia('(any-pointer: coarse)').matches) showKeys();
  window.addEventListener('pointerdown', (e) => { if (e.pointerType === 'touch') showKeys(); }, true);

  // ---- sound, the end ----

  function sound(state) {
    if (soundNote) soundNote.remove();
    soundNote = null;
    if (jq.state === 'failed' || jq.state === 'ended') return;
    if (state.state === 'suspended')
      soundNote = note('sound', 'The sound starts with your first click or key: the browser holds it back until then.');
    else if (state.state === 'none')
      soundNote = note('sound', 'No sound: ' + state.why + '. The reader runs without it.');
  }

  function ended(status) {
    if (jq.state === 'ended' || jq.state === 'failed') return;
    if (status === 2 || status === 3) {
      fail(status === 2 ? 'The reader could not start: a setting in the address is wrong.'
                        : 'The machine powered off while the reader was running.', jq.messages.join('\n'));
      jq.state = 'ended';
    } else {
      jq.state = 'ended';
      clearNotes();
      note('info', 'The reader has ended' + (status ? ' (status ' + status + ': a part of the issue is missing or damaged)' : '') +
           '. Reload the page to read again.');
    }
    jq.status = status;
  }

  // ---- offline ----

  // The service worker keeps the reader's files, and the issue's as it fetches them; the issue
  // this page has read before the worker was there goes into the worker's cache of issues now.
  function keepOffline() {
    if (!('serviceWorker' in navigator) || !window.caches) return;
    navigator.serviceWorker.register('sw.js').catch(() => {});
    caches.open('jqreader-issues').then((cache) => Promise.all(fetched.map(([url, bytes]) =>
      cache.put(url, new Response(bytes, { headers: { 'Content-Length': String(bytes.length) } })))))
      .catch(() => {});   // no room: read online only
  }

  // ---- the start ----

  function loadScript(src) {
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = src;
      script.onload = resolve;
      script.onerror = () => reject(new Error("The reader's program " + src + ' is missing from this site.'));
      document.head.appendChild(script);
    });
  }

  async function start() {
    if (location.protocol === 'file:')
      return fail('The reader needs a web server: a page opened from a file cannot fetch its program and issue. ' +
                  'In the folder of this page, run this command, then open http://localhost:8000/', 'python3 -m http.server 8000');
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function')
      return fail('This browser cannot run WebAssembly, which the reader is made of.');
    showProgress(true);
    let program, issue, script = null;
    try {
      // All at once: the loader, the program (compiled as it comes), the issue and the script.
      program = fetchProgram();
      issue = fetchIssue();
      if (params.has('script'))
        script = fetchOk(allowed('script', 'The script').href, 'The script').then((r) => r.arrayBuffer()).then((b) => new Uint8Array(b));
      [program, issue, script] = await Promise.all([program, issue, script, loadScript('jqreader.js')]);
    } catch (e) {
      return fail(e.message);
    }
    const env = {};
    for (const [param, variable] of Object.entries(settings))
      if (params.has(param)) env[variable] = params.get(param);
    if (script) env.JQ_SCRIPT = '/script.txt';
    loading.textContent = 'Starting the reader.';
    try {
      await createReader({
        canvas,
        arguments: params.has('nointro') ? ['nointro'] : [],   // the program's, as callMain takes them
        instantiateWasm(imports, done) {
          WebAssembly.instantiate(program, imports).then((instance) => done(instance, program),
                                                         (e) => fail('The reader could not be loaded.', String(e.message || e)));
          return {};
        },
        preRun: [(m) => {
          module = m;   // before main runs: the reader's first frames come before createReader resolves
          writeFiles(m.FS, issue);
          if (script) m.FS.writeFile('/script.txt', script);
          Object.assign(m.ENV, env);
          jq.state = 'running';
        }],
        // The module's set-up and the program's start in tasks of their own, each short.
        noInitialRun: true,
        onRuntimeInitialized() {
          module.withString('/issue', (folder) => module._jq_host_start(folder));
          useCodePage(hostJson(module._jq_host_place()).codepage);
          setTimeout(() => module.callMain(module.arguments), 0);
        },
        print: (line) => { jq.console += line + '\n'; console.log(line); },
        printErr: (line) => { jq.messages.push(line); console.warn(line); },
        onFrame: () => {
          if (jq.frames++ === 0) {
            splash.hidden = true;
            if (params.has('nosetup')) { module.typeKey('Enter'); module.typeKey('Enter'); }
            keepOffline();
          }
          try { if (jq.onframe) jq.onframe(); } catch (e) { console.error(e); }   // never the reader's fault
        },
        onPlace: placeChanged,
        onTap: () => module._jq_host_tap() === 1,
        onTouchEnd: () => module._jq_host_rest(),
        onEnd: ended,
        onExit: ended,
        onAudio: sound,
        onAbort: (what) => fail('The reader stopped with an error.', String(what)),
      });
    } catch (e) {
      if (jq.state !== 'failed') fail('The reader could not be loaded.', String(e && e.message || e));
    }
  }
  // Once the page is painted (its splash says what is coming), everything is fetched at once: at
  // its first paint, or at once in a hidden tab, which paints nothing, or in a browser that does
  // not say when it paints.
  let begun = false;
  const begin = () => { if (!begun) { begun = true; start(); } };
  try {
    if (document.visibilityState === 'hidden' || performance.getEntriesByType('paint').length) throw new Error('now');
    new PerformanceObserver((list, observer) => { observer.disconnect(); setTimeout(begin, 0); }).observe({ type: 'paint' });
    setTimeout(begin, 1000);   // at the latest
  } catch (e) {
    setTimeout(begin, 0);
  }
})();
