// The player's controls that shape a song, heard in what it exports and
// in what it plays: transposition by the spectrum of a one-note song,
// speed by the length and timing of an export (and the position moving
// at that speed), solo and volume per track, and the loop, whole and A–B.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { download, RATE, readWav } from './exports.mjs';
import { browserSuite, convertFiles } from './harness.mjs';
import { AUDIO_TAP, measure, note, probeSong, qelSong, track } from './probe.mjs';

const suite = browserSuite('shaping', { initScript: AUDIO_TAP });
const row = (file) => suite.page.locator(`#results > li[data-file="${file}"]`);
const stem = (file) => file.replace(/\.qel$/, '');

async function convert(file, bytes) {
  const path = join(suite.dir, file);
  writeFileSync(path, bytes);
  await convertFiles(suite.page, [path]);
}

async function exportWav(file, saved) {
  return readWav(await download(suite.page, row(file),
    { button: `Download ${stem(file)}.wav`, file: `${stem(file)}.wav`, dir: suite.dir, saved }));
}

const at = (wav, seconds) => measure({ rate: RATE, samples: wav.left(seconds, 16384) });

test('at +12 the one note of a song sounds an octave higher, and the player says so', async () => {
  await convert('tone.qel', qelSong([track('Tone', [{ t: 0, bytes: [0xc0, 0] }, ...note(0, 69, 0, 1.5)])]));
  const player = row('tone.qel').locator('.player');
  assert.equal(await player.getAttribute('data-transpose'), '0');
  await row('tone.qel').locator('input[data-transpose]').fill('12');
  assert.equal(await player.getAttribute('data-transpose'), '12');
  const high = at(await exportWav('tone.qel', 'tone-12.wav'), 0.3);
  // Guards a key shift that misses the song or is applied twice: A5's
  // fundamental is the peak, and nothing is left at A4.
  assert.ok(Math.abs(high.peakHz - 880) < 10, `the note's peak at ${high.peakHz} Hz`);
  assert.ok(high.level(440) < high.level(880) - 30, `440 Hz at ${high.level(440)} dB, 880 Hz at ${high.level(880)}`);
  await row('tone.qel').locator('input[data-transpose]').fill('0');
  const plain = at(await exportWav('tone.qel', 'tone-0.wav'), 0.3);
  assert.ok(Math.abs(plain.peakHz - 440) < 6, `back at 0, the peak at ${plain.peakHz} Hz`);
});

test('at +12 the drums stay as they are', async () => {
  // A low tom (45); shifted an octave it would be the crash cymbal (57).
  await convert('tom.qel', qelSong([track('Tom', note(9, 45, 0, 0.4, 120))]));
  const peak = async (saved) => at(await exportWav('tom.qel', saved), 0).peakBetween(40, 2000);
  const plain = await peak('tom-0.wav');
  await row('tom.qel').locator('input[data-transpose]').fill('12');
  const shifted = await peak('tom-12.wav');
  await row('tom.qel').locator('input[data-transpose]').fill('0');
  assert.ok(Math.abs(shifted / plain - 1) < 0.03, `the tom's peak at ${plain} Hz, at +12 ${shifted} Hz`);
});

test('at speed 2 an export lasts half the song and its notes come twice as early', async () => {
  await convert('probe.qel', probeSong());
  const length = Number(await row('probe.qel').locator('[data-inspector]').getAttribute('data-seconds'));
  await row('probe.qel').locator('input[data-speed]').fill('2');
  assert.equal(await row('probe.qel').locator('.player').getAttribute('data-speed'), '2');
  const fast = await exportWav('probe.qel', 'fast.wav');
  assert.ok(fast.seconds >= length / 2 && fast.seconds <= length / 2 + 4, `${fast.seconds} s for a song of ${length} s`);
  // The clarinet's A4 starts at 4 s of the song: 2 s into the export,
  // where the drums play at speed 1. Its strongest partial may be its
  // third, but it is one of A4's.
  const clarinet = at(fast, 2.3);
  const partial = clarinet.peakHz / 440;
  assert.ok(Math.abs(partial - Math.round(partial)) < 0.02, `at 2.3 s, a peak at ${clarinet.peakHz} Hz`);
  assert.ok(clarinet.level(440) > clarinet.level(clarinet.peakHz) - 20, 'no A4 at 2.3 s');
  await row('probe.qel').locator('input[data-speed]').fill('1');
});

