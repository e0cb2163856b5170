// SPDX-License-Identifier: GPL-2.0-or-later
// The reader's service worker: the reader's own files come from a cache named after this build,
// so that a new build replaces them all at once, and work without a network; an issue's files
// come from the network and are kept for when there is none, so that an issue read once can be
// read again offline.
'use strict';
const BUILD = '@BUILD@';
const READER = 'jqreader-' + BUILD;
const ISSUES = 'jqreader-issues';   // page.js puts the issue it read first here too
const FILES = ['index.html', 'page.js', 'jqreader.js', 'jqreader.wasm', 'manifest.webmanifest',
               'icon.svg', 'icon-192.png', 'icon-512.png'];
const scope = self.registration.scope;
const own = new Set(FILES.map((name) => new URL(name, scope).href));

self.addEventListener('install', (event) => {
  // Revalidated, so that no file of an older build comes from the browser's HTTP cache.
  event.waitUntil(caches.open(READER)
    .then((cache) => cache.addAll(FILES.map((name) => new Request(name, { cache: 'no-cache' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith('jqreader-') && n !== READER && n !== ISSUES)
                                      .map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== location.origin) return;
  const bare = url.origin + url.pathname;
  const page = request.mode === 'navigate' && (bare === scope || bare === scope + 'index.html');
  if (page || own.has(bare)) {
    // This build's file, whatever the address's query.
    event.respondWith(caches.open(READER)
      .then((cache) => cache.match(page ? scope + 'index.html' : bare))
      .then((hit) => hit || fetch(request)));
  } else if (!request.headers.has('range')) {
    event.respondWith(fetch(request).then((response) => {
      if (response.ok) {
        const copy = response.clone();
        event.waitUntil(caches.open(ISSUES).then((cache) => cache.put(request, copy)));
      }
      return response;
    }, () => caches.open(ISSUES).then((cache) => cache.match(request)).then((hit) => hit || Response.error())));
  }
});
