// The offline page against the tool: the time to pack the corpus in the
// page (headless Chromium, from pressing Make to the download) against
// `quorvex pack -j 1` on the same files, the same bytes out; then the
// page's peak memory while it packs a large generated file at normal (the
// resident memory of the page's renderer, where the page and its worker
// run; of all renderers, Chromium's spare one beside it; and of all its
// processes together), sampled as it goes.
//
//   node bench/page_bench.mjs PAGE QUORVEX CORPUS_DIR WORK_DIR [LARGE_MB]
// (make bench runs it; LARGE_MB defaults to 1024, 0 leaves the large file
// out; it lives in WORK_DIR only while it is packed)
import fs from 'node:fs';
import path from 'node:path';
import { spawnSync } from 'node:child_process';

const [page, quorvex, corpus, work, largeMb = '1024'] = process.argv.slice(2);
const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '..');
const { launchChromium } = await import(path.join(root, 'web', 'page_driver.mjs'));
const fixed = '2024-05-01T12:00:00Z';

async function makeInPage(browser, files, out) {
  const context = await browser.newContext({ acceptDownloads: true });
  const tab = await context.newPage();
  await tab.goto('file://' + path.resolve(page));
  await tab.setInputFiles('#make-files', files);
  await tab.check('#make-times-fixed');
  await tab.fill('#make-time', fixed.replace(/:00Z$/, ''));
  const download = tab.waitForEvent('download', { timeout: 0 });
  const start = performance.now();
  const cpuBefore = cpuSeconds(process.pid);
  await tab.click('#make-go');
  const got = await download;
  const seconds = (performance.now() - start) / 1000;
  const cpu = cpuSeconds(process.pid) - cpuBefore;
  await got.saveAs(out);
  await context.close();
  return { seconds, cpu };
}

// The processor time of the processes below this one, in seconds: the
// machine may be busy with other work, which wall time would count.
function cpuSeconds(root) {
  let total = 0;
  for (const [pid, stat] of processesBelow(root)) {
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    total += (Number(fields[11]) + Number(fields[12])) / 100;
  }
  return total;
}

function processesBelow(root) {
  const stats = new Map();
  for (const pid of fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try { stats.set(pid, fs.readFileSync(`/proc/${pid}/stat`, 'utf8')); } catch { /* gone */ }
  }
  const parentOf = (stat) => stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1];
  const below = (pid) => {
    for (let p = pid; p && p !== '0' && stats.has(p); p = parentOf(stats.get(p))) if (p === String(root)) return true;
    return false;
  };
  return Array.from(stats).filter(([pid]) => pid !== String(root) && below(pid));
}

function toolSeconds(files, out) {
  const start = performance.now();
  const timed = spawnSync('/usr/bin/time', ['-f', '%U %S', quorvex, 'pack', '-q', '-j', '1', '-o', out, '--time-source',
                         'fixed=' + fixed, '-C', path.dirname(files[0]), ...files.map((f) => path.basename(f))],
                         { encoding: 'utf8' }).stderr;
  const seconds = (performance.now() - start) / 1000;
  const [user, system] = timed.trim().split('\n').pop().split(' ').map(Number);
  return { seconds, cpu: user + system };
}

// Resident kilobytes of Chromium's processes now (those below this one):
// the page's renderer (the largest: the other is the spare one Chromium
// keeps ready, of some 75 MB), all renderers, and all.
function residentKb(root) {
  let page = 0;
  let renderer = 0;
  let total = 0;
  for (const [pid] of processesBelow(root)) {
    try {
      const rss = Number(/VmRSS:\s+(\d+)/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
      total += rss;
      // The page's renderer, not the one of Chromium's own user interface.
      const command = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      if (command.includes('--type=renderer') && !command.includes('--top-chrome-webui')) {
        renderer += rss;
        page = Math.max(page, rss);
      }
    } catch { /* gone */ }
  }
  return { page, renderer, total };
}

const browser = await launchChromium();
fs.rmSync(work, { recursive: true, force: true });
fs.mkdirSync(path.join(work, 'in'), { recursive: true });
const files = fs.readdirSync(corpus).filter((n) => !n.endsWith('.md')).sort().map((n) => {
  fs.copyFileSync(path.join(corpus, n), path.join(work, 'in', n));
  return path.join(work, 'in', n);
});
const bytes = files.reduce((sum, f) => sum + fs.statSync(f).size, 0);
const pageTimes = [];
const toolTimes = [];
for (let run = 0; run < 3; ++run) {
  pageTimes.push(await makeInPage(browser, files, path.join(work, 'page.exe')));
  toolTimes.push(toolSeconds(files, path.join(work, 'tool.exe')));
}
const same = fs.readFileSync(path.join(work, 'page.exe')).equals(fs.readFileSync(path.join(work, 'tool.exe')));
const best = (times, key) => Math.min(...times.map((t) => t[key])).toFixed(2);
console.log(`corpus (${files.length} files, ${bytes} bytes) at normal, best of 3: page ${best(pageTimes, 'seconds')} s ` +
            `(processor ${best(pageTimes, 'cpu')} s), quorvex pack -j 1 ${best(toolTimes, 'seconds')} s (processor ` +
            `${best(toolTimes, 'cpu')} s); the same bytes: ${same}; load average ${fs.readFileSync('/proc/loadavg', 'utf8').split(' ')[0]}`);

if (Number(largeMb) === 0) {
  await browser.close();
  process.exit(0);
}

// The large file: text-like lines with numbers, so that it packs at a rate
// and to a size like a real one.
const large = path.join(work, 'large', 'large.txt');
fs.mkdirSync(path.dirname(large), { recursive: true });
const largeBytes = Number(largeMb) * 1048576;
const out = fs.openSync(large, 'w');
const words = ['archive', 'block', 'stream', 'folder', 'name', 'quorvex', 'extract', 'window', 'data', 'time'];
let seed = 12345;
const piece = Buffer.alloc(1 << 20);
for (let written = 0; written < largeBytes; written += piece.length) {
  let at = 0;
  while (at < piece.length) {
    seed = (seed * 1103515245 + 12345) >>> 0;
    const word = words[seed % 10] + ' ' + ((seed >>> 8) % 100000) + (seed % 7 === 0 ? '\n' : ' ');
    at += piece.write(word, at);
  }
  fs.writeSync(out, piece);
}
fs.closeSync(out);
const peak = { page: 0, renderer: 0, total: 0 };
const sampler = setInterval(() => {
  const now = residentKb(process.pid);
  peak.page = Math.max(peak.page, now.page);
  peak.renderer = Math.max(peak.renderer, now.renderer);
  peak.total = Math.max(peak.total, now.total);
}, 200);
const { seconds } = await makeInPage(browser, [large], path.join(work, 'large.exe'));
clearInterval(sampler);
const size = fs.statSync(path.join(work, 'large.exe')).size;
const mb = (kb) => (kb / 1024).toFixed(0);
console.log(`${largeMb} MB at normal in the page: ${seconds.toFixed(1)} s, ${size} bytes out; peak resident memory: ` +
            `the page's renderer (page and worker) ${mb(peak.page)} MB, all renderers ${mb(peak.renderer)} MB, ` +
            `all of Chromium's processes ${mb(peak.total)} MB`);
await browser.close();
fs.rmSync(path.join(work, 'large'), { recursive: true, force: true });
fs.rmSync(path.join(work, 'large.exe'), { force: true });
