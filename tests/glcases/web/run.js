// Draws the GL case table in headless Chromium (WebGL through SwiftShader) and writes its lines.
// node run.js DIR OUT: DIR holds index.html and the table's .js and .wasm.
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');

const root = path.resolve(__dirname, '../../..');
const puppeteer = require(path.join(root, 'tests/web/node_modules/puppeteer-core'));
const [dir, out] = process.argv.slice(2);
const types = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm'};

const server = http.createServer((req, res) => {
  const name = path.basename(decodeURIComponent(req.url.split('?')[0])) || 'index.html';
  const file = path.join(dir, name);
  if (!types[path.extname(name)] || !fs.existsSync(file)) {
    res.writeHead(404);
    res.end();
    return;
  }
  res.writeHead(200, {'Content-Type': types[path.extname(name)]});
  fs.createReadStream(file).pipe(res);
});

async function main() {
  await new Promise(resolve => server.listen(0, '127.0.0.1', resolve));
  const args = ['--headless', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'];
  if (process.getuid && process.getuid() === 0)
    args.push('--no-sandbox');
  const browser = await puppeteer.launch({executablePath: '/usr/bin/chromium', headless: true, args});
  const errors = [];
  try {
    const page = await browser.newPage();
    page.on('pageerror', e => errors.push(String(e)));
    page.on('console', m => { if (m.type() === 'error') errors.push(m.text()); });
    await page.goto(`http://127.0.0.1:${server.address().port}/index.html`);
    await page.waitForFunction('window.glcaseDone', {timeout: 60000});
    const info = await page.evaluate(() => {
      const gl = document.createElement('canvas').getContext('webgl');
      const d = gl && gl.getExtension('WEBGL_debug_renderer_info');
      return d ? gl.getParameter(d.UNMASKED_RENDERER_WEBGL) : 'unknown';
    });
    const lines = await page.evaluate(() => window.glcaseLines);
    fs.writeFileSync(out, lines.join('\n') + '\n');
    console.log(`glcases: ${lines.length} cases drawn in Chromium (${info})`);
  } finally {
    await browser.close();
    server.close();
  }
  if (errors.length) {
    console.error('glcases: the page reported errors:\n' + errors.join('\n'));
    process.exit(1);
  }
}

main().catch(e => {
  console.error('glcases: ' + (e && e.stack || e));
  process.exit(1);
});
