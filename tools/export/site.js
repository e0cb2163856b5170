// SPDX-License-Identifier: GPL-2.0-or-later
// The web edition's script. The pages work without it; with it:
// - the page picture is sized by whole device pixels where they fill the room, else magnified by
//   whole pixels and smoothed down to it;
// - on a web server, pages are fetched and swapped in, so that the music plays on;
// - Back goes where the reader's Back would: to the page the last link left;
// - the arrow keys turn pages, Backspace goes back;
// - the search box finds words across the issue (Pagefind), and marks them on the page found;
//   in a library of issues, across all of them, the results grouped by issue.
(function () {
  'use strict';
  var body = document.body;
  var served = /^https?:$/.test(location.protocol);
  var stackKey = 'jq-back:' + (body.dataset.issue || '');
  var results = document.getElementById('results');

  function stack() {
    try { return JSON.parse(sessionStorage.getItem(stackKey)) || []; } catch (e) { return []; }
  }
  function keep(s) {
    try { sessionStorage.setItem(stackKey, JSON.stringify(s.slice(-100))); } catch (e) { /* no storage */ }
  }

  // ---- the picture ----
  function scale() {
    var screen = document.querySelector('.screen');
    var img = screen && screen.querySelector('img');
    if (!img) return;
    if (!img.complete) { img.addEventListener('load', scale, { once: true }); return; }
    var canvas = screen.querySelector('canvas');
    var ratio = window.devicePixelRatio || 1;
    var style = getComputedStyle(screen.parentNode);
    var room = screen.parentNode.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    // As wide as the text's column, and as high as the window below the picture's top (not
    // less than half of it): the whole panel in view.
    var top = screen.getBoundingClientRect().top + window.scrollY;
    var high = Math.max(window.innerHeight - top - 8, window.innerHeight / 2);
    var fit = Math.min(room * ratio / 640, high * ratio / 480);
    var whole = Math.floor(fit);
    var sharp = whole >= 1 && whole >= 0.8 * fit;
    var size = (sharp ? whole : fit) * 640 / ratio;
    screen.style.width = Math.floor(size) + 'px';
    img.classList.toggle('smooth', !sharp && fit < 1);
    if (sharp || fit < 1) { if (canvas) canvas.remove(); return; }
    var times = Math.ceil(fit);
    if (!canvas) {
      canvas = document.createElement('canvas');
      canvas.setAttribute('aria-hidden', 'true');
      img.after(canvas);
    }
    if (canvas.width !== 640 * times) {
      canvas.width = 640 * times;
      canvas.height = 480 * times;
      var context = canvas.getContext('2d');
      context.imageSmoothingEnabled = false;
      context.drawImage(img, 0, 0, canvas.width, canvas.height);
    }
  }

  // ---- the words a search found ----
  function mark() {
    var terms = (new URLSearchParams(location.search).get('highlight') || '').split(/\s+/).filter(Boolean);
    var text = document.querySelector('.text');
    if (!terms.length || !text) return;
    var pattern = new RegExp(terms.map(function (t) { return t.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'); }).join('|'), 'giu');
    var walker = document.createTreeWalker(text, NodeFilter.SHOW_TEXT);
    var nodes = [];
    while (walker.nextNode()) nodes.push(walker.currentNode);
    var first = null;
    nodes.forEach(function (node) {
      var s = node.nodeValue, at = 0, found, parts = [];
      pattern.lastIndex = 0;
      while ((found = pattern.exec(s)) && found[0]) {
        parts.push(document.createTextNode(s.slice(at, found.index)));
        var m = document.createElement('mark');
        m.textContent = found[0];
        parts.push(m);
        first = first || m;
        at = found.index + found[0].length;
      }
      if (!parts.length) return;
      parts.push(document.createTextNode(s.slice(at)));
      node.replaceWith.apply(node, parts);
    });
    if (first) first.scrollIntoView({ block: 'center' });
  }

  // ---- Back, as the reader's: the pages links left, newest last ----
  function showBack() {
    var back = document.querySelector('a[data-back]');
    if (!back) return;
    var s = stack();
    if (s.length) { back.href = s[s.length - 1]; back.hidden = false; }
    else if (!back.getAttribute('href')) back.hidden = true;
  }

  // ---- music ----
  var player = document.getElementById('player');
  var audio = player && player.querySelector('audio');
  function play(src, name) {
    if (!audio) return;
    if (audio.src !== src) audio.src = src;
    player.querySelector('.tune-name').textContent = name;
    player.hidden = false;
    audio.play().catch(function () { /* the browser waits for a gesture */ });
  }
  // A page's own player hands its tune to the one that stays.
  document.addEventListener('play', function (e) {
    var t = e.target;
    if (!audio || t === audio || t.tagName !== 'AUDIO') return;
    t.pause();
    play(t.currentSrc || t.src, t.dataset.tune || '');
  }, true);

  // ---- pages ----
  function init() {
    scale();
    mark();
    showBack();
  }

  function swap(url, push) {
    return fetch(url).then(function (response) {
      if (!response.ok) throw new Error(response.status);
      return response.text();
    }).then(function (html) {
      var page = new DOMParser().parseFromString(html, 'text/html');
      if (page.body.dataset.issue !== body.dataset.issue || !page.querySelector('main')) throw new Error('another site');
      document.querySelector('main').replaceWith(document.adoptNode(page.querySelector('main')));
      var nav = document.querySelector('.bar nav'), next = page.querySelector('.bar nav');
      if (nav && next) nav.replaceWith(document.adoptNode(next));
      document.title = page.title;
      document.documentElement.lang = page.documentElement.lang;
      ['prev', 'next'].forEach(function (k) { body.dataset[k] = page.body.dataset[k] || ''; });
      if (push) history.pushState({ page: url }, '', url);
      if (results) results.hidden = true;
      var hash = new URL(url).hash;
      var target = hash && document.getElementById(decodeURIComponent(hash.slice(1)));
      if (target) target.scrollIntoView(); else window.scrollTo(0, 0);
      init();
      var heading = document.querySelector('main h1');
      if (heading) { heading.tabIndex = -1; heading.focus({ preventScroll: true }); }
    });
  }

  // kind: 'turn' (Previous, Next), 'back' (Back) or 'link' (anything else).
  function go(url, kind) {
    var s = stack();
    if (kind === 'back') s.pop();
    else if (kind === 'link') s.push(location.href.replace(/#.*$/, ''));
    keep(s);
    if (!served) { location.href = url; return; }
    swap(url, true).catch(function () { location.href = url; });
  }

  document.addEventListener('click', function (e) {
    if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.ctrlKey || e.shiftKey || e.altKey) return;
    var a = e.target.closest && e.target.closest('a');
    if (!a) return;
    if (a.hasAttribute('data-audio') && audio) { e.preventDefault(); play(a.href, a.dataset.tune || ''); return; }
    if (a.hasAttribute('data-silence')) { e.preventDefault(); if (audio) audio.pause(); return; }
    if (!a.href || a.target || a.hasAttribute('download')) return;
    var url = new URL(a.href, location.href);
    if (url.origin !== location.origin || !/\.html$/.test(url.pathname)) return;
    e.preventDefault();
    go(url.href, a.hasAttribute('data-back') ? 'back' : a.hasAttribute('data-turn') ? 'turn' : 'link');
  });

  window.addEventListener('popstate', function () {
    swap(location.href, false).catch(function () { location.reload(); });
  });

  document.addEventListener('keydown', function (e) {
    if (e.defaultPrevented || e.ctrlKey || e.altKey || e.metaKey) return;
    var t = e.target;
    if (t && (t.isContentEditable || /^(INPUT|TEXTAREA|SELECT|AUDIO)$/.test(t.tagName))) return;
    var to = e.key === 'ArrowLeft' ? body.dataset.prev : e.key === 'ArrowRight' ? body.dataset.next : '';
    if (to) { e.preventDefault(); go(new URL(to, location.href).href, 'turn'); return; }
    var back = document.querySelector('a[data-back]');
    if (e.key === 'Backspace' && back && !back.hidden && back.href) { e.preventDefault(); go(back.href, 'back'); }
  });

  var resizing = 0;
  window.addEventListener('resize', function () { clearTimeout(resizing); resizing = setTimeout(scale, 100); });

  // ---- search ----
  var form = document.querySelector('form.search');
  var bundle = body.dataset.search;
  if (form && results && bundle && served) {
    form.hidden = false;
    var input = form.querySelector('input');
    var engine = null, asked = 0;
    // One Pagefind bundle: the issue's. A list of bundles (a .json file): a library's, one bundle
    // per language, each searched with its own language's rules; the best results of all.
    var one = function (at) {
      return import(new URL('pagefind.js', at).href).then(function (pagefind) {
        pagefind.options({ baseUrl: new URL('../', at).pathname });
        return function (query) {
          return pagefind.search(query).then(function (found) {
            return Promise.all(found.results.slice(0, 10).map(function (r) { return r.data(); }));
          });
        };
      });
    };
    var many = function (list) {
      return fetch(list).then(function (response) {
        if (!response.ok) throw new Error(response.status);
        return response.json();
      }).then(function (bundles) {
        // Each bundle's own pagefind.js: a module holds one WebAssembly search, of one language.
        var base = new URL('../', list).pathname;
        return Promise.all(bundles.map(function (b) {
          return import(new URL('pagefind.js', new URL(b, list)).href).then(function (pagefind) {
            pagefind.options({ baseUrl: base });
            return pagefind;
          });
        })).then(function (each) {
          return function (query) {
            return Promise.all(each.map(function (p) { return p.search(query); })).then(function (found) {
              var all = [].concat.apply([], found.map(function (f) { return f.results; }));
              all.sort(function (a, b) { return b.score - a.score; });
              return Promise.all(all.slice(0, 20).map(function (r) { return r.data(); }));
            });
          };
        });
      });
    };
    var load = function () {
      if (!engine) {
        var at = new URL(bundle, document.baseURI);
        engine = /\.json$/.test(at.pathname) ? many(at) : one(at);
      }
      return engine;
    };
    // A result's entry: the page's title, linked to the page with the words marked, and its words.
    var entry = function (page, query) {
      var item = document.createElement('li');
      var link = document.createElement('a');
      var url = new URL(page.url, location.href);
      url.searchParams.set('highlight', query.trim());
      link.href = url.href;
      link.textContent = (page.meta && page.meta.title) || page.url;
      var excerpt = document.createElement('p');
      excerpt.innerHTML = page.excerpt;
      item.appendChild(link);
      item.appendChild(excerpt);
      return item;
    };
    var show = function (query) {
      var n = ++asked;
      if (!query.trim()) { results.hidden = true; results.innerHTML = ''; return; }
      load().then(function (find) { return find(query); }).then(function (pages) {
        if (n !== asked) return;
        results.innerHTML = '';
        var status = document.createElement('p');
        status.setAttribute('role', 'status');
        status.textContent = pages.length ? results.dataset.found + ': ' + pages.length : results.dataset.none;
        results.appendChild(status);
        // Pages of many issues: a list per issue (its folder), in the order of each's best page.
        var groups = [];
        pages.forEach(function (page) {
          var folder = new URL(page.url, location.href).pathname.replace(/[^/]*$/, '');
          var group = groups.find(function (g) { return g.folder === folder; });
          if (!group) groups.push(group = { folder: folder, name: page.meta && page.meta.issue, pages: [] });
          group.pages.push(page);
        });
        if (groups.some(function (g) { return g.name; })) {
          groups.forEach(function (g) {
            var section = document.createElement('section');
            var heading = document.createElement('h2');
            heading.textContent = g.name || g.folder;
            var list = document.createElement('ol');
            g.pages.forEach(function (page) { list.appendChild(entry(page, query)); });
            section.appendChild(heading);
            section.appendChild(list);
            results.appendChild(section);
          });
          results.hidden = false;
          return;
        }
        var list = document.createElement('ol');
        pages.forEach(function (page) { list.appendChild(entry(page, query)); });
        results.appendChild(list);
        results.hidden = false;
      }).catch(function () { /* no index on this host */ });
    };
    var typing = 0;
    input.addEventListener('focus', load, { once: true });
    input.addEventListener('input', function () { clearTimeout(typing); typing = setTimeout(function () { show(input.value); }, 200); });
    input.addEventListener('keydown', function (e) { if (e.key === 'Escape') { input.value = ''; show(''); } });
    form.addEventListener('submit', function (e) { e.preventDefault(); show(input.value); });
  }

  history.replaceState({ page: location.href }, '');
  init();
})();
