// What the browser tests share: a static server on 127.0.0.1 for the
// built page, Chromium driven by playwright-core, the native tool's own
// results to hold the page against, and a watch on every request.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createReadStream, existsSync, mkdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { createHash } from 'node:crypto';
import { createServer } from 'node:http';
import { delimiter, extname, join, normalize, resolve, sep } from 'node:path';
import { after, before } from 'node:test';
import { chromium } from 'playwright-core';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.txt': 'text/plain; charset=utf-8',
  '.webmanifest': 'application/manifest+json',
};

export function findChromium() {
  const named = process.env.QEL2MID_CHROMIUM;
  if (named) return existsSync(named) ? named : null;
  for (const dir of (process.env.PATH || '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = join(dir, name);
      if (existsSync(candidate)) return candidate;
    }
  }
  return null;
}

export const site = resolve(process.env.QEL2MID_SITE || 'site');
export const nativeTool = resolve(process.env.QEL2MID_NATIVE_TOOL || 'qel2mid');
export const example = process.env.QEL2MID_EXAMPLE;

// The test's own folder for inputs and the native tool's outputs.
export function workDir(name) {
  const dir = resolve(process.env.QEL2MID_WORK || 'work', name);
  rmSync(dir, { recursive: true, force: true });
  mkdirSync(dir, { recursive: true });
  return dir;
}

// Every path the server is asked for is kept in served: Playwright does
// not see what an audio worklet fetches, the server does.
function serve(root, served, port = 0) {
  const server = createServer((request, response) => {
    served.push(request.url);
    const path = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    const file = normalize(join(root, path.endsWith('/') ? `${path}index.html` : path));
    if (!file.startsWith(root + sep) || !existsSync(file) || !statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'content-type': TYPES[extname(file)] || 'application/octet-stream' });
    createReadStream(file).pipe(response);
  });
  return new Promise((done) => server.listen(port, '127.0.0.1', () => done(server)));
}

// The built site on a port of its own, for tools that drive their own
// browser.
export async function serveSite(root = site) {
  const server = await serve(root, []);
  return {
    origin: `http://127.0.0.1:${server.address().port}`,
    close: () => {
      server.closeAllConnections();
      return new Promise((done) => server.close(done));
    },
  };
}

export const CHROMIUM_ARGS = [
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--autoplay-policy=no-user-gesture-required',
];

// Starts the server and the browser and opens the page. Every request the
// page makes is kept, so that a test can show none left 127.0.0.1.
// initScript runs in the page before any of the page's own scripts. A
// host other than 127.0.0.1 is resolved to it by the browser alone, for a
// page served over plain http from a name that is not this machine's,
// which browsers treat as insecure. root is the folder served (the built
// site unless told); contextOptions are Playwright's; userDataDir, when
// given, makes the context persistent (an ordinary one counts as
// incognito, where apps cannot be installed).
export async function openPage({ initScript, host = '127.0.0.1', root = site, contextOptions = {}, userDataDir } = {}) {
  const served = [];
  let server = await serve(root, served);
  const port = server.address().port;
  const origin = `http://${host}:${port}`;
  const options = { acceptDownloads: true, viewport: { width: 1100, height: 900 }, ...contextOptions };
  const args = [...(host === '127.0.0.1' ? [] : [`--host-resolver-rules=MAP ${host} 127.0.0.1`]), ...CHROMIUM_ARGS];
  let browser = null;
  let context;
  if (userDataDir) {
    context = await chromium.launchPersistentContext(userDataDir, { executablePath: findChromium(), args, ...options });
  } else {
    browser = await chromium.launch({ executablePath: findChromium(), args });
    context = await browser.newContext(options);
  }
  if (initScript) await context.addInitScript(initScript);
  const page = context.pages()[0] || await context.newPage();
  const requests = [];
  const problems = [];
  context.on('request', (request) => requests.push(request.url()));
  const watch = (p) => {
    p.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
    p.on('console', (message) => {
      // Where it was logged: a resource that failed to load is named only there.
      const { url } = message.location();
      if (message.type() === 'error') problems.push(`console error: ${message.text()}${url ? ` (${url})` : ''}`);
    });
  };
  watch(page);
  context.on('page', watch);
  await page.goto(`${origin}/`);
  return {
    page,
    context,
    origin,
    requests,
    served,
    problems,
    // The network goes away, and comes back, as far as the page can tell:
    // the server stops answering on its port, then answers there again.
    async stopServer() {
      server.closeAllConnections();
      await new Promise((done) => server.close(done));
      server = null;
    },
    async startServer() {
      server = await serve(root, served, port);
    },
    async close() {
      await (browser ? browser.close() : context.close());
      if (server) {
        server.closeAllConnections();
        await new Promise((done) => server.close(done));
      }
    },
    // Requests that went anywhere but the page's own server; blob: and
    // data: addresses never leave the browser.
    foreignRequests() {
      return requests.filter((url) => !url.startsWith(`${origin}/`) && !/^(blob|data):/.test(url));
    },
  };
}

