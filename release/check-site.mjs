// Serves an unpacked site on 127.0.0.1, opens it in Debian's Chromium and
// converts one file through the page's file input, as a visitor would:
//
//   node check-site.mjs <site folder> <file.qel> <expected.mid> <version>
//
// Fails unless the page shows the version and its download holds exactly
// the expected bytes. playwright-core comes from the page's own packages.
import { createReadStream, existsSync, readFileSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { delimiter, dirname, extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const [siteArg, source, expectedPath, version] = process.argv.slice(2);
const site = resolve(siteArg);
const web = join(dirname(fileURLToPath(import.meta.url)), '..', 'web');
const { chromium } = createRequire(join(web, 'package.json'))('playwright-core');

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.svg': 'image/svg+xml',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.txt': 'text/plain; charset=utf-8',
};

function chromiumPath() {
  if (process.env.QEL2MID_CHROMIUM) return process.env.QEL2MID_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      if (existsSync(join(dir, name))) return join(dir, name);
    }
  }
  throw new Error('Chromium is missing (Debian package chromium)');
}

const server = createServer((request, response) => {
  const path = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
  const file = normalize(join(site, path.endsWith('/') ? `${path}index.html` : path));
  if (!file.startsWith(site + sep) || !existsSync(file) || !statSync(file).isFile()) {
    response.writeHead(404).end();
    return;
  }
  response.writeHead(200, { 'content-type': types[extname(file)] || 'application/octet-stream' });
  createReadStream(file).pipe(response);
});
await new Promise((done) => server.listen(0, '127.0.0.1', done));
const browser = await chromium.launch({
  executablePath: chromiumPath(),
  args: ['--disable-gpu', '--no-first-run', '--disable-background-networking'],
});
let failure = null;
try {
  const page = await browser.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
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
  server.close();
}
if (failure) {
  console.error(`check-site: ${failure.message}`);
  process.exit(1);
}
