// SPDX-License-Identifier: GPL-2.0-or-later
// The reader's page: the address's parameters become the machine's settings and the reader's
// arguments, the issue is fetched and put on the machine's drive, and the reader starts. What
// goes wrong is said in words below the screen. window.jqreader serves scripts and tests.
//
//   ?nointro            the reader's "nointro" argument
//   ?scale=N            N page pixels per screen pixel, the screen at the top-left corner
//   ?script=URL         an input script (its shot and screen files: jqreader.file(PATH))
//   ?vbe= ?clock= ?mouse= ?codepage=   the machine's JQ_VBE, JQ_CLOCK, JQ_MOUSE and JQ_CODEPAGE
//   ?issue=URL          the issue's folder (default issue/): jq_ruvo.dat, and files.txt, when
//                       there, naming its files (the archive, data/...), one a line
//   ?back=URL           a link back (to the issue's pages, say), on this site only
'use strict';
(function () {
  const params = new URLSearchParams(location.search);
  const canvas = document.getElementById('screen');
  const notes = document.getElementById('notes');
  const settings = { scale: 'JQ_SCALE', vbe: 'JQ_VBE', clock: 'JQ_CLOCK', mouse: 'JQ_MOUSE', codepage: 'JQ_CODEPAGE' };
  let module = null;

  const jq = window.jqreader = {
    state: 'loading',    // then 'running', 'ended' or 'failed'
    status: null,        // the reader's exit status once it has ended
    why: '',             // what went wrong, when it failed
    frames: 0,           // canvas updates
    console: '',         // what the reader printed
    messages: [],        // the machine's lines on standard error
    onframe: null,       // called after each canvas update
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
    // The sound: state ('running', 'suspended', 'closed', 'none'), why there is none, rate,
    // frames played, the loudest recent sample (0 to 1), frames the worklet had nothing for.
    audio() { return module ? module.audioState() : { state: 'none', why: 'not started' }; },
  };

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
  function fail(text, detail) {
    jq.state = 'failed';
    jq.why = text;
    note('error', text, detail);
  }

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

  async function fetchBytes(url, what) {
    let response;
    try {
      response = await fetch(url);
    } catch (e) {
      throw new Error(what + ' ' + url + ' cannot be fetched: ' + e.message);
    }
    if (!response.ok) throw new Error(what + ' ' + url + ' cannot be fetched: ' + response.status + ' ' + response.statusText);
    return new Uint8Array(await response.arrayBuffer());
  }

  // The issue's files as [name, bytes]: those files.txt names, else the archive alone.
  async function fetchIssue() {
    const folder = new URL(params.get('issue') || 'issue/', location.href);
    if (!folder.pathname.endsWith('/')) folder.pathname += '/';
    let names = ['jq_ruvo.dat'];
    const list = await fetch(new URL('files.txt', folder)).catch(() => null);
    if (list && list.ok) {
      names = (await list.text()).split('\n').map((s) => s.trim()).filter((s) => s && !s.startsWith('#'));
      const bad = names.find((s) => s.split('/').some((part) => part === '' || part === '.' || part === '..'));
      if (bad !== undefined) throw new Error('files.txt of the issue names a file outside it: ' + bad);
    }
    return Promise.all(names.map(async (name) => {
      const url = new URL(name.split('/').map(encodeURIComponent).join('/'), folder).href;
      return [name, await fetchBytes(url, name === 'jq_ruvo.dat' ? "The issue's archive" : 'The issue file')];
    }));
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

  let soundNote = null;
  function sound(state) {
    if (soundNote) soundNote.remove();
    soundNote = null;
    if (state.state === 'suspended')
      soundNote = note('sound', 'The sound starts with your first click or key: the browser holds it back until then.');
    else if (state.state === 'none')
      soundNote = note('sound', 'No sound: ' + state.why + '. The reader runs without it.');
  }

  function ended(status) {
    if (jq.state === 'ended') return;
    jq.state = 'ended';
    jq.status = status;
    if (status === 2 || status === 3) {
      note('error', status === 2 ? 'The reader could not start: a setting in the address is wrong.'
                                 : 'The machine powered off while the reader was running.', jq.messages.join('\n'));
    } else {
      note('info', 'The reader has ended' + (status ? ' (status ' + status + ': a part of the issue is missing or damaged)' : '') +
           '. Reload the page to read again.');
    }
  }

  async function start() {
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function')
      return fail('This browser cannot run WebAssembly, which the reader is made of.');
    const loaded = new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = 'jqreader.js';
      script.onload = resolve;
      script.onerror = () => reject(new Error("The reader's program jqreader.js is missing from this site."));
      document.head.appendChild(script);
    });
    const issue = fetchIssue();
    const script = params.has('script') ? fetchBytes(new URL(params.get('script'), location.href).href, 'The script') : null;
    const env = {};
    for (const [param, variable] of Object.entries(settings))
      if (params.has(param)) env[variable] = params.get(param);
    let files, scriptBytes = null;
    try {
      await loaded;
      files = await issue;
      if (script) scriptBytes = await script;
    } catch (e) {
      return fail(e.message);
    }
    if (scriptBytes) env.JQ_SCRIPT = '/script.txt';
    try {
      await createReader({
        canvas,
        arguments: params.has('nointro') ? ['nointro'] : [],
        preRun: [(m) => {
          module = m;   // before main runs: the reader's first frames come before createReader resolves
          writeFiles(m.FS, files);
          if (scriptBytes) m.FS.writeFile('/script.txt', scriptBytes);
          Object.assign(m.ENV, env);
          jq.state = 'running';
        }],
        print: (line) => { jq.console += line + '\n'; console.log(line); },
        printErr: (line) => { jq.messages.push(line); console.warn(line); },
        onFrame: () => {
          jq.frames++;
          try { if (jq.onframe) jq.onframe(); } catch (e) { console.error(e); }   // never the reader's fault
        },
        onEnd: ended,
        onExit: ended,
        onAudio: sound,
        onAbort: (what) => fail('The reader stopped with an error.', String(what)),
      });
    } catch (e) {
      if (jq.state !== 'failed') fail('The reader could not be loaded.', String(e && e.message || e));
    }
  }
  start();
})();