// One browser and one work folder for a test file. Once its tests are
// done, it fails unless every request stayed on 127.0.0.1 and no script
// error reached the page.
export function browserSuite(name, options = {}) {
  const suite = { browser: null, page: null, dir: null };
  before(async () => {
    suite.dir = workDir(name);
    suite.browser = await openPage(options);
    suite.page = suite.browser.page;
  });
  after(async () => {
    try {
      if (suite.browser) {
        assert.deepEqual(suite.browser.foreignRequests(), [], 'requests left 127.0.0.1');
        assert.deepEqual(suite.browser.problems, [], 'script errors reached the page');
      }
    } finally {
      await suite.browser?.close();
    }
  });
  return suite;
}

// What the command-line tool makes of a file: its messages, its status and
// the bytes it writes.
export function native(source, dir) {
  const out = join(dir, `native-${Math.random().toString(36).slice(2)}.mid`);
  const run = spawnSync(nativeTool, [source, out]);
  const result = {
    messages: run.stdout.toString('utf8'),
    status: run.status,
    bytes: existsSync(out) ? readFileSync(out) : null,
  };
  rmSync(out, { force: true });
  return result;
}

// Gives the page files through its file input and waits until every row
// is done and its result judged (data-playable), the picture included.
export async function convertFiles(page, paths, timeout = 120000) {
  const before = await page.locator('#results > li').count();
  await page.setInputFiles('#file-input', paths);
  await waitForRows(page, before + paths.length, timeout);
}

export async function waitForRows(page, count, timeout = 120000) {
  await page.waitForFunction(
    (n) => {
      const rows = document.querySelectorAll('#results > li');
      return rows.length >= n &&
        Array.from(rows).every((row) => row.dataset.state === 'done' && row.dataset.playable);
    },
    count,
    { timeout },
  );
}

// Each row as a test sees it: the attributes, the messages, and the bytes
// behind its download link, read from the blob: address itself.
export async function rows(page) {
  return page.evaluate(async () => {
    const out = [];
    for (const row of document.querySelectorAll('#results > li')) {
      const link = row.querySelector('a[download]');
      let bytes = null;
      let sha256 = null;
      if (link) {
        const buffer = await (await fetch(link.href)).arrayBuffer();
        const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', buffer));
        sha256 = Array.from(digest, (x) => x.toString(16).padStart(2, '0')).join('');
        // Small results whole, for a readable difference; large ones by
        // their digest, which crosses to the test far more cheaply.
        if (buffer.byteLength <= 1 << 20) bytes = Array.from(new Uint8Array(buffer));
      }
      out.push({
        file: row.dataset.file,
        state: row.dataset.state,
        ok: row.dataset.ok,
        outcome: row.dataset.outcome,
        playable: row.dataset.playable,
        messages: row.querySelector('[data-messages]').textContent,
        download: link ? link.getAttribute('download') : null,
        href: link ? link.href : null,
        bytes,
        sha256,
        notes: row.querySelector('[data-notes]')?.dataset.notes ?? null,
        noteKinds: Array.from(row.querySelectorAll('[data-note]')).map((n) => n.dataset.note),
        noteTexts: Array.from(row.querySelectorAll('[data-note]')).map((n) => n.textContent),
      });
    }
    return out;
  });
}

export function sha256(bytes) {
  return createHash('sha256').update(bytes).digest('hex');
}

// A hex dump of where two byte arrays first differ, for failure messages.
export function firstDifference(expected, actual) {
  const a = Buffer.from(expected);
  const b = Buffer.from(actual);
  let k = 0;
  while (k < a.length && k < b.length && a[k] === b[k]) k += 1;
  const around = (x) => x.subarray(Math.max(0, k - 8), k + 8).toString('hex').replace(/(..)/g, '$1 ');
  return `lengths ${a.length} and ${b.length}, first difference at ${k}\n` +
    `expected: ${around(a)}\nactual:   ${around(b)}`;
}
