// "WAV" renders a row's song offline and downloads it at once: a 16-bit
// stereo 44.1 kHz file from 0 to the song's length and a short tail,
// that sounds as the player does (its muted tracks too), offline as well,
// and that the user may cancel.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { download, RATE, readWav } from './exports.mjs';
import { browserSuite, convertFiles } from './harness.mjs';
import { measure, note, probeSong, qelSong, track } from './probe.mjs';

const suite = browserSuite('wav');

const row = () => suite.page.locator('#results > li[data-file="probe.qel"]');

async function exportWav(saved) {
  return readWav(await download(suite.page, row(),
    { button: 'Download probe.wav', file: 'probe.wav', dir: suite.dir, saved }));
}

let length;

test('WAV downloads the song at once, as the player sounds it, to its end and a short tail', async () => {
  const page = suite.page;
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 30000 });
  const path = join(suite.dir, 'probe.qel');
  writeFileSync(path, probeSong());
  await convertFiles(page, [path]);
  length = Number(await row().locator('[data-inspector]').getAttribute('data-seconds'));
  const wav = await exportWav('probe.wav');
  assert.ok(wav.seconds >= length && wav.seconds <= length + 4, `${wav.seconds} s for a song of ${length} s`);
  const piano = measure({ rate: RATE, samples: wav.left(0.3, 16384) });
  assert.ok(Math.abs(piano.peakHz - 440) < 6, `the piano's A4 at ${piano.peakHz} Hz`);
  assert.ok(piano.peakDbfs > -40, `the piano at ${piano.peakDbfs} dBFS`);

  // The player's muted tracks are muted in the WAV too.
  await row().getByRole('checkbox', { name: 'Piano' }).uncheck();
  const muted = await exportWav('muted.wav');
  assert.ok(measure({ rate: RATE, samples: muted.left(0.3, 16384) }).peakDbfs < -80, 'the muted piano is heard');
  await row().getByRole('checkbox', { name: 'Piano' }).check();
});

test('a WAV being rendered can be cancelled', async () => {
  const box = row().locator('[data-wav]');
  await row().getByRole('button', { name: 'Download probe.wav' }).click();
  await row().getByRole('button', { name: 'Cancel probe.wav' }).click();
  assert.equal(await box.getAttribute('data-wav'), 'cancelled');
  assert.ok(await row().getByRole('button', { name: 'Download probe.wav' }).isVisible());
});

test('a song longer than an hour is refused in words, not rendered', async () => {
  // One note, and an end of track past the hour.
  const path = join(suite.dir, 'long.qel');
  writeFileSync(path, qelSong([track('Long', [...note(0, 60, 0, 1), { t: 3700, bytes: [0xff, 0x01, 1, 0x2e] }])]));
  await convertFiles(suite.page, [path]);
  const long = suite.page.locator('#results > li[data-file="long.qel"]');
  await long.getByRole('button', { name: 'Download long.wav' }).click();
  assert.equal(await long.locator('[data-wav]').getAttribute('data-wav'), 'refused');
  assert.match(await long.locator('[data-wav] .wav-status').textContent(), /longer than an hour/);
});

test('offline, WAV still renders, with the bank kept since its first use', async () => {
  const page = suite.page;
  await page.context().setOffline(true);
  try {
    await page.reload();
    await convertFiles(page, [join(suite.dir, 'probe.qel')]);
    const wav = await exportWav('offline.wav');
    assert.ok(wav.seconds >= length && wav.seconds <= length + 4, `${wav.seconds} s offline`);
  } finally {
    await page.context().setOffline(false);
  }
});
