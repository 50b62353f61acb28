// Puts the page together as one file: the HTML, its style and script, and
// the worker's source (fflate's zip writer, the Emscripten module with its
// WebAssembly inline, and web/worker.js) as an inert script the page starts
// its workers from. The Content-Security-Policy allows the page's own
// script and style by their hashes, workers from blob: URLs, WebAssembly,
// and nothing else: no request of any kind.
//
//   node assemble-page.js WEB_FOLDER MODULE.js OUTPUT.html VERSION
'use strict';
const fs = require('fs');
const path = require('path');
const crypto = require('crypto');

const [web, modulePath, output, version] = process.argv.slice(2);
const read = (name) => fs.readFileSync(path.join(web, name), 'utf8');
const fflate = fs.readFileSync(path.join(web, 'node_modules', 'fflate', 'umd', 'index.js'), 'utf8');
const hash = (text) => "'sha256-" + crypto.createHash('sha256').update(text, 'utf8').digest('base64') + "'";

const style = read('page.css');
const script = read('page.js');
const worker = [fflate, fs.readFileSync(modulePath, 'utf8'), read('worker.js')].join('\n;\n');
for (const [name, text] of [['the worker', worker], ['the script', script], ['the style', style]]) {
  if (/<\/(script|style)/i.test(text)) throw new Error(name + ' holds a closing tag and cannot be inlined');
}
const csp = [
  "default-src 'none'",
  `script-src ${hash(script)} 'wasm-unsafe-eval'`,
  `style-src ${hash(style)}`,
  'worker-src blob:',
  'img-src data:',
  "connect-src 'none'",
  "form-action 'none'",
  "base-uri 'none'",
].join('; ');
// Each part goes in whole: a function as replacement takes no $ patterns.
const page = read('page.html')
  .replace('@CSP@', () => csp)
  .replace('@VERSION@', () => version)
  .replace('@STYLE@', () => style)
  .replace('@WORKER@', () => worker)
  .replace('@SCRIPT@', () => script);
fs.writeFileSync(output + '.new', page);
fs.renameSync(output + '.new', output);
