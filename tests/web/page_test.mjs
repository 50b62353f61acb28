// The offline page (build/web/quorvex.html) in headless Chromium, driven by
// playwright-core: what it makes is what `quorvex pack` makes, what it
// opens it shows as `quorvex list --json` does, with the tool's messages,
// and it makes no network request while doing so.
//
// node --test page_test.mjs, with QUORVEX (the built tool), QUORVEX_PAGE,
// QUORVEX_STUB (the built stub), QUORVEX_SOURCE_DIR and QUORVEX_WORK (an
// empty folder of its own) in the environment; CHROMIUM names the browser
// (default /usr/bin/chromium). `node page_test.mjs make OUT.exe` only makes
// the fixture's archive with the page (tests/web/page_under_wine.sh).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const env = process.env;
const source = env.QUORVEX_SOURCE_DIR;
const { launchChromium, dropItems } = await import(path.join(source, 'web', 'page_driver.mjs'));
const quorvex = env.QUORVEX;
const work = env.QUORVEX_WORK;
const pageUrl = 'file://' + env.QUORVEX_PAGE;
// The URLs the page may be opened from: from disk, and from the static
// server of the test that serves it.
const pageUrls = new Set([pageUrl]);

// The fixture: Japanese names (表 has 0x5C as its trail byte), an empty
// file, an empty folder, the launch target; a comment, a password, one
// fixed time.
const fixture = {
  files: {
    'readme.txt': 'Quorvex のテスト\r\n'.repeat(40),
    '資料/説明.txt': 'こんにちは、世界。\n'.repeat(3000),
    '資料/表/データ.bin': Buffer.from(Array.from({ length: 70000 }, (_, i) => (i * 7919) % 251)),
    '空のファイル.txt': '',
  },
  folders: ['資料/空のフォルダ'],
  comment: 'テストの書庫です。\r\n展開すると readme.txt が開きます。',
  password: 'パス2024',
  launch: 'readme.txt',
  time: '2024-05-01T12:00:00Z',
};
const fixedSeconds = Date.parse(fixture.time) / 1000;

function writeTree(folder, tree) {
  fs.rmSync(folder, { recursive: true, force: true });
  for (const [name, content] of Object.entries(tree.files)) {
    fs.mkdirSync(path.join(folder, path.dirname(name)), { recursive: true });
    fs.writeFileSync(path.join(folder, name), content);
  }
  for (const name of tree.folders || []) fs.mkdirSync(path.join(folder, name), { recursive: true });
}

// The tool, its exit code and both outputs.
function tool(args, options = {}) {
  const run = spawnSync(quorvex, args, { encoding: 'utf8', env: { ...env, LANG: 'C.UTF-8', LANGUAGE: '', LC_ALL: '', ...options.env }, cwd: options.cwd });
  return { code: run.status, out: run.stdout, err: run.stderr };
}

let browser;
const requests = [];


async function newPage(locale = 'en-US', url = pageUrl) {
  const context = await browser.newContext({ acceptDownloads: true, locale });
  context.on('request', (request) => requests.push(request.url()));
  const page = await context.newPage();
  page.on('pageerror', (error) => { throw error; });
  await page.goto(url);
  return page;
}

// Drops a tree on the page's Make view, as a drop of its files and folders.
async function dropTree(page, tree, modified = Date.parse('2023-01-02T03:04:05Z')) {
  const items = Object.entries(tree.files).map(([name, content]) => ({ path: name, bytes: Buffer.from(content), modified }));
  for (const name of tree.folders || []) items.push({ path: name, bytes: null });
  await dropItems(page, items);
}

async function fillMake(page, options) {
  if (options.comment !== undefined) await page.fill('#make-comment', options.comment);
  if (options.password !== undefined) {
    await page.check('#make-use-password');
    await page.fill('#make-password', options.password);
  }
  if (options.launch) await page.selectOption('#make-launch', options.launch);
  if (options.time) {
    await page.check('#make-times-fixed');
    await page.fill('#make-time', options.time.replace(/:00Z$/, ''));
  }
}

// Make pressed: the download, or the messages when there is none.
async function make(page, saveAs) {
  const download = page.waitForEvent('download', { timeout: 120000 }).catch(() => null);
  await page.click('#make-go');
  await page.waitForSelector('body[data-making="no"]', { state: 'attached', timeout: 120000 });
  const messages = await page.textContent('#make-messages');
  if (!saveAs) return { messages };
  const got = await download;
  assert.ok(got, 'no download; the page said: ' + messages);
  await got.saveAs(saveAs);
  return { messages, name: got.suggestedFilename() };
}

