// A song's lyrics under its player: each lyric event a [data-lyric] with
// its time, the one sung marked as the song plays, read as UTF-8 where the
// bytes are UTF-8 and as Shift_JIS where they are Japanese in it, and read
// again, the track names too, in the encoding the reader picks.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { browserSuite, convertFiles } from './harness.mjs';
import { note, qelSong, track } from './probe.mjs';

const suite = browserSuite('lyrics');
const row = (file) => suite.page.locator(`#results > li[data-file="${file}"]`);

const lyric = (t, bytes) => ({ t, bytes: [0xff, 0x05, bytes.length, ...bytes] });

async function convert(file, name, lyrics) {
  const path = join(suite.dir, file);
  writeFileSync(path, qelSong([track(Buffer.from(name).toString('latin1'), [
    { t: 0, bytes: [0xc0, 0] }, ...note(0, 69, 0, 2), ...lyrics.map(([t, bytes]) => lyric(t, bytes)),
  ])]));
  await convertFiles(suite.page, [path]);
}

const shown = (file) => row(file).locator('[data-lyric]').evaluateAll((all) =>
  all.map((l) => ({ time: l.dataset.time, text: l.textContent })));

test('lyrics in UTF-8 are shown as such, each at its time', async () => {
  const words = [[0, 'Hé'], [0.5, 'llo '], [1.25, 'さくら']];
  await convert('utf8.qel', 'Voix', words.map(([t, text]) => [t, [...Buffer.from(text, 'utf8')]]));
  assert.deepEqual(await shown('utf8.qel'), [
    { time: '0.000', text: 'Hé' }, { time: '0.500', text: 'llo' }, { time: '1.250', text: 'さくら' }]);
  assert.equal(await row('utf8.qel').locator('.lyrics-box').getAttribute('data-encoding'), 'utf-8');
});

test('lyrics and a track name in Shift_JIS are read as Japanese, and again in the encoding picked', async () => {
  const SJIS = { 歌声: [0x89, 0xcc, 0x90, 0xba], さ: [0x82, 0xb3], く: [0x82, 0xad], ら: [0x82, 0xe7] };
  await convert('sjis.qel', Buffer.from(SJIS.歌声), [[0, SJIS.さ], [0.5, SJIS.く], [1, SJIS.ら]]);
  const item = row('sjis.qel');
  assert.equal(await item.locator('.lyrics-box').getAttribute('data-encoding'), 'shift_jis');
  assert.deepEqual((await shown('sjis.qel')).map((l) => l.text), ['さ', 'く', 'ら']);
  const legendName = () => item.locator('.legend bdi').first().textContent();
  assert.equal(await legendName(), '歌声');
  // Guards a picker that changes the lyrics but leaves the names as read.
  await item.locator('select[data-text-encoding]').selectOption('windows-1252');
  // As Windows-1252 reads it, ‰Ì, U+0090 and º; the page shows names
  // without their controls, so U+0090 is dropped.
  assert.equal(await legendName(), '‰Ìº');
  await item.locator('select[data-text-encoding]').selectOption('auto');
  assert.equal(await legendName(), '歌声');

  // While it plays, the lyric sung now is the current one, and the page
  // does not move.
  // The click scrolls Play into view; from then on nothing moves the page.
  await item.getByRole('button', { name: 'Play sjis.mid' }).click();
  const scrolled = await suite.page.evaluate(() => window.scrollY);
  await suite.page.waitForFunction(() => Number(document.querySelector('#results > li[data-file="sjis.qel"] .player')
    .dataset.position) > 1.1, null, { timeout: 30000 });
  const current = await item.locator('[data-lyric][aria-current="true"]').allTextContents();
  await item.getByRole('button', { name: 'Stop sjis.mid' }).click();
  assert.deepEqual(current, ['ら']);
  assert.equal(await suite.page.evaluate(() => window.scrollY), scrolled);
});
