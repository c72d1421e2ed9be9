// The page after its first visit: with the network gone it still converts
// (the page as loaded, reloaded, and in a new tab), it can be installed
// and opens files handed to the installed app, and a new version waits
// for "Reload to update" without reloading a page that holds results.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { appendFileSync, cpSync, readFileSync, writeFileSync } from 'node:fs';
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

// Makes the copy of the site at root its next version, as a release
// would: change alters its files, then the service worker is written
// again from them.
function nextVersion(root, change) {
  change();
  const made = spawnSync(process.execPath, [join(web, 'sw-build.mjs'), root], { encoding: 'utf8' });
  assert.equal(made.status, 0, made.stderr);
}

// The page finds the new version and offers it.
async function findUpdate(page) {
  await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
  await page.waitForSelector('#update:not([hidden])', { timeout: 120000 });
}

// "Reload to update" is clicked, and the page reloads into the new version.
async function reloadToUpdate(page) {
  await Promise.all([
    page.waitForEvent('load', { timeout: 120000 }),
    page.getByRole('button', { name: 'Reload to update' }).click(),
  ]);
}

// The browser asks for /favicon.ico for a text file opened as a page
// (the licences), which no page of the site asks for and which offline
// fails, sometimes with a line in the console: no fault of the page.
const textFileIcon = (problem) => /^console error: Failed to load resource: .*\/favicon\.ico\)$/.test(problem);

const bankFetched = (browser) => browser.served.filter((url) => url.endsWith('/sounds/TimGM6mb.sf2')).length;

function checkClean(browser) {
  assert.deepEqual(browser.foreignRequests(), [], 'requests left 127.0.0.1');
  assert.deepEqual(browser.problems.filter((p) => !textFileIcon(p)), [], 'script errors reached the page');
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
    // The page's link to its licences opens them, not the page again.
    await tab.getByRole('link', { name: 'licences' }).click();
    await tab.waitForURL(/LICENSES\.txt$/);
    assert.equal(await tab.evaluate(() => document.body.innerText.trim()),
      readFileSync(join(site, 'LICENSES.txt'), 'utf8').trim());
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
    nextVersion(root, () => appendFileSync(join(root, 'index.html'), '<!-- the next version -->\n'));
    await findUpdate(page);
    // Found, and waiting: nothing reloaded on its own, the results stay.
    assert.equal(await page.evaluate(() => window.sameDocument), true);
    assert.equal((await rows(page)).length, 2);
    await reloadToUpdate(page);
    assert.equal(await page.evaluate(() => window.sameDocument), undefined);
    const html = await page.evaluate(async () => (await fetch('./index.html')).text());
    assert.match(html, /the next version/);
    assert.equal(await page.isVisible('#update'), false);
    await convertsExactly(page, 'after');
    // The old page was left alone, and still converts.
    assert.equal(await old.evaluate(() => window.sameDocument), true);
    await convertsExactly(old, 'old');
    // Its own "Reload to update" still works, though the other page has
    // already put the new version in control (it only disabled itself).
    assert.equal(await old.isVisible('#update'), true);
    await reloadToUpdate(old);
    assert.equal(await old.evaluate(() => window.sameDocument), undefined);
    assert.match(await old.evaluate(async () => (await fetch('./index.html')).text()), /the next version/);
    assert.equal(await old.isVisible('#update'), false);
    checkClean(browser);
  } finally {
    await browser.close();
  }
});

test('the sound bank is fetched once for every version with the same bank, and only its own bytes are kept', async () => {
  const root = join(dir, 'bank-site');
  cpSync(site, root, { recursive: true });
  const bankFile = join(root, 'sounds/TimGM6mb.sf2');
  const bank = readFileSync(bankFile);
  const browser = await openPage({ root });
  try {
    const { page } = browser;
    await controlled(page);
    const fetched = () => browser.served.filter((url) => url.endsWith('/sounds/TimGM6mb.sf2')).length;
    // As the first Play fetches it: the bytes' length, as the page sees them.
    const play = () => page.evaluate(async () => (await (await fetch('./sounds/TimGM6mb.sf2')).arrayBuffer()).byteLength);
    // Only one version's cache and one kept bank are left once the page
    // is the one window.
    const settled = (count) => page.waitForFunction(
      (n) => caches.keys().then((names) => names.length === n), count, { timeout: 120000 });

    // Other bytes than this version was built with (a server part way
    // through a release, or an HTTP cache's stale copy): handed to the
    // page, never kept.
    writeFileSync(bankFile, Buffer.concat([bank, Buffer.from('not this version')]));
    assert.equal(await play(), bank.length + 16);
    assert.equal(await play(), bank.length + 16);
    assert.equal(fetched(), 2, 'a bank of other bytes was kept');
    writeFileSync(bankFile, bank);
    assert.equal(await play(), bank.length);
    assert.equal(await play(), bank.length);
    assert.equal(fetched(), 3, 'the bank was not kept');

    // A new version with the same bank keeps it.
    nextVersion(root, () => appendFileSync(join(root, 'index.html'), '<!-- the next version -->\n'));
    await findUpdate(page);
    await reloadToUpdate(page);
    await settled(2);
    assert.equal(await play(), bank.length);
    assert.equal(fetched(), 3, 'the same bank was fetched again for a new version');

    // A new bank is fetched, and the old one's cache goes.
    const before = await page.evaluate(() => caches.keys());
    nextVersion(root, () => writeFileSync(bankFile, Buffer.concat([bank, Buffer.from('new')])));
    await findUpdate(page);
    await reloadToUpdate(page);
    assert.equal(await play(), bank.length + 3);
    assert.equal(fetched(), 4);
    await settled(2);
    const after = await page.evaluate(() => caches.keys());
    assert.equal(after.filter((name) => before.includes(name)).length, 0, `${before} and then ${after}`);
    checkClean(browser);
  } finally {
    await browser.close();
  }
});

test('"Keep sounds for offline use" fetches the bank, which then plays offline', async () => {
  const browser = await openPage();
  try {
    const { page } = browser;
    await controlled(page);
    const keep = page.getByRole('button', { name: /^Keep sounds for offline use \(5\.7 MiB\)$/ });
    await keep.click();
    await page.waitForFunction(() => /are kept for offline use/.test(document.getElementById('keep-sounds-state').textContent),
      null, { timeout: 120000 });
    assert.equal(await keep.isVisible(), false);
    assert.equal(bankFetched(browser), 1);
    await browser.stopServer();
    assert.equal(await page.evaluate(async () => (await (await fetch('./sounds/TimGM6mb.sf2')).arrayBuffer()).byteLength),
      readFileSync(join(site, 'sounds/TimGM6mb.sf2')).length, 'the bank offline');
    // Opened again, the page says the sounds are kept, and offers nothing.
    await page.reload();
    await page.waitForFunction(() => /are kept/.test(document.getElementById('keep-sounds-state').textContent));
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
    // The app, launched, keeps the sounds without being asked.
    for (let tries = 0; tries < 240 && bankFetched(browser) === 0; tries += 1) await page.waitForTimeout(500);
    assert.equal(bankFetched(browser), 1, 'the installed app did not fetch the sound bank');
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

