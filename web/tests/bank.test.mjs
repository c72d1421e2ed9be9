// "Choose a sound bank…": a bank of the user's plays and exports in place
// of the page's own, a file that is not a bank is refused in words and
// the bank in use stays, the choice is kept over a reload and offline, and
// "Default sounds" sets it back. The bank made here plays a pure sine, so
// a note played with it has no second harmonic, where TimGM6mb's piano
// has a strong one.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { download, RATE, readWav } from './exports.mjs';
import { browserSuite, convertFiles } from './harness.mjs';
import { AUDIO_TAP, measure, note, qelSong, track } from './probe.mjs';
import { sineBank } from './sound-bank.mjs';

const suite = browserSuite('bank', { initScript: AUDIO_TAP });
const row = () => suite.page.locator('#results > li[data-file="tone.qel"]');
const bank = () => suite.page.locator('[data-bank]');

async function convertTone() {
  const path = join(suite.dir, 'tone.qel');
  writeFileSync(path, qelSong([track('Tone', [{ t: 0, bytes: [0xc0, 0] }, ...note(0, 69, 0, 1.5)])]));
  await convertFiles(suite.page, [path]);
}

// The second harmonic of the exported note, in dB under its strongest.
async function exportedSecond(saved) {
  const wav = readWav(await download(suite.page, row(), { button: 'Download tone.wav', file: 'tone.wav', dir: suite.dir, saved }));
  return measure({ rate: RATE, samples: wav.left(0.3, 16384) }).harmonics(440)[1];
}

async function bankState() {
  return { state: await bank().getAttribute('data-bank-state'), name: await bank().getAttribute('data-bank-name') };
}

async function waitBank(state) {
  await suite.page.waitForFunction((s) => document.querySelector('[data-bank]').dataset.bankState === s, state,
    { timeout: 30000 });
}

test('a chosen bank plays and exports, a file that is not one is refused in words', async () => {
  const page = suite.page;
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 30000 });
  assert.deepEqual(await bankState(), { state: 'default', name: 'TimGM6mb.sf2' });
  // The songs' input comes first in the page, the bank's after it.
  const order = await page.evaluate(() => [...document.querySelectorAll('input[type=file]')].map((i) => i.id));
  assert.ok(order.indexOf('file-input') < order.indexOf('bank-input'), order.join(', '));
  await convertTone();
  const pageBank = await exportedSecond('page.wav');
  assert.ok(pageBank > -30, `TimGM6mb's piano: its second harmonic at ${pageBank} dB`);

  const sinePath = join(suite.dir, 'sine.sf2');
  writeFileSync(sinePath, sineBank());
  await page.locator('input[data-bank-input]').setInputFiles(sinePath);
  await waitBank('ready');
  assert.equal(await bank().getAttribute('data-bank-name'), 'sine.sf2');
  const chosen = await exportedSecond('sine.wav');
  assert.ok(chosen < -40, `the sine bank: a second harmonic at ${chosen} dB`);
  // Play uses it too.
  await row().getByRole('button', { name: 'Play tone.mid' }).click();
  await page.waitForFunction(() => Number(document.querySelector('#results > li[data-file="tone.qel"] .player')
    .dataset.position) > 0.8, null, { timeout: 30000 });
  const heard = measure(await page.evaluate(() => window.__hear()));
  await row().getByRole('button', { name: 'Stop tone.mid' }).click();
  assert.ok(Math.abs(heard.peakHz - 440) < 6 && heard.harmonics(440)[1] < -40,
    `played: ${heard.peakHz} Hz, second harmonic ${heard.harmonics(440)[1]} dB`);

  // Guards a refusal that drops the bank in use.
  const badPath = join(suite.dir, 'notes.sf2');
  writeFileSync(badPath, 'These are not sounds.\n');
  await page.locator('input[data-bank-input]').setInputFiles(badPath);
  await waitBank('refused');
  assert.equal(await bank().getAttribute('data-bank-name'), 'sine.sf2');
  assert.match(await page.locator('#bank-state').textContent(), /notes\.sf2 is not a sound bank.*still play with sine\.sf2/);
  assert.ok(await exportedSecond('still-sine.wav') < -40, 'the refused file replaced the bank');
});

test('the chosen bank is kept over a reload and offline, and "Default sounds" sets it back', async () => {
  const page = suite.page;
  await page.reload();
  await waitBank('ready');
  assert.equal(await bank().getAttribute('data-bank-name'), 'sine.sf2');
  await page.context().setOffline(true);
  try {
    await page.reload();
    await waitBank('ready');
    await convertTone();
    assert.ok(await exportedSecond('offline.wav') < -40, 'offline, the kept bank is not the one used');
  } finally {
    await page.context().setOffline(false);
  }
  await page.getByRole('button', { name: 'Default sounds' }).click();
  assert.deepEqual(await bankState(), { state: 'default', name: 'TimGM6mb.sf2' });
  assert.ok(await exportedSecond('back.wav') > -30, 'set back, the page\'s piano is not heard');
  await page.reload();
  await page.waitForTimeout(500);
  assert.deepEqual(await bankState(), { state: 'default', name: 'TimGM6mb.sf2' });
});
