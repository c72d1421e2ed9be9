// The page after its first visit: with the network gone it still converts
// (the page as loaded, reloaded, and in a new tab), it can be installed
// and opens files handed to the installed app, and a new version waits
// for "Reload to update" without reloading a page that holds results.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { appendFileSync, cpSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { convertFiles, firstDifference, native, openPage, rows, site, workDir } from './harness.mjs';
import { random, tagRich, writeInputs } from './inputs.mjs';

const web = dirname(dirname(fileURLToPath(import.meta.url)));
const dir = workDir('offline');

// Resolves once a service worker controls the page and holds every file.
async function controlled(page) {
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 120000 });
}

// Converts a few files on page and holds each row against the tool.
async function convertsExactly(page, label) {
  const rng = random(label.length);
  const list = [[`${label}-a.qel`, tagRich(rng, 5000)], [`${label}-b.qel`, tagRich(rng, 70000)]];
  const paths = writeInputs(dir, list);
  await convertFiles(page, paths);
  const seen = (await rows(page)).filter((row) => row.file.startsWith(`${label}-`));
  assert.equal(seen.length, paths.length, `${label}: rows`);
  for (const [k, row] of seen.entries()) {
    const tool = native(paths[k], dir);
    assert.equal(row.ok, 'true', `${label}: ${row.file} failed: ${row.noteTexts}`);
    assert.equal(row.messages, tool.messages, `${label}: messages of ${row.file}`);
    assert.ok(Buffer.from(row.bytes).equals(tool.bytes), `${label}: ${row.file}: ${firstDifference(tool.bytes, row.bytes)}`);
  }
}

function checkClean(browser) {
  assert.deepEqual(browser.foreignRequests(), [], 'requests left 127.0.0.1');
  assert.deepEqual(browser.problems, [], 'script errors reached the page');
}

test('with the network lost, the page converts as loaded, reloaded and in a new tab', async () => {
  const browser = await openPage();
  try {
    const { page } = browser;
    await controlled(page);
    // The sound bank is fetched once while online, as the first Play does.
    const bank = await page.evaluate(async () => (await fetch('./sounds/TimGM6mb.sf2')).status);
    assert.equal(bank, 200);
    await browser.stopServer();
    await convertsExactly(page, 'lost');
    // Download all packs in a worker of its own, offline too.
    const download = page.waitForEvent('download');
    await page.click('#download-all');
    assert.equal((await download).suggestedFilename(), 'qel2mid-results.zip');

    await page.reload();
    await convertsExactly(page, 'reloaded');
    const tab = await browser.context.newPage();
    await tab.goto(`${browser.origin}/`);
    await convertsExactly(tab, 'tab');
    assert.equal(await tab.evaluate(async () => (await (await fetch('./sounds/TimGM6mb.sf2')).arrayBuffer()).byteLength),
      readFileSync(join(site, 'sounds/TimGM6mb.sf2')).length, 'the bank, cached on first use, offline');
    checkClean(browser);
  } finally {
    await browser.close();
  }
});

test('a new version waits for "Reload to update", and the page keeps its results until then', async () => {
  // A copy of the site, changed under the page as a new release would be.
  const root = join(dir, 'site');
  cpSync(site, root, { recursive: true });
  const browser = await openPage({ root });
  try {
    const { page } = browser;
    await controlled(page);
    await convertsExactly(page, 'before');
    // A second page of the old version stays open throughout.
    const old = await browser.context.newPage();
    await old.goto(`${browser.origin}/`);
    await controlled(old);
    for (const p of [page, old]) {
      await p.evaluate(() => {
        window.sameDocument = true;
      });
    }
    appendFileSync(join(root, 'index.html'), '<!-- the next version -->\n');
    const made = spawnSync(process.execPath, [join(web, 'service-worker.mjs'), root], { encoding: 'utf8' });
    assert.equal(made.status, 0, made.stderr);
    await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
    await page.waitForSelector('#update:not([hidden])', { timeout: 120000 });
    // Found, and waiting: nothing reloaded on its own, the results stay.
    assert.equal(await page.evaluate(() => window.sameDocument), true);
    assert.equal((await rows(page)).length, 2);
    await Promise.all([
      page.waitForEvent('load', { timeout: 120000 }),
      page.getByRole('button', { name: 'Reload to update' }).click(),
    ]);
    assert.equal(await page.evaluate(() => window.sameDocument), undefined);
    const html = await page.evaluate(async () => (await fetch('./index.html')).text());
    assert.match(html, /the next version/);
    assert.equal(await page.isVisible('#update'), false);
    await convertsExactly(page, 'after');
    // The old page was left alone, and still converts.
    assert.equal(await old.evaluate(() => window.sameDocument), true);
    await convertsExactly(old, 'old');
    checkClean(browser);
  } finally {
    await browser.close();
  }
});

test('the page can be installed, and a .qel file launched into the app is converted', async () => {
  const browser = await openPage({ userDataDir: join(dir, 'profile') });
  try {
    const { page, context, origin } = browser;
    await controlled(page);
    const cdp = await context.newCDPSession(page);
    assert.deepEqual((await cdp.send('Page.getInstallabilityErrors')).installabilityErrors, []);
    const manifestId = `${origin}/`;
    await cdp.send('PWA.install', { manifestId });
    const [path] = writeInputs(dir, [['launched.qel', tagRich(random(5), 3000)]]);
    await cdp.send('PWA.launchFilesInApp', { manifestId, files: [path] });
    // The app's window, whichever page it is, gets a row for the file.
    const tool = native(path, dir);
    let found = null;
    for (let tries = 0; tries < 240 && !found; tries += 1) {
      for (const p of context.pages()) {
        const launched = (await rows(p).catch(() => [])).find((row) => row.file === 'launched.qel' && row.state === 'done');
        if (launched) found = launched;
      }
      if (!found) await page.waitForTimeout(500);
    }
    assert.ok(found, 'no page converted the launched file');
    assert.equal(found.messages, tool.messages);
    assert.ok(Buffer.from(found.bytes).equals(tool.bytes), firstDifference(tool.bytes, found.bytes));
    checkClean(browser);
  } finally {
    await browser.close();
  }
});

test('opened as a file, the page says in words that it must be served over http', async () => {
  const browser = await openPage();
  try {
    const page = await browser.context.newPage();
    await page.goto(`file://${join(site, 'index.html')}`);
    const notice = page.locator('#file-notice');
    await notice.waitFor({ state: 'visible', timeout: 60000 });
    assert.match(await notice.textContent(), /must be served over http/);
    assert.match(await notice.textContent(), /python3 -m http\.server/);
  } finally {
    await browser.close();
  }
});

