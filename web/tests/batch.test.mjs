// A batch through "Download all": one .zip that holds every result, each
// equal to the tool's, read from the download itself rather than from
// many clicks, which Chromium drops when they come quickly.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { unzipSync } from 'fflate';
import { convertFiles, firstDifference, native, browserSuite, rows, waitForRows } from './harness.mjs';
import { random, tagRich, writeInputs } from './inputs.mjs';

const suite = browserSuite('batch');

test('thirty files come back in one zip, each as the tool writes it', async () => {
  const rng = random(30);
  const list = Array.from({ length: 30 }, (_, k) => [
    k % 7 === 6 ? `song ${k}.bin` : `song ${k}.qel`,
    tagRich(rng, k === 0 ? 0 : Math.floor(rng() * 20000)),
  ]);
  const paths = writeInputs(suite.dir, list);
  await convertFiles(suite.page, paths);
  // While a batch runs its line is drawn only now and then; the moment
  // the last row is judged, the line says what the rows say.
  const line = await suite.page.textContent('#batch-label');

  const seen = await rows(suite.page);
  assert.equal(seen.length, 30);
  assert.ok(seen.every((row) => row.state === 'done' && row.ok === 'true'));
  // The batch's bar counts files done of files given.
  const bar = await suite.page.$eval('#batch-progress', (p) => [p.value, p.max]);
  assert.deepEqual(bar, [30, 30]);
  const count = (outcome) => seen.filter((row) => row.outcome === outcome).length;
  assert.equal(line,
    `30 of 30 files done: ${count('converted')} converted, ${count('warned')} converted with a warning, ` +
    `${count('failed')} failed, ${seen.filter((row) => row.ok === 'true' && row.playable === 'false').length} not playable`);

  const download = suite.page.waitForEvent('download');
  await suite.page.click('#download-all');
  const zip = await download;
  assert.equal(zip.suggestedFilename(), 'qel2mid-results.zip');
  const entries = unzipSync(new Uint8Array(readFileSync(await zip.path())));
  assert.equal(Object.keys(entries).length, 30);
  for (const [k, path] of paths.entries()) {
    const name = list[k][0].replace(/\.qel$/, '') + '.mid';
    assert.ok(entries[name], `${name} is missing from the zip`);
    const tool = native(path, suite.dir);
    assert.ok(Buffer.from(entries[name]).equals(tool.bytes), `${name}: ${firstDifference(tool.bytes, entries[name])}`);
  }
});

