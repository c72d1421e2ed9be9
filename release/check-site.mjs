// Serves an unpacked site on 127.0.0.1, opens it in Debian's Chromium and
// converts one file through the page's file input, as a visitor would:
//
//   node check-site.mjs <site folder> <file.qel> <expected.mid> <version>
//
// Fails unless the page shows the version and its download holds exactly
// the expected bytes. The server, Chromium and playwright-core are the
// page's browser tests' own.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { resolve } from 'node:path';
import { CHROMIUM_ARGS, findChromium, serveSite } from '../web/tests/harness.mjs';

const [siteArg, source, expectedPath, version] = process.argv.slice(2);
const { chromium } = createRequire(new URL('../web/tests/package.json', import.meta.url))('playwright-core');
const executablePath = findChromium();
if (!executablePath) throw new Error('Chromium is missing (Debian package chromium)');
const server = await serveSite(resolve(siteArg));
const browser = await chromium.launch({ executablePath, args: CHROMIUM_ARGS });
let failure = null;
try {
  const page = await browser.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  await page.goto(`${server.origin}/`);
  const shown = (await page.locator('#version').textContent()).trim();
  if (shown !== version) throw new Error(`the page shows version '${shown}', not ${version}`);
  await page.setInputFiles('#file-input', [source]);
  await page.waitForFunction(
    () => {
      const row = document.querySelector('#results > li');
      return row && row.dataset.state === 'done';
    },
    null,
    { timeout: 60000 },
  );
  const bytes = await page.evaluate(async () => {
    const link = document.querySelector('#results > li a[download]');
    if (!link) return null;
    return Array.from(new Uint8Array(await (await fetch(link.href)).arrayBuffer()));
  });
  const expected = readFileSync(expectedPath);
  if (!bytes || !expected.equals(Buffer.from(bytes))) {
    throw new Error(`the download holds ${bytes ? bytes.length : 'no'} bytes, not the ${expected.length} expected`);
  }
  if (problems.length > 0) throw new Error(`script errors: ${problems.join('; ')}`);
} catch (error) {
  failure = error;
} finally {
  await browser.close();
  await server.close();
}
if (failure) {
  console.error(`check-site: ${failure.message}`);
  process.exit(1);
}
