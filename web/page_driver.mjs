// How scripts drive the page (its tests, make demo, the bench): Debian's
// chromium through playwright-core from web/node_modules, and the same
// additions a drop of files and folders makes.
import { createRequire } from 'node:module';

const require = createRequire(new URL('./package.json', import.meta.url));
const { chromium } = require('playwright-core');

// In a UTF-8 locale whatever the user's: the browser names a download
// "download" when its name has no form in the locale's character set.
export function launchChromium(env = process.env) {
  return chromium.launch({ executablePath: env.CHROMIUM || '/usr/bin/chromium', env: { ...env, LANG: 'C.UTF-8', LC_ALL: '' } });
}

// Drops `items` on the Make view: { path, bytes } for a file (bytes a
// Buffer, `modified` its time in milliseconds), { path, bytes: null } for a
// folder.
export async function dropItems(page, items) {
  const sent = items.map(({ path, bytes, modified }) => ({ path, base64: bytes === null ? null : bytes.toString('base64'), modified }));
  await page.evaluate((items) => {
    window.quorvexPage.addItems(items.map(({ path, base64, modified }) => ({
      path,
      file: base64 === null ? null : new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], path.split('/').pop(), { lastModified: modified }),
    })));
  }, sent);
}