test('a folder of awkward names packs into a zip that is safe to unpack anywhere', async () => {
  const top = join(suite.dir, 'awkward');
  // Names that Linux allows and that zip tools take as paths, drives,
  // hidden reorderings or clashes; each file's bytes are its own.
  const names = [
    'top/sub/..\\..\\..\\..\\evil.qel',
    'C:\\Windows\\win.qel',
    'D:drive.qel',
    '\u202Egpj.qel',
    'bell\u0007.qel',
    'x.mid.qel',
    'x.mid/inside.qel',
    'Song.qel',
    'song.qel',
    '노래/песня.qel',
    '..qel',
    // Names Windows refuses: devices, with or without an extension, and
    // names ending in a space or a dot; con_ is what con becomes.
    'con/a.qel',
    'con_/a.qel',
    'aux/b.qel',
    'COM1/c.qel',
    'NUL.d/d.qel',
    'prn.qel',
    'LPT9.song.qel',
    'space /e.qel',
    'trail./f.qel',
  ];
  const paths = names.map((name, k) => {
    const path = join(top, name);
    mkdirSync(dirname(path), { recursive: true });
    writeFileSync(path, Buffer.concat([Buffer.from('ABhdABrk', 'latin1'), Buffer.from(`file ${k}`)]));
    return path;
  });
  const before = (await rows(suite.page)).length;
  await suite.page.setInputFiles('#folder-input', top);
  await waitForRows(suite.page, before + names.length);
  // Every name on the page is isolated from the text around it.
  const isolated = await suite.page.$$eval('#results > li .name', (all) => all.every((e) => e.tagName === 'BDI'));
  assert.ok(isolated, 'a name is shown without bidirectional isolation');
  // Guards against a direction override read one way in a row's heading
  // and another on its buttons: the name is shown once, without it.
  const overridden = await suite.page.$$eval('#results > li', (all) => all
    .filter((li) => li.dataset.file.includes('\u202E'))
    .map((li) => [li.querySelector('.name').textContent,
      ...Array.from(li.querySelectorAll('a, button'), (e) => `${e.textContent} ${e.getAttribute('aria-label') || ''}`)]));
  assert.equal(overridden.length, 1);
  const [heading, ...controls] = overridden[0];
  assert.equal(heading, 'awkward/gpj.qel');
  assert.ok(controls.some((text) => text.includes('gpj.mid')), `${controls}`);
  for (const text of [heading, ...controls]) assert.doesNotMatch(text, /\u202E/u, JSON.stringify(text));

  const download = suite.page.waitForEvent('download');
  await suite.page.click('#download-all');
  const entries = unzipSync(new Uint8Array(readFileSync(await (await download).path())));
  const entryNames = Object.keys(entries);
  for (const name of ['con_/a.mid', 'aux_/b.mid', 'COM1_/c.mid', 'NUL_.d/d.mid', 'prn_.mid', 'LPT9_.song.mid',
    'space _/e.mid', 'trail._/f.mid']) {
    assert.ok(entryNames.includes(`awkward/${name}`), `awkward/${name} is not in the zip: ${entryNames}`);
  }
  const folders = new Set();
  for (const name of entryNames) {
    assert.doesNotMatch(name, /^\/|\\|^[a-z]:|(^|\/)\.\.?(\/|$)|\/\//i, `an unsafe path: ${JSON.stringify(name)}`);
    // eslint-disable-next-line no-control-regex -- the controls are what it finds
    assert.doesNotMatch(name, /[\u0000-\u001f\u007f-\u009f\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069]/u,
      `a control or direction character: ${JSON.stringify(name)}`);
    const parts = name.toLowerCase().split('/');
    for (const part of parts) {
      assert.doesNotMatch(part, /^(con|prn|aux|nul|com[1-9]|lpt[1-9]) *(\.|$)|[ .]$/,
        `a name Windows refuses: ${JSON.stringify(name)}`);
    }
    for (let k = 1; k < parts.length; k += 1) folders.add(parts.slice(0, k).join('/'));
  }
  const lower = entryNames.map((name) => name.toLowerCase());
  assert.equal(new Set(lower).size, lower.length, `two entries differ only in case: ${entryNames}`);
  for (const name of lower) assert.ok(!folders.has(name), `${name} is both a file and a folder`);
  // Each source is in the zip once, converted as the tool converts it.
  const left = new Map(entryNames.map((name) => [name, Buffer.from(entries[name])]));
  for (const path of paths) {
    const tool = native(path, suite.dir);
    const match = [...left].find(([, bytes]) => bytes.equals(tool.bytes));
    assert.ok(match, `${path} is missing from the zip, or differs from the tool's`);
    left.delete(match[0]);
  }
  // The zip holds the earlier test's thirty files too, nothing else.
  assert.equal(left.size, before);
});

test('"Clear results" removes the finished rows and lets go of their downloads', async () => {
  const page = suite.page;
  const hrefs = await page.$$eval('#results a[download]', (links) => links.map((a) => a.href));
  assert.ok(hrefs.length > 0);
  await page.getByRole('button', { name: 'Clear results' }).click();
  // The rows go at the end of the next frame, as every change is drawn.
  await page.waitForFunction(() => document.querySelectorAll('#results > li').length === 0, null, { timeout: 10000 });
  assert.equal(await page.textContent('#batch-label'), 'No files yet');
  assert.equal(await page.isVisible('#download-all'), false);
  assert.equal(await page.isVisible('#clear-results'), false);
  // A revoked blob: address can no longer be read; the browser logs the
  // failed fetch, which is this check's own and no fault of the page.
  const logged = suite.browser.problems.length;
  const message = page.waitForEvent('console', { predicate: (m) => m.type() === 'error', timeout: 60000 });
  const readable = await page.evaluate((href) => fetch(href).then(() => true, () => false), hrefs[0]);
  assert.equal(readable, false, 'the download was not revoked');
  await message;
  const added = suite.browser.problems.splice(logged);
  assert.ok(added.every((p) => /Failed to load resource/.test(p)), `${added}`);
});