async function makeFixture(out) {
  const page = await newPage();
  await dropTree(page, fixture);
  await fillMake(page, fixture);
  await page.fill('#make-name', 'テスト.exe');
  const made = await make(page, out);
  await page.context().close();
  return made;
}

// The tool packs the same tree, top-level names in the page's order.
function packWithTool(folder, out, extra = []) {
  const top = Array.from(new Set([...Object.keys(fixture.files), ...fixture.folders].map((p) => p.split('/')[0]))).sort();
  const run = tool(['pack', '-q', '-o', out, '--comment', fixture.comment, '--password', fixture.password, '--launch',
                    fixture.launch, '--time-source', 'fixed=' + fixture.time, '-j', '1', ...extra, ...top], { cwd: folder });
  assert.equal(run.code, 0, run.err);
}

async function openInPage(page, file) {
  await page.click('#show-open');
  await page.setInputFiles('#open-file', file);
  return settled(page, ['done', 'failed', 'password']);
}

// The page's Content-Security-Policy allows no eval, which waitForFunction
// needs: the page says where it is in attributes of its body instead.
async function settled(page, states) {
  const selector = states.map((state) => `body[data-opening="${state}"]`).join(', ');
  await page.waitForSelector(selector, { state: 'attached', timeout: 120000 });
  return page.evaluate(() => document.body.dataset.opening);
}

const messageLines = async (page, box) => (await page.locator(`#${box} div`).allTextContents()).filter((line) => line);

if (process.argv[2] === 'make') {
  browser = await launchChromium();
  await makeFixture(process.argv[3]);
  writeTree(process.argv[3] + '.tree', fixture);
  await browser.close();
  process.exit(0);
}

before(async () => {
  fs.rmSync(work, { recursive: true, force: true });
  fs.mkdirSync(work, { recursive: true });
  browser = await launchChromium();
  writeTree(path.join(work, 'tree'), fixture);
});
after(async () => { await browser.close(); });

test('the page makes byte for byte what quorvex pack makes from the same tree and times', async () => {
  const made = await makeFixture(path.join(work, 'page.exe'));
  assert.equal(made.name, 'テスト.exe');
  packWithTool(path.join(work, 'tree'), path.join(work, 'tool.exe'));
  assert.ok(fs.readFileSync(path.join(work, 'page.exe')).equals(fs.readFileSync(path.join(work, 'tool.exe'))),
            'the page\'s file differs from the tool\'s');
});

test('opening asks for the password, says a wrong one as the tool does, then lists as quorvex list --json', async () => {
  const archive = path.join(work, 'page.exe');
  if (!fs.existsSync(archive)) await makeFixture(archive);
  const page = await newPage();
  assert.equal(await openInPage(page, archive), 'password');
  assert.equal(await page.textContent('#open-protected'), 'yes');
  assert.equal(await page.textContent('#open-comment'), fixture.comment);
  await page.fill('#open-password', 'wrong');
  await page.press('#open-password', 'Enter');
  await settled(page, ['failed']);
  const wrong = tool(['list', '--json', 'page.exe', '-p', 'wrong'], { cwd: work });
  assert.equal(wrong.code, 3);
  assert.deepEqual(await messageLines(page, 'open-messages'), wrong.err.trim().split('\n'));
  await page.fill('#open-password', fixture.password);
  await page.click('#open-unlock');
  await settled(page, ['done']);
  const listed = tool(['list', '--json', 'page.exe', '-p', fixture.password], { cwd: work });
  assert.equal(listed.code, 0, listed.err);
  assert.equal(await page.evaluate(() => window.quorvexPage.listing()), listed.out);
  const rows = await page.locator('#open-entries tbody tr').evaluateAll((trs) => trs.map((tr) => tr.dataset.name));
  assert.deepEqual(rows, listed.out.trim().split('\n').slice(1).map((line) => JSON.parse(line).name));
  await page.context().close();
});