test('a soloed track is all an export holds; a track\'s volume lowers it', async () => {
  const item = row('probe.qel');
  const soloPiano = item.locator('input[data-solo="1"]');
  await soloPiano.check();
  const solo = await exportWav('probe.qel', 'solo.wav');
  assert.ok(at(solo, 0.3).peakDbfs > -40, 'the soloed piano is heard');
  // Guards a solo that leaves the other tracks sounding: the clarinet's
  // note at 4 s is gone.
  assert.ok(at(solo, 4.3).peakDbfs < -80, `the clarinet at ${at(solo, 4.3).peakDbfs} dBFS`);
  await soloPiano.uncheck();

  const full = at(await exportWav('probe.qel', 'full.wav'), 0.3).peakDbfs;
  await item.locator('input[data-volume="1"]').fill('50');
  const half = at(await exportWav('probe.qel', 'half.wav'), 0.3).peakDbfs;
  // Half the amplitude is 6 dB down.
  assert.ok(Math.abs(full - half - 6.02) < 1.5, `the piano at ${full} dBFS, at volume 50 ${half} dBFS`);
  await item.locator('input[data-volume="1"]').fill('100');
});

async function positions(file, seconds) {
  const seen = [];
  for (let k = 0; k < seconds * 10; k += 1) {
    seen.push(Number(await row(file).locator('.player').getAttribute('data-position')));
    await suite.page.waitForTimeout(100);
  }
  return seen;
}

test('the position moves in the song\'s own seconds: 2 s a second at speed 2', async () => {
  const item = row('probe.qel');
  await item.locator('input[data-speed]').fill('2');
  await item.getByRole('button', { name: 'Play probe.mid' }).click();
  await suite.page.waitForFunction(() => Number(document.querySelector('#results > li[data-file="probe.qel"] .player')
    .dataset.position) > 0.2, null, { timeout: 30000 });
  const from = Number(await item.locator('.player').getAttribute('data-position'));
  await suite.page.waitForTimeout(1000);
  const to = Number(await item.locator('.player').getAttribute('data-position'));
  await item.getByRole('button', { name: 'Stop probe.mid' }).click();
  await item.locator('input[data-speed]').fill('1');
  assert.ok(to - from > 1.6 && to - from < 2.6, `${to - from} s of the song in a second`);
});

test('a loop plays on past the song\'s end, and an A–B loop stays between its two points', async () => {
  await convert('short.qel', qelSong([track('Short', [{ t: 0, bytes: [0xc0, 0] }, ...note(0, 69, 0, 0.6)])]));
  const item = row('short.qel');
  await item.locator('input[data-loop]').check();
  await item.getByRole('button', { name: 'Play short.mid' }).click();
  const seen = await positions('short.qel', 3);
  // Guards a loop that stops at the end: a song of 0.6 s still plays 3 s on.
  assert.equal(await item.locator('.player').getAttribute('data-state'), 'playing');
  assert.ok(seen.some((t, k) => k > 0 && t < seen[k - 1]), `positions ${seen}`);
  await item.getByRole('button', { name: 'Stop short.mid' }).click();

  const probe = row('probe.qel');
  await probe.locator('input[data-loop-start]').fill('4');
  await probe.locator('input[data-loop-end]').fill('5');
  await probe.locator('input[data-loop]').check();
  await probe.getByLabel('Position').fill('4');
  await probe.getByRole('button', { name: 'Play probe.mid' }).click();
  const between = (await positions('probe.qel', 3)).slice(5);
  await probe.getByRole('button', { name: 'Stop probe.mid' }).click();
  assert.ok(between.every((t) => t >= 3.99 && t <= 5.1), `positions ${between}`);
  assert.ok(between.some((t, k) => k > 0 && t < between[k - 1]), `positions ${between}`);
});
