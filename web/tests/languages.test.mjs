// The page in English, Korean and Japanese: chosen from the browser's
// languages, and by the language picker, kept across reloads; <html lang>
// follows; the page's own words are the catalogue's while the tool's
// messages and the file names stay byte for byte what they are; and axe
// finds no violation in any of them.
import assert from 'node:assert/strict';
import { readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { test } from 'node:test';
import { basename, join } from 'node:path';
import { convertFiles, example, native, openPage, rows, waitForRows, workDir } from './harness.mjs';
import { acrossBlocks, header, notesTrack, random, track, writeInputs } from './inputs.mjs';

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const catalogue = (code) => JSON.parse(readFileSync(new URL(`../src/i18n/${code}.json`, import.meta.url), 'utf8'));
const dir = workDir('languages');

async function violations(page) {
  await page.addScriptTag({ content: axeSource });
  return page.evaluate(async () => (await window.axe.run(document)).violations
    .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`));
}

for (const [locale, code] of [['en-GB', 'en'], ['ko-KR', 'ko'], ['ja-JP', 'ja']]) {
  test(`a browser in ${locale} gets the page in its language, and axe finds nothing`, async () => {
    // The policy is bypassed only so that axe's script gets in.
    const browser = await openPage({ contextOptions: { locale, bypassCSP: true } });
    try {
      const { page } = browser;
      const words = catalogue(code);
      assert.equal(await page.getAttribute('html', 'lang'), code);
      assert.equal(await page.title(), words['page.title']);
      assert.equal(await page.textContent('#choose-heading'), words['choose.heading']);
      assert.equal(await page.inputValue('select[data-language]'), code);
      await convertFiles(page, [example]);
      const [row] = await rows(page);
      // The tool's own words and the file's name are never translated.
      assert.equal(row.messages, native(example, dir).messages);
      assert.equal(row.file, 'twinkle.qel');
      assert.deepEqual(await violations(page), []);
      assert.deepEqual(browser.problems, []);
    } finally {
      await browser.close();
    }
  });
}

// A batch of every kind of row: converted (the example, a song with its
// notes, its legend, inspector and player), converted with a warning,
// failed (a file taken away once chosen, behind a large one that keeps
// the converter busy meanwhile), not playable, and songs whose notes say
// they are cut short, partly unreadable or followed by bytes of no song,
// and one with lyrics, whose encoding picker names the encodings.
const batch = () => writeInputs(dir, [
  ['busy.qel', acrossBlocks(random(3), 8)],
  ['gone.qel', Buffer.alloc(1 << 10, 0x41)],
  ['warned.qel', Buffer.concat([header(1, { tag: 'MThd' }), track(notesTrack(2), 'MTrk')])],
  ['noise.qel', Buffer.from('not a Qel file at all, nor anything else')],
  ['sung.qel', Buffer.concat([header(1), track(Buffer.concat([Buffer.from([0, 0xff, 0x05, 2, 0xb0, 0xa1]), notesTrack(2)]))])],
  ['no-tracks.qel', header(0)],
  ['cut.qel', Buffer.concat([header(3), track(notesTrack(40)), track(notesTrack(2))]).subarray(0, 400)],
  ['trailing.qel', Buffer.concat([header(2), track(notesTrack(3)), track(Buffer.from([0, 0x3c, 0x40, 0, 0xff, 0x2f, 0])),
    Buffer.alloc(40, 0xee)])],
]).concat([example]);

// The English words that the page may show in every language: names of
// formats, units and products, keys, and the General MIDI instruments,
// which keep their English names.
const instruments = readFileSync(new URL('../src/song/instruments.js', import.meta.url), 'utf8');
const KEPT = new Set([
  'MIDI', 'Qel', 'qel', 'WAV', 'MP3', 'Opus', 'BPM', 'SMPTE', 'ABrk', 'MTrk', 'MThd', 'SF2', 'SF3', 'DLS', 'KiB',
  'MiB', 'GiB', 'zip', 'mid', 'wav', 'mp3', 'opus', 'Escape', 'TimGM6mb', 'sf2', 'UTF-8', 'Shift_JIS', 'EUC-KR',
  'GBK', 'Big5', 'Windows-1252', 'qel2mid',
  ...[...instruments.slice(instruments.indexOf('GM_INSTRUMENTS')).split('];')[0].matchAll(/'([^']+)'/g)]
    .flatMap((m) => m[1].match(/[A-Za-z][A-Za-z-]*/g) ?? []),
]);

// Every text of the page that is the page's own, as a reader or a screen
// reader meets it: the text, hidden or not, and the names given in
// attributes; without the tool's messages, the names of files, tracks and
// songs (each in its bdi), the song's own lyrics and the language names of
// the picker, which are in their own languages.
async function pageWords(page, stems) {
  const text = await page.evaluate(() => {
    const skip = '[data-messages], bdi, [data-lyrics], [lang]:not(html), script, style, #file-notice, #version';
    const out = [document.title];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      if (!node.parentElement.closest(skip)) out.push(node.data);
    }
    for (const e of document.body.querySelectorAll('[aria-label], [title], [placeholder], [alt]')) {
      if (e.closest(skip)) continue;
      for (const name of ['aria-label', 'title', 'placeholder', 'alt']) if (e.hasAttribute(name)) out.push(e.getAttribute(name));
    }
    return out.join('\n');
  });
  // A file's name, with the ending of any result made of it.
  let left = text;
  for (const stem of stems) left = left.split(new RegExp(`${stem}\\.\\w+`)).join(' ');
  const words = (left.match(/[A-Za-z][A-Za-z0-9'’_-]*/g) ?? []).map((w) => w.replace(/[-'’_]+$/, ''));
  return [...new Set(words)].filter((w) => w.length > 1 && !KEPT.has(w) && !KEPT.has(w.toLowerCase()));
}

for (const locale of ['ko-KR', 'ja-JP']) {
  test(`in ${locale}, a batch of every kind of row, its inspectors open, has no English word of the page's own`, async () => {
    const browser = await openPage({ contextOptions: { locale, bypassCSP: true } });
    try {
      const { page } = browser;
      const paths = batch();
      await page.setInputFiles('#file-input', paths);
      rmSync(join(dir, 'gone.qel'));
      await waitForRows(page, paths.length);
      const seen = await rows(page);
      const kinds = new Set(seen.map((row) => `${row.outcome} ${row.playable}`));
      for (const kind of ['converted true', 'warned true', 'failed false', 'converted false']) {
        assert.ok(kinds.has(kind), `a row ${kind}: ${[...kinds]}`);
      }
      await page.$$eval('details', (all) => all.forEach((d) => { d.open = true; }));
      // An export done, so that its words are read too.
      const sung = page.locator('#results > li[data-file="twinkle.qel"]');
      await Promise.all([page.waitForEvent('download', { timeout: 60000 }), sung.locator('[data-wav] button').click()]);
      await sung.locator('[data-wav="done"]').waitFor();
      const stems = paths.map((path) => basename(path).replace(/\.qel$/, ''));
      assert.deepEqual(await pageWords(page, stems), []);
      assert.deepEqual(await violations(page), []);
      assert.deepEqual(browser.problems, []);
    } finally {
      await browser.close();
    }
  });
}

test('the language picked is kept across reloads', async () => {
  const browser = await openPage({ contextOptions: { locale: 'en-US' } });
  try {
    const { page } = browser;
    await page.selectOption('select[data-language]', 'ja');
    assert.equal(await page.getAttribute('html', 'lang'), 'ja');
    // The words that the page drew itself change at once too.
    assert.equal(await page.textContent('#batch-label'), catalogue('ja')['batch.none']);
    assert.equal(await page.textContent('#results-heading'), catalogue('ja')['results.heading']);
    await page.reload();
    assert.equal(await page.getAttribute('html', 'lang'), 'ja');
    assert.equal(await page.inputValue('select[data-language]'), 'ja');
    assert.equal(await page.textContent('#results-heading'), catalogue('ja')['results.heading']);
  } finally {
    await browser.close();
  }
});