test('the zip of everything unzips to the packed tree, names and times kept', async () => {
  const archive = path.join(work, 'page.exe');
  if (!fs.existsSync(archive)) await makeFixture(archive);
  const page = await newPage();
  await openInPage(page, archive);
  await page.fill('#open-password', fixture.password);
  await page.click('#open-unlock');
  await settled(page, ['done']);
  const download = page.waitForEvent('download');
  await page.click('#open-zip');
  const zip = path.join(work, 'all.zip');
  await (await download).saveAs(zip);
  assert.equal((await download).suggestedFilename(), 'page.zip');
  const out = path.join(work, 'unzipped');
  fs.rmSync(out, { recursive: true, force: true });
  execFileSync('unzip', ['-q', zip, '-d', out], { env: { ...env, TZ: 'UTC', LANG: 'C.UTF-8', LC_ALL: '' } });
  execFileSync('diff', ['-r', path.join(work, 'tree'), out]);
  for (const name of Object.keys(fixture.files)) {
    assert.equal(fs.statSync(path.join(out, name)).mtimeMs / 1000, fixedSeconds, name);
  }
  assert.ok(fs.statSync(path.join(out, '資料/空のフォルダ')).isDirectory());
  await page.context().close();
});

test('damaged, truncated, hostile and foreign files get the tool\'s messages', async () => {
  if (!fs.existsSync(path.join(work, 'tool.exe'))) packWithTool(path.join(work, 'tree'), path.join(work, 'tool.exe'));
  const good = fs.readFileSync(path.join(work, 'tool.exe'));
  const damaged = Buffer.from(good);
  damaged[25600 + Math.floor((good.length - 25600) / 2)] ^= 0x55;
  const stub = fs.readFileSync(env.QUORVEX_STUB);
  const cases = {
    'damaged.exe': damaged,
    'truncated.exe': good.subarray(0, good.length - 100),
    'hostile.exe': Buffer.concat([stub, fs.readFileSync(path.join(source, 'tests/fuzz/corpus/unsafe-plain'))]),
    'notes.txt': Buffer.from('not a Quorvex file at all\n'.repeat(2000)),
  };
  const page = await newPage();
  for (const [name, bytes] of Object.entries(cases)) {
    fs.writeFileSync(path.join(work, name), bytes);
    const expected = tool(['list', '--json', name, '-p', fixture.password], { cwd: work });
    assert.notEqual(expected.code, 0, name);
    // The page asks for a password before it gives one.
    let state = await openInPage(page, path.join(work, name));
    if (state === 'password') {
      await page.fill('#open-password', fixture.password);
      await page.click('#open-unlock');
      state = await settled(page, ['done', 'failed']);
    }
    assert.equal(state, 'failed', name);
    assert.deepEqual(await messageLines(page, 'open-messages'), expected.err.trim().split('\n'), name);
    await page.evaluate(() => { document.body.dataset.opening = ''; });
  }
  await page.context().close();
});

test('the page refuses what the maker refuses, in the maker\'s words and the browser\'s language', async () => {
  const cases = [
    { why: 'a name code page 932 cannot hold', tree: { files: { '한국어.txt': 'x' } }, args: ['한국어.txt'] },
    { why: 'an empty password', tree: { files: { 'a.txt': 'x' } }, password: '', args: ['--password', '', 'a.txt'] },
  ];
  for (const locale of ['en-US', 'ja-JP']) {
    for (const c of cases) {
      const folder = path.join(work, 'refused');
      writeTree(folder, c.tree);
      const language = locale === 'ja-JP' ? { LANGUAGE: 'ja', LANG: 'ja_JP.UTF-8' } : {};
      const expected = tool(['pack', '-o', path.join(work, 'refused.exe'), ...c.args], { cwd: folder, env: language });
      assert.equal(expected.code, 1, c.why);
      const page = await newPage(locale);
      await dropTree(page, c.tree);
      if (c.password !== undefined) await fillMake(page, { password: c.password });
      await make(page, null);
      const said = (await messageLines(page, 'make-messages')).slice(1);  // after "Working…"
      assert.deepEqual(said, expected.err.trim().split('\n'), `${locale}, ${c.why}`);
      assert.equal(await page.isHidden('#make-download'), true, c.why);
      await page.context().close();
    }
  }
});

