// How much faster than the song plays the page renders its WAV, MP3 and
// Opus: from the click on the export's button to the download, for a
// song of eight instruments and drums in sixteenth notes; and the size of
// the script that each export loads (the encoders' worker holds
// mediabunny, LAME in WebAssembly and the synthesizer's core):
//
//   node bench/wav_bench.mjs <site folder> [seconds] [runs] [formats]
//
// for instance node bench/wav_bench.mjs build-web/site 240 3 wav,mp3,opus.
// The first run includes fetching the bank, and for MP3 or Opus the
// encoders' worker. Nothing here is part of the test run.
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { gzipSync } from 'node:zlib';

process.env.QEL2MID_SITE = resolve(process.argv[2] || 'build-web/site');
const seconds = Number(process.argv[3] || 60);
const runs = Number(process.argv[4] || 3);
const formats = (process.argv[5] || 'wav,mp3,opus').split(',');
const BUTTONS = { wav: 'wav', mp3: 'mp3', opus: 'opus' };

const assets = join(process.env.QEL2MID_SITE, 'assets');
for (const name of readdirSync(assets).filter((n) => /^(wav|encode)-worker-.*\.js$/.test(n)).sort()) {
  const bytes = readFileSync(join(assets, name));
  console.log(`${name}: ${(bytes.length / 1024).toFixed(0)} KiB, ${(gzipSync(bytes).length / 1024).toFixed(0)} KiB gzipped`);
}
const { openPage, convertFiles } = await import('../web/tests/harness.mjs');
const { note, qelSong, track } = await import('../web/tests/probe.mjs');

function busySong() {
  const tracks = [];
  [0, 24, 33, 48, 56, 65, 73, 81].forEach((program, channel) => {
    const events = [{ t: 0, bytes: [0xc0 | channel, program] }];
    for (let t = 0, k = 0; t < seconds; t += 0.125, k += 1) {
      events.push(...note(channel, 48 + channel * 3 + ((k * 5) % 12), t, t + 0.12, 70 + (k % 40)));
    }
    tracks.push(track(`Part ${channel + 1}`, events));
  });
  const drums = [];
  for (let t = 0; t < seconds; t += 0.125) drums.push(...note(9, t % 0.5 === 0 ? 36 : 42, t, t + 0.1, 100));
  tracks.push(track('Drums', drums));
  return qelSong(tracks);
}

const work = mkdtempSync('/dev/shm/qel2mid-wav-bench-');
const path = join(work, 'busy.qel');
writeFileSync(path, busySong());
const browser = await openPage();
const { page } = browser;
try {
  await convertFiles(page, [path]);
  const length = Number(await page.getAttribute('[data-inspector]', 'data-seconds'));
  console.log(`a song of ${length.toFixed(1)} s, nine tracks`);
  for (const format of formats) {
    for (let run = 1; run <= runs; run += 1) {
      const started = Date.now();
      const [download] = await Promise.all([
        page.waitForEvent('download', { timeout: 600000 }),
        page.getByRole('button', { name: `Download busy.${BUTTONS[format]}` }).click(),
      ]);
      const saved = await download.path();
      const taken = (Date.now() - started) / 1000;
      const size = (statSync(saved).size / (1 << 20)).toFixed(1);
      console.log(`${format} run ${run}: ${taken.toFixed(2)} s, ${(length / taken).toFixed(1)} times faster than it plays, ` +
        `${size} MiB`);
    }
  }
} finally {
  await browser.close();
  rmSync(work, { recursive: true, force: true });
}
