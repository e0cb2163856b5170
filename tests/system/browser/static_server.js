// SPDX-License-Identifier: GPL-2.0-or-later
// A static web server of node's own for the browser checks: the files of one folder, on
// 127.0.0.1 at a free port, with byte ranges (audio streams and seeks).
//
//   const server = await serve(folder);   // server.url: 'http://127.0.0.1:PORT/'
//   server.close();
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');

const types = { '.html': 'text/html; charset=utf-8', '.css': 'text/css', '.js': 'text/javascript', '.json': 'application/json',
  '.png': 'image/png', '.ogg': 'audio/ogg', '.wasm': 'application/wasm', '.xml': 'application/xml', '.txt': 'text/plain' };

function serve(folder) {
  const root = path.resolve(folder);
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://localhost');
    const file = path.join(root, decodeURIComponent(url.pathname));
    if (!file.startsWith(root) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404, { 'Content-Type': 'text/plain' });
      response.end('not found');
      return;
    }
    const bytes = fs.readFileSync(file);
    const type = types[path.extname(file)] || 'application/octet-stream';
    const range = /bytes=(\d*)-(\d*)/.exec(request.headers.range || '');
    if (range) {
      const start = Number(range[1] || 0), end = range[2] ? Math.min(Number(range[2]), bytes.length - 1) : bytes.length - 1;
      response.writeHead(206, { 'Content-Type': type, 'Content-Range': `bytes ${start}-${end}/${bytes.length}`, 'Accept-Ranges': 'bytes' });
      response.end(bytes.subarray(start, end + 1));
      return;
    }
    response.writeHead(200, { 'Content-Type': type, 'Accept-Ranges': 'bytes' });
    response.end(bytes);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
    server.url = `http://127.0.0.1:${server.address().port}/`;
    resolve(server);
  }));
}

module.exports = { serve };