test('Cancel stops a long make, and the page makes again afterwards', async () => {
  const page = await newPage();
  // 48 MB of noise at max: long enough to press Cancel in the middle.
  await page.evaluate(() => {
    const bytes = new Uint8Array(48 << 20);
    let x = 2463534242;
    for (let i = 0; i < bytes.length; ++i) {
      x ^= x << 13; x ^= x >>> 17; x ^= x << 5;
      bytes[i] = x & 255;
    }
    window.quorvexPage.addItems([{ path: 'noise.bin', file: new File([bytes], 'noise.bin') }]);
  });
  await page.selectOption('#make-level', '2');
  await page.click('#make-go');
  for (let tries = 0; (await page.evaluate(() => document.getElementById('make-progress').value)) === 0; ++tries) {
    assert.ok(tries < 1200, 'the progress bar never moved');
    await page.waitForTimeout(100);
  }
  await page.click('#make-cancel');
  await page.waitForSelector('body[data-making="no"]', { state: 'attached' });
  assert.match(await page.textContent('#make-messages'), /Cancelled\./);
  assert.equal(await page.isHidden('#make-download'), true);
  await page.click('#make-clear');
  await dropTree(page, { files: { 'small.txt': 'small' } });
  await page.selectOption('#make-level', '0');
  await make(page, path.join(work, 'after-cancel.exe'));
  assert.equal(tool(['test', path.join(work, 'after-cancel.exe')]).code, 0);
  await page.context().close();
});

test('Cancel stops each long run of Open, and the page opens again afterwards', async () => {
  // 64 MB of text-like lines, packed fast: long to list, extract and zip.
  const large = path.join(work, 'large');
  fs.rmSync(large, { recursive: true, force: true });
  fs.mkdirSync(large);
  const lines = [];
  let x = 2463534242;
  for (let bytes = 0; bytes < 1 << 20;) {
    x ^= x << 13; x ^= x >>> 17; x ^= x << 5;
    const line = `entry ${(x >>> 0) % 100000} of block ${(x >>> 7) % 977}\n`;
    lines.push(line);
    bytes += line.length;
  }
  const piece = lines.join('');
  fs.writeFileSync(path.join(large, 'lines.txt'), piece.repeat(64));
  const archive = path.join(work, 'large.exe');
  const packed = tool(['pack', '-q', '--level', 'fast', '-o', archive, 'lines.txt'], { cwd: large });
  assert.equal(packed.code, 0, packed.err);
  if (!fs.existsSync(path.join(work, 'page.exe'))) await makeFixture(path.join(work, 'page.exe'));

  const page = await newPage();
  await page.click('#show-open');
  for (const phase of ['listing', 'extracting', 'zipping']) {
    await page.setInputFiles('#open-file', archive);
    if (phase === 'zipping') {
      await settled(page, ['done']);
      await page.click('#open-zip');
    }
    await settled(page, [phase]);
    await page.click('#open-cancel');
    await settled(page, ['cancelled']);
    assert.deepEqual(await messageLines(page, 'open-messages'), ['Cancelled.'], phase);
    assert.equal(await page.isDisabled('#open-cancel'), true, phase);
    if (phase !== 'zipping') {
      assert.equal(await page.locator('#open-entries button').count(), 0, phase);
      assert.equal(await page.isHidden('#open-zip'), true, phase);
    }
  }
  assert.equal(await openInPage(page, path.join(work, 'page.exe')), 'password');
  await page.fill('#open-password', fixture.password);
  await page.click('#open-unlock');
  await settled(page, ['done']);
  const listed = tool(['list', '--json', 'page.exe', '-p', fixture.password], { cwd: work });
  assert.equal(await page.evaluate(() => window.quorvexPage.listing()), listed.out);
  await page.context().close();
  fs.rmSync(large, { recursive: true, force: true });
  fs.rmSync(archive, { force: true });
});

test('served by a static web server, the page makes the same file and asks the server for nothing more', async () => {
  const served = [];
  const server = http.createServer((request, response) => {
    served.push(request.url);
    if (request.url !== '/quorvex.html') {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    response.end(fs.readFileSync(env.QUORVEX_PAGE));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const url = `http://127.0.0.1:${server.address().port}/quorvex.html`;
  pageUrls.add(url);
  try {
    const page = await newPage('en-US', url);
    await dropTree(page, fixture);
    await fillMake(page, fixture);
    await make(page, path.join(work, 'served.exe'));
    packWithTool(path.join(work, 'tree'), path.join(work, 'tool.exe'));
    assert.ok(fs.readFileSync(path.join(work, 'served.exe')).equals(fs.readFileSync(path.join(work, 'tool.exe'))));
    await page.context().close();
  } finally {
    server.close();
  }
  assert.deepEqual(served, ['/quorvex.html']);
});

test('no network request is made: only the page itself and its workers\' blob: sources', () => {
  assert.ok(requests.length > 0);
  const others = requests.filter((url) => !pageUrls.has(url) && !url.startsWith('blob:'));
  assert.deepEqual(others, []);
});
