// A plain static server for the browser build's folder: serve.js FOLDER [PORT]. No headers
// beyond the type (the page must work from any static server, so no isolation headers). Only
// files inside the folder are served. Prints the address once it listens (port 0: any free one).
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.png': 'image/png', '.json': 'application/json',
  '.webmanifest': 'application/manifest+json', '.css': 'text/css',
};

function serve(root, port, onListening) {
  const base = path.resolve(root);
  const server = http.createServer((req, res) => {
    let name;
    try {
      name = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
    } catch (err) {
      res.writeHead(400).end();
      return;
    }
    if (name.endsWith('/')) name += 'index.html';
    const file = path.resolve(base, '.' + name);
    if (file !== base && !file.startsWith(base + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    fs.stat(file, (err, st) => {
      if (err || !st.isFile()) {
        res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
        return;
      }
      res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
        'Content-Length': st.size, 'Cache-Control': 'no-cache' });
      if (req.method === 'HEAD') res.end();
      else fs.createReadStream(file).pipe(res);
    });
  });
  server.listen(port, '127.0.0.1', () => onListening(server, 'http://127.0.0.1:' + server.address().port + '/'));
  return server;
}

module.exports = { serve };

if (require.main === module) {
  const root = process.argv[2];
  const port = Number(process.argv[3] || 8030);
  if (!root || !fs.existsSync(path.join(root, 'index.html'))) {
    console.error('serve.js: no index.html in ' + root + ' (build it with scripts/web.sh)');
    process.exit(2);
  }
  serve(root, port, (server, address) => console.log('Kalto is served at ' + address + ' (Ctrl+C ends)'));
}
