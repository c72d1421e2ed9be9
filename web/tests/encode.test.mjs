// "MP3" and "Opus" render a row's song as the player sounds it and
// download it at once: Debian's ffprobe reads each file back as what it
// claims to be, for as long as the song lasts (and a short tail), and
// ffmpeg's decoding of a soloed export holds the soloed track alone.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { download } from './exports.mjs';
import { browserSuite, convertFiles } from './harness.mjs';
import { measure, probeSong } from './probe.mjs';

const suite = browserSuite('encode');
const row = () => suite.page.locator('#results > li[data-file="probe.qel"]');
const have = (command) => spawnSync(command, ['-version']).status === 0;
const skip = have('ffprobe') && have('ffmpeg') ? false : 'ffprobe and ffmpeg (Debian package ffmpeg) are missing';

function probe(path) {
  const run = spawnSync('ffprobe', ['-v', 'error', '-show_format', '-show_streams', '-of', 'json', path],
    { encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  const { format, streams } = JSON.parse(run.stdout);
  assert.equal(streams.length, 1, run.stdout);
  return { format, stream: streams[0] };
}

// The file decoded by ffmpeg: its left channel at 44.1 kHz.
function decodedLeft(path) {
  const run = spawnSync('ffmpeg', ['-v', 'error', '-i', path, '-ac', '2', '-ar', '44100', '-f', 'f32le', '-'],
    { maxBuffer: 1 << 28 });
  assert.equal(run.status, 0, String(run.stderr));
  const samples = new Float32Array(run.stdout.buffer, run.stdout.byteOffset, run.stdout.length / 4);
  return (from, count) => Array.from({ length: count }, (_, k) => samples[2 * (Math.floor(from * 44100) + k)]);
}

let length;

const FORMATS = [
  { kind: 'MP3', file: 'probe.mp3', formatName: 'mp3', codec: 'mp3', rate: '44100' },
  { kind: 'Opus', file: 'probe.opus', formatName: 'ogg', codec: 'opus', rate: '48000' },
];

test('MP3 and Opus are read back by ffprobe as what they are, as long as the song', { skip }, async (t) => {
  const path = join(suite.dir, 'probe.qel');
  writeFileSync(path, probeSong());
  await convertFiles(suite.page, [path]);
  length = Number(await row().locator('[data-inspector]').getAttribute('data-seconds'));
  // Guards the encoders coming with the page: the page fetches their
  // worker on the first MP3 or Opus only (the service worker keeps every
  // file of the site, this one too, for offline use).
  const encoders = () => suite.page.evaluate(() => performance.getEntriesByType('resource')
    .map((entry) => entry.name).filter((url) => /\/assets\/encode-worker-[^/]*\.js$/.test(url)));
  assert.deepEqual(await encoders(), []);
  for (const { kind, file, formatName, codec, rate } of FORMATS) {
    const saved = await download(suite.page, row(), { button: `Download ${file}`, file, dir: suite.dir, saved: file });
    const { format, stream } = probe(saved);
    t.diagnostic(`${file}: ${format.format_name}, ${stream.codec_name}, ${stream.sample_rate} Hz, ` +
      `${stream.channels} channels, ${format.bit_rate} bit/s, ${format.duration} s for a song of ${length} s`);
    assert.equal(format.format_name, formatName);
    assert.deepEqual([stream.codec_name, stream.sample_rate, stream.channels], [codec, rate, 2]);
    const seconds = Number(format.duration);
    assert.ok(seconds >= length - 0.05 && seconds <= length + 4, `${kind}: ${seconds} s for a song of ${length} s`);
    if (codec === 'mp3') {
      assert.equal(stream.codec_long_name, 'MP3 (MPEG audio layer 3)');
      assert.ok(Number(stream.bit_rate) >= 128000, `${stream.bit_rate} bit/s`);
    }
    assert.equal(await row().locator(`[data-${kind.toLowerCase()}]`).getAttribute(`data-${kind.toLowerCase()}`), 'done');
  }
  assert.equal((await encoders()).length, 1);
});

test('a soloed track is all that an MP3 and an Opus file hold', { skip }, async () => {
  await row().locator('input[data-solo="1"]').check();
  for (const { file } of FORMATS) {
    const saved = await download(suite.page, row(), { button: `Download ${file}`, file, dir: suite.dir, saved: `solo-${file}` });
    const left = decodedLeft(saved);
    const piano = measure({ rate: 44100, samples: left(0.3, 16384) });
    const clarinet = measure({ rate: 44100, samples: left(4.3, 16384) });
    assert.ok(piano.peakDbfs > -40, `${file}: the soloed piano at ${piano.peakDbfs} dBFS`);
    // Guards an export that ignores the solo: the clarinet's note is gone.
    assert.ok(clarinet.peakDbfs < -60, `${file}: the clarinet at ${clarinet.peakDbfs} dBFS`);
  }
  await row().locator('input[data-solo="1"]').uncheck();
});

test('offline, a first MP3 still renders: the service worker kept the encoders\' worker', { skip }, async () => {
  const page = suite.page;
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 30000 });
  await page.context().setOffline(true);
  try {
    // A page loaded afresh offline has fetched no encoder yet.
    await page.reload();
    await convertFiles(page, [join(suite.dir, 'probe.qel')]);
    const saved = await download(page, row(), { button: 'Download probe.mp3', file: 'probe.mp3', dir: suite.dir, saved: 'offline.mp3' });
    const seconds = Number(probe(saved).format.duration);
    assert.ok(seconds >= length - 0.05 && seconds <= length + 4, `offline: ${seconds} s for a song of ${length} s`);
  } finally {
    await page.context().setOffline(false);
  }
});
