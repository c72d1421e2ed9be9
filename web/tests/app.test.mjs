// The page as an app takes files every way: the shipped example, a paste,
// the system's Share sheet through the service worker, and it saves a
// batch into a folder (here the browser's private file system, which
// offers the same folder interface as the folder picker); it offers
// Install when the browser does.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { test } from 'node:test';
import { browserSuite, example, native, rows, waitForRows } from './harness.mjs';
import { header, notesTrack, track } from './inputs.mjs';

// The private file system stands in for the folder the user would pick.
const suite = browserSuite('app', {
  initScript: () => {
    window.showDirectoryPicker = () => navigator.storage.getDirectory();
  },
});
const song = Buffer.concat([header(1), track(notesTrack(2))]);
const rowCount = () => suite.page.locator('#results > li').count();

test('"Try an example" converts the shipped example as the tool does', async () => {
  await suite.page.getByRole('button', { name: 'Try an example' }).click();
  await waitForRows(suite.page, 1);
  const [row] = await rows(suite.page);
  assert.equal(row.file, 'twinkle.qel');
  assert.ok(Buffer.from(row.bytes).equals(native(example, suite.dir).bytes));
});

test('pasted files are converted as if chosen', async () => {
  const before = await rowCount();
  await suite.page.evaluate((bytes) => {
    const data = new DataTransfer();
    data.items.add(new File([new Uint8Array(bytes)], 'pasted.qel'));
    document.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true }));
  }, [...song]);
  await waitForRows(suite.page, before + 1);
  assert.ok((await rows(suite.page)).some((row) => row.file === 'pasted.qel' && row.ok === 'true'));
});

test('a batch is saved into a folder, its tree kept and nothing overwritten', async () => {
  await suite.page.evaluate((bytes) => {
    const data = new DataTransfer();
    for (const name of ['one.qel', 'two.qel']) data.items.add(new File([new Uint8Array(bytes)], name));
    document.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true }));
  }, [...song]);
  await waitForRows(suite.page, 4);
  const save = suite.page.getByRole('button', { name: 'Save all to a folder' });
  await save.click();
  await suite.page.waitForFunction(() => /saved to the folder/.test(document.getElementById('status').textContent));
  await suite.page.evaluate(() => {
    document.getElementById('status').textContent = '';
  });
  await save.click();
  await suite.page.waitForFunction(() => /saved to the folder/.test(document.getElementById('status').textContent));
  const saved = await suite.page.evaluate(async () => {
    const out = {};
    for await (const [name, handle] of (await navigator.storage.getDirectory()).entries()) {
      out[name] = Array.from(new Uint8Array(await (await handle.getFile()).arrayBuffer()));
    }
    return out;
  });
  const tool = native(example, suite.dir).bytes;
  assert.deepEqual(Object.keys(saved).sort(), ['one (2).mid', 'one.mid', 'pasted (2).mid', 'pasted.mid',
    'twinkle (2).mid', 'twinkle.mid', 'two (2).mid', 'two.mid']);
  assert.ok(Buffer.from(saved['twinkle.mid']).equals(tool));
  assert.ok(Buffer.from(saved['twinkle (2).mid']).equals(tool));
});

test('Install appears when the browser offers it, and asks the browser', async () => {
  const install = suite.page.getByRole('button', { name: 'Install' });
  assert.equal(await install.isVisible(), false);
  await suite.page.evaluate(() => {
    const offer = new Event('beforeinstallprompt', { cancelable: true });
    offer.prompt = () => {
      window.asked = true;
      return Promise.resolve({ outcome: 'accepted' });
    };
    window.dispatchEvent(offer);
  });
  await install.click();
  assert.equal(await suite.page.evaluate(() => window.asked), true);
  assert.equal(await install.isVisible(), false);
});

test('files shared to the app are converted in the page the share opens', async () => {
  const { page, origin } = suite.browser;
  const manifest = await (await fetch(`${origin}/manifest.webmanifest`)).json();
  assert.deepEqual(
    [manifest.share_target.method, manifest.share_target.enctype, manifest.share_target.params.files[0].name],
    ['POST', 'multipart/form-data', 'files']);
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.reload();
  await page.evaluate(() => navigator.serviceWorker.ready.then(() => navigator.serviceWorker.controller !== null));
  // The Share sheet posts a form; a blank page posts the same form here.
  await page.goto('about:blank');
  await page.setContent(`<form method="post" enctype="multipart/form-data"
    action="${new URL(manifest.share_target.action, `${origin}/`).href}">
    <input type="file" name="files" multiple></form>`);
  await page.setInputFiles('input[type=file]', [{ name: 'shared.qel', mimeType: 'application/octet-stream', buffer: song }]);
  await Promise.all([page.waitForURL(`${origin}/`), page.evaluate(() => document.forms[0].submit())]);
  await waitForRows(page, 1);
  const [row] = await rows(page);
  assert.equal(row.file, 'shared.qel');
  assert.ok(Buffer.from(row.bytes).equals(native(writeTemp(song), suite.dir).bytes));
  // Taken once: a reload converts nothing again.
  await page.reload();
  await page.waitForTimeout(500);
  assert.equal(await rowCount(), 0);
});

function writeTemp(bytes) {
  const path = `${suite.dir}/shared-source.qel`;
  writeFileSync(path, bytes);
  return path;
}
