// make demo's page part: opens build/web/quorvex.html in headless Chromium,
// makes the demo archive with it from examples/demo (the comment, password
// and launch target of the tool's demo), opens what it made, and saves
// pictures of both views.
//
//   node scripts/page-demo.mjs PAGE DEMO_FOLDER PASSWORD COMMENT OUT.exe SCREENSHOTS
import fs from 'node:fs';
import path from 'node:path';

const [page, folder, password, comment, out, shots] = process.argv.slice(2);
const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '..');
const { launchChromium, dropItems } = await import(path.join(root, 'web', 'page_driver.mjs'));

function walk(base, relative, items) {
  for (const name of fs.readdirSync(path.join(base, relative)).sort()) {
    const p = relative ? relative + '/' + name : name;
    const full = path.join(base, p);
    if (fs.statSync(full).isDirectory()) {
      items.push({ path: p, bytes: null });
      walk(base, p, items);
    } else {
      items.push({ path: p, bytes: fs.readFileSync(full), modified: fs.statSync(full).mtimeMs });
    }
  }
  return items;
}

const browser = await launchChromium();
const context = await browser.newContext({ acceptDownloads: true, locale: 'ja-JP', viewport: { width: 1000, height: 1100 } });
const tab = await context.newPage();
await tab.goto('file://' + path.resolve(page));
await dropItems(tab, walk(folder, '', []));
await tab.fill('#make-name', path.basename(out));
await tab.fill('#make-comment', comment);
await tab.check('#make-use-password');
await tab.fill('#make-password', password);
await tab.selectOption('#make-launch', 'readme.txt');
const download = tab.waitForEvent('download', { timeout: 300000 });
await tab.click('#make-go');
await (await download).saveAs(out);
await tab.screenshot({ path: path.join(shots, 'page-make.png'), fullPage: true });
console.log(`the page made ${out}: ${(await tab.textContent('#make-messages')).trim()}`);

await tab.click('#show-open');
await tab.setInputFiles('#open-file', out);
await tab.waitForSelector('body[data-opening="password"]', { state: 'attached' });
await tab.fill('#open-password', password);
await tab.click('#open-unlock');
await tab.waitForSelector('body[data-opening="done"]', { state: 'attached', timeout: 300000 });
await tab.screenshot({ path: path.join(shots, 'page-open.png'), fullPage: true });
console.log(`the page opened it: ${await tab.locator('#open-entries tbody tr').count()} entries`);
await browser.close();
